#pragma once

#include "PlantKind.h"
#include "TableWriter.h"

#include <QHash>
#include <QSet>

class CompanyKind;

// runs.csv: the schedule, one row per run, named by its date, shift and sequence. Status is
// the board's code: UN (pending), RL (released), PR (prizing now), CL (done); MI is what a
// pending run is stored as while a grade of it lacks what printing needs (RunGradeKind
// decides it once the grades are read). A run that is done changes only by a row that
// reopens it (another status). Every run written takes the next change counter, so an
// office user who has it open in Run Planning is told before saving over it.
class RunKind : public PlantKind {
public:
    enum Column { Date, Shift, Sequence, Customer, RunGrade, PackGrade, Status };

    explicit RunKind(const CompanyKind& companies);

    QString ReadCell(int column, const QString& text, bool decimalComma) const override;
    void Complete(QStringList& values, const PlantRecord* stored, const RowOrigin& origin,
                  QVector<RowProblem>& problems) override;
    void Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
               int id) override;
    QVector<LateProblem> Finish(QSqlDatabase db, bool write) override;
    QStringList Tables() const override;

    // A run as this import leaves it: its status (the row's, else the stored one; empty
    // for a run that is neither), and where the import names it (line 0: it does not).
    QString StatusAfterImport(const QString& key) const;
    QString StoredStatus(const QString& key) const;
    RowOrigin ImportedAt(const QString& key) const;
    QString ImportedDate(const QString& key) const;
    // The keys of the runs the import's rows name.
    QStringList ImportedKeys() const { return m_imported.keys(); }
    // Whether the import writes the run of that id (its change counter moves on then).
    bool Written(int id) const { return m_written.contains(id); }

    static const QString& ChangedBy();

protected:
    QVector<PlantRecord> LoadRecords(QSqlDatabase db) override;
    QString Noun() const override { return QStringLiteral("run"); }

private:
    struct Imported {
        QString status;
        RowOrigin origin;
        QString date;
    };
    const CompanyKind& m_companies;
    QHash<QString, Imported> m_imported;  // by key
    QHash<int, int> m_rowVersions;        // stored runs' change counters, by id
    QSet<int> m_written;
    TableWriter m_writer;
};
