#pragma once

#include "PlantKind.h"
#include "TableWriter.h"

#include <QHash>
#include <QSet>

class UnitKind;

// case-profiles.csv: the kinds of case (gross, tare and net weight in one unit), named by a
// code of their own. A profile made on the Case Profile screen has no code until an import
// gives it one: it is written as "#" and its number in the database, and a new code with
// its weights and unit (not deleted) names it, which gives it that code. The equivalent is
// the same case weighed in another unit (the screen's "Equivalent profile in alternate
// UOM"); an empty field leaves a stored equivalent as it is.
//
// The rules are the record library's (ContainerProfile::Validate): a unit that exists,
// gross above 0, tare 0 or more, net above 0, every weight below 10000 and in hundredths,
// net equal to gross less tare, and no two profiles that are not deleted with the same
// weights in the same unit.
class CaseProfileKind : public PlantKind {
public:
    enum Column { Code, Gross, Tare, Net, Unit, Equivalent, Deleted };

    explicit CaseProfileKind(const UnitKind& units);

    QString ReadCell(int column, const QString& text, bool decimalComma) const override;
    const PlantRecord* Adopt(const QStringList& values, const QBitArray& present) override;
    void Complete(QStringList& values, const PlantRecord* stored, const RowOrigin& origin,
                  QVector<RowProblem>& problems) override;
    void Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
               int id) override;
    QVector<LateProblem> Finish(QSqlDatabase db, bool write) override;
    QStringList Tables() const override;

protected:
    QVector<PlantRecord> LoadRecords(QSqlDatabase db) override;
    QString Noun() const override { return QStringLiteral("case profile"); }

private:
    // A profile of this import as it will be.
    struct Imported {
        RowOrigin origin;
        QStringList values;
    };
    // The profile's conversion to its equivalent (uomconversion, FromID = the profile).
    struct Conversion {
        int id = 0;
        int toId = 0;
    };

    QVector<LateProblem> CheckEquivalents() const;
    QVector<LateProblem> CheckTwins() const;
    void WriteEquivalents(QSqlDatabase db);

    const UnitKind& m_units;
    QSet<int> m_uncoded;  // stored profiles without a code of their own
    QSet<int> m_adopted;
    QHash<int, Conversion> m_conversions;  // by the profile's id
    int m_nextConversionId = 1;
    QVector<Imported> m_imported;
    TableWriter m_writer;
    TableWriter m_conversionWriter;
};
