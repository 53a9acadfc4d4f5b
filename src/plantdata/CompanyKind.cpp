/*
 * Maps rows of companies.csv to the company table. The constructor names six columns, with Code as
 * the key and the four flags defaulting to N, and a writer whose column list is the id followed by
 * those six values in the same order. LoadRecords turns stored rows into records whose values line
 * up with the Column enum, and ReadCell normalises each cell. Write queues an update or an insert
 * for each row, and Finish flushes the queue only when writing is asked for.
 */
#include "CompanyKind.h"

#include "Database.h"
#include "PlantCells.h"
#include "StoredValues.h"

CompanyKind::CompanyKind()
    : PlantKind(QStringLiteral("companies"),
                {PlantColumn::Key("Code"), PlantColumn::Optional("Name"),
                 PlantColumn::Optional("Corporate", "N"), PlantColumn::Optional("Customer", "N"),
                 PlantColumn::Optional("Supplier", "N"), PlantColumn::Optional("Deleted", "N")}),
      m_writer(QStringLiteral("company"),
               {QStringLiteral("CompanyId"), QStringLiteral("CompanyCode"),
                QStringLiteral("CompanyName"), QStringLiteral("CorporateFlag"),
                QStringLiteral("CustomerFlag"), QStringLiteral("SupplierFlag"),
                QStringLiteral("DeletedFlag")}) {}

QVector<PlantRecord> CompanyKind::LoadRecords(QSqlDatabase db) {
    QSqlQuery query = StoredValues::Select(
        db, QStringLiteral("SELECT CompanyId, CompanyCode, CompanyName, CorporateFlag, "
                           "CustomerFlag, SupplierFlag, DeletedFlag FROM company"));
    QVector<PlantRecord> records;
    while (query.next()) {
        records.append({query.value(0).toInt(),
                        {StoredValues::Text(query.value(1)), StoredValues::Text(query.value(2)),
                         StoredValues::Flag(query.value(3)), StoredValues::Flag(query.value(4)),
                         StoredValues::Flag(query.value(5)), StoredValues::Flag(query.value(6))}});
    }
    Database::RequireEnded(query);
    return records;
}

QString CompanyKind::ReadCell(int column, const QString& text, bool) const {
    switch (column) {
        case Code:
            return PlantCells::Code(text, 20);
        case Name:
            return PlantCells::Text(text, 100);
        // Corporate, Customer, Supplier and Deleted all land here, each read as a flag whose
        // default is N.
        default:
            return PlantCells::Flag(text, QStringLiteral("N"));
    }
}

void CompanyKind::Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
                        int id) {
    // A stored company keeps its own id, and the id passed in is used only for a new one; the
    // values follow in Column order, which is the order of m_writer's columns after the id.
    QVariantList row = {stored ? stored->id : id};
    for (const QString& value : values) {
        row << StoredValues::TextValue(value);
    }
    if (stored) {
        m_writer.Update(db, row);
    } else {
        m_writer.Insert(db, row);
    }
}

QVector<LateProblem> CompanyKind::Finish(QSqlDatabase db, bool write) {
    if (write) {
        m_writer.Flush(db);
    }
    // No company check needs the whole import, so no late problems are ever returned.
    return {};
}

QStringList CompanyKind::Tables() const {
    return {QStringLiteral("company")};
}
