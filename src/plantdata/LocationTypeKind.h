#pragma once

#include "PlantKind.h"
#include "TableWriter.h"

// location-types.csv: the kinds of location (growing location, warehouse, plant, ...),
// named by their description. One of them is the type of growing locations, which the
// grade lookup offers (Growing "Y"): the database's first type. An import may make a new
// type the growing one while the database has none; it never moves the mark to another.
class LocationTypeKind : public PlantKind {
public:
    enum Column { Type, SortOrder, Growing };

    LocationTypeKind();

    QString ReadCell(int column, const QString& text, bool decimalComma) const override;
    void Complete(QStringList& values, const PlantRecord* stored, const RowOrigin& origin,
                  QVector<RowProblem>& problems) override;
    int NewId(const QStringList& values) override;
    void Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
               int id) override;
    QVector<LateProblem> Finish(QSqlDatabase db, bool write) override;
    QStringList Tables() const override;

    // The description of the growing locations' type after this import; empty when there
    // is none.
    QString GrowingType() const;

protected:
    QVector<PlantRecord> LoadRecords(QSqlDatabase db) override;
    QString Noun() const override { return QStringLiteral("location type"); }

private:
    QString m_importedGrowing;  // the new type this import makes the growing one
    TableWriter m_writer;
};
