/*
 * Declares the kind for companies.csv: the Column enum's order is the order of the import columns,
 * of each record's values and of the table writer's columns after the id, which Write and
 * LoadRecords both rely on.
 */
#pragma once

#include "PlantKind.h"
#include "TableWriter.h"

// companies.csv: growers, customers, suppliers and the plant's own corporation, named by
// their code.
class CompanyKind : public PlantKind {
public:
    enum Column { Code, Name, Corporate, Customer, Supplier, Deleted };

    CompanyKind();

    QString ReadCell(int column, const QString& text, bool decimalComma) const override;
    void Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
               int id) override;
    QVector<LateProblem> Finish(QSqlDatabase db, bool write) override;
    QStringList Tables() const override;

protected:
    QVector<PlantRecord> LoadRecords(QSqlDatabase db) override;
    QString Noun() const override { return QStringLiteral("company"); }

private:
    TableWriter m_writer;
};
