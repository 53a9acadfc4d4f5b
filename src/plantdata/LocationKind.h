#pragma once

#include "PlantKind.h"
#include "TableWriter.h"

class CompanyKind;
class LocationTypeKind;

// locations.csv: growing locations, warehouses, plants, named by their code and type (two
// locations of different types may share a code). A location may belong to a company.
class LocationKind : public PlantKind {
public:
    enum Column {
        Code,
        Type,
        Name,
        Company,
        Address,
        City,
        ProvinceState,
        PostalCode,
        Country,
        Deleted
    };

    LocationKind(const LocationTypeKind& types, const CompanyKind& companies);

    QString ReadCell(int column, const QString& text, bool decimalComma) const override;
    void Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
               int id) override;
    QVector<LateProblem> Finish(QSqlDatabase db, bool write) override;
    QStringList Tables() const override;

protected:
    QVector<PlantRecord> LoadRecords(QSqlDatabase db) override;
    QString Noun() const override { return QStringLiteral("location"); }

private:
    const LocationTypeKind& m_types;
    const CompanyKind& m_companies;
    TableWriter m_writer;
};
