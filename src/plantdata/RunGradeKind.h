#pragma once

#include "PlantKind.h"
#include "TableWriter.h"

#include <QHash>
#include <QSet>

class CaseProfileKind;
class GradeKind;
class RunKind;

// run-grades.csv: the grades of each run (its grade stages), named by the run's date, shift
// and sequence and the grade's company, code and year; with their place in the run, case
// profile, copies, whether included, and the grade code shown.
//
// - Profile: a case profile's code; empty gives a new stage its grade's default profile and
//   leaves a stored stage's as it is.
// - Once every row is read, each run the import touches is judged as Run Planning judges it:
//   a run released (RL) or prizing (PR) whose included grades lack a label format or a case
//   profile is refused, naming them; a pending run is stored MI while something is missing
//   and UN once nothing is. A run that is done takes no grade changes.
// - An import removes no grade from a run (Run Planning does, while the grade has no cases).
class RunGradeKind : public PlantKind {
public:
    enum Column {
        Date,
        Shift,
        Sequence,
        Company,
        Grade,
        Year,
        Position,
        Profile,
        Copies,
        Included,
        ShownGrade
    };

    struct References {
        const RunKind& runs;
        const GradeKind& grades;
        const CaseProfileKind& profiles;
    };

    explicit RunGradeKind(const References& references);

    QString ReadCell(int column, const QString& text, bool decimalComma) const override;
    void Complete(QStringList& values, const PlantRecord* stored, const RowOrigin& origin,
                  QVector<RowProblem>& problems) override;
    void Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
               int id) override;
    QVector<LateProblem> Finish(QSqlDatabase db, bool write) override;
    QStringList Tables() const override;

protected:
    QVector<PlantRecord> LoadRecords(QSqlDatabase db) override;
    QString Noun() const override { return QStringLiteral("grade of a run"); }

private:
    struct Imported {
        QStringList values;
        RowOrigin origin;
    };
    static QStringList RunKeyTexts(const QStringList& values);
    static QStringList GradeKeyTexts(const QStringList& values);
    // The grades of each run as the import leaves them, by the run's key.
    QHash<QString, QVector<QStringList>> StagesAfterImport() const;
    QStringList MissingForPrinting(const QVector<QStringList>& stages) const;

    References m_refs;
    QHash<QString, Imported> m_imported;  // by the stage's key
    QSet<int> m_changedRuns;              // runs whose stages the import writes
    TableWriter m_writer;
};
