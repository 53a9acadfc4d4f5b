/*
 * Reads and writes the location table for the locations file. Type and company are stored as ids,
 * but a record's values hold the key texts of those records. LoadRecords gets these texts from the
 * referenced kinds, and Write turns them back into ids with IdOf. Stored and file rows therefore
 * compare in the same terms. ReadCell resolves the Type and Company cells through the same kinds,
 * and Finish flushes the rows Write queued when writing.
 */
#include "LocationKind.h"

#include "CompanyKind.h"
#include "Database.h"
#include "LocationTypeKind.h"
#include "PlantCells.h"
#include "StoredValues.h"

// Code and Type are both key columns, so a location is named by the pair. The writer's columns
// follow the file's column order after the id, and Write's loop depends on that.
LocationKind::LocationKind(const LocationTypeKind& types, const CompanyKind& companies)
    : PlantKind(QStringLiteral("locations"),
                {PlantColumn::Key("Code"), PlantColumn::Key("Type"), PlantColumn::Optional("Name"),
                 PlantColumn::Optional("Company"), PlantColumn::Optional("Address"),
                 PlantColumn::Optional("City"), PlantColumn::Optional("ProvinceState"),
                 PlantColumn::Optional("PostalCode"), PlantColumn::Optional("Country"),
                 PlantColumn::Optional("Deleted", "N")}),
      m_types(types),
      m_companies(companies),
      m_writer(QStringLiteral("location"),
               {QStringLiteral("LocationId"), QStringLiteral("LocationCode"),
                QStringLiteral("LocationTypeId"), QStringLiteral("LocationName"),
                QStringLiteral("CompanyId"), QStringLiteral("Address"), QStringLiteral("City"),
                QStringLiteral("ProvinceState"), QStringLiteral("PostalCodezip"),
                QStringLiteral("Country"), QStringLiteral("DeletedFlag")}) {}

QVector<PlantRecord> LocationKind::LoadRecords(QSqlDatabase db) {
    QSqlQuery query = StoredValues::Select(
        db, QStringLiteral("SELECT LocationId, LocationCode, LocationTypeId, LocationName, "
                           "CompanyId, Address, City, ProvinceState, PostalCodezip, Country, "
                           "DeletedFlag FROM location"));
    QVector<PlantRecord> records;
    while (query.next()) {
        const auto text = [&query](int column) { return StoredValues::Text(query.value(column)); };
        // value(0) takes the first key text, or an empty text when KeyTextsOf returns an empty
        // list. Deleted is read through StoredValues::Flag so it compares with the file's Y/N.
        records.append({query.value(0).toInt(),
                        {text(1), m_types.KeyTextsOf(query.value(2).toInt()).value(0), text(3),
                         m_companies.KeyTextsOf(query.value(4).toInt()).value(0), text(5), text(6),
                         text(7), text(8), text(9), StoredValues::Flag(query.value(10))}});
    }
    Database::RequireEnded(query);
    return records;
}

QString LocationKind::ReadCell(int column, const QString& text, bool) const {
    switch (column) {
        case Code:
            return PlantCells::Code(text, 20);
        case Type:
            // The type is checked as a code of up to 50 characters, the same limit as a location
            // type's key, before it is resolved.
            return m_types.Resolve({PlantCells::Code(text, 50)}).first();
        case Company:
            // An empty Company stays empty, so a location may belong to no company. Only a
            // non-empty text is resolved.
            return text.isEmpty() ? text
                                  : m_companies.Resolve({PlantCells::Code(text, 20)}).first();
        case Name:
        case Address:
            return PlantCells::Text(text, 100);
        case City:
        case ProvinceState:
        case Country:
            return PlantCells::Text(text, 50);
        case PostalCode:
            return PlantCells::Text(text, 10);
        default:
            // The default branch is Deleted: Y or N, with empty read as "N".
            return PlantCells::Flag(text, QStringLiteral("N"));
    }
}

void LocationKind::Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
                         int id) {
    QVariantList row = {stored ? stored->id : id};
    // Values are walked from Code to Deleted in Column order. Type and Company become ids looked
    // up by key text, and every other value is written as text. Example row for a new location:
    // {id, code, type id, name, company id, address, ..., deleted flag}.
    for (int column = Code; column <= Deleted; ++column) {
        if (column == Type) {
            row << m_types.IdOf({values[Type]});
        } else if (column == Company) {
            row << m_companies.IdOf({values[Company]});
        } else {
            row << StoredValues::TextValue(values[column]);
        }
    }
    if (stored) {
        m_writer.Update(db, row);
    } else {
        m_writer.Insert(db, row);
    }
}

QVector<LateProblem> LocationKind::Finish(QSqlDatabase db, bool write) {
    // Queued inserts and updates reach the table only when write is true.
    if (write) {
        m_writer.Flush(db);
    }
    return {};
}

QStringList LocationKind::Tables() const {
    return {QStringLiteral("location")};
}
