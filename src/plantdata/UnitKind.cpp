/*
 * Imports the units of measure into the unitofmeasure table. LoadRecords reads the stored rows as
 * key plus three values, in the order of the Column enum. ReadCell checks each cell of a CSV row,
 * and Write passes the row to the TableWriter as an update or an insert. Insert may hold rows
 * back, so Finish must flush them before the import ends.
 */
#include "UnitKind.h"

#include "Database.h"
#include "PlantCells.h"
#include "StoredValues.h"

UnitKind::UnitKind()
    : PlantKind(QStringLiteral("units"),
                {PlantColumn::Key("Code"), PlantColumn::Optional("Description"),
                 PlantColumn::Optional("SortOrder", "1")}),
      m_writer(QStringLiteral("unitofmeasure"),
               {QStringLiteral("UomId"), QStringLiteral("UomCode"),
                QStringLiteral("UomDescription"), QStringLiteral("SortSequence")}) {}

QVector<PlantRecord> UnitKind::LoadRecords(QSqlDatabase db) {
    // Columns 1 to 3 follow the Column enum (Code, Description, SortOrder), so a stored record's
    // values line up with the cells ReadCell returns.
    QSqlQuery query = StoredValues::Select(
        db,
        QStringLiteral("SELECT UomId, UomCode, UomDescription, SortSequence FROM unitofmeasure"));
    QVector<PlantRecord> records;
    while (query.next()) {
        records.append({query.value(0).toInt(),
                        {StoredValues::Text(query.value(1)), StoredValues::Text(query.value(2)),
                         StoredValues::Whole(query.value(3))}});
    }
    Database::RequireEnded(query);
    return records;
}

QString UnitKind::ReadCell(int column, const QString& text, bool) const {
    switch (column) {
        case Code:
            return PlantCells::Code(text, 10);
        case Description:
            return PlantCells::Text(text, 50);
        // Every column past Description is read as SortOrder, bounded to 0 through 9999.
        default:
            return PlantCells::Whole(text, 0, 9999, QStringLiteral("1"));
    }
}

void UnitKind::Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
                     int id) {
    // The key comes first, as TableWriter expects: the stored row's id when updating, otherwise
    // the id given for the new row.
    const QVariantList row = {stored ? stored->id : id, StoredValues::TextValue(values[Code]),
                              StoredValues::TextValue(values[Description]),
                              StoredValues::WholeValue(values[SortOrder])};
    if (stored) {
        m_writer.Update(db, row);
    } else {
        m_writer.Insert(db, row);
    }
}

QVector<LateProblem> UnitKind::Finish(QSqlDatabase db, bool write) {
    // Without write nothing held back is sent, and this kind never reports a late problem.
    if (write) {
        m_writer.Flush(db);
    }
    return {};
}

QStringList UnitKind::Tables() const {
    return {QStringLiteral("unitofmeasure")};
}
