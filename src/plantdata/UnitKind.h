#pragma once

#include "PlantKind.h"
#include "TableWriter.h"

// units.csv: the units of measure that case profiles weigh in, named by their code. A unit
// whose SortOrder is 0 is not offered for new profiles.
class UnitKind : public PlantKind {
public:
    enum Column { Code, Description, SortOrder };

    UnitKind();

    QString ReadCell(int column, const QString& text, bool decimalComma) const override;
    void Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
               int id) override;
    QVector<LateProblem> Finish(QSqlDatabase db, bool write) override;
    QStringList Tables() const override;

protected:
    QVector<PlantRecord> LoadRecords(QSqlDatabase db) override;
    QString Noun() const override { return QStringLiteral("unit"); }

private:
    TableWriter m_writer;
};
