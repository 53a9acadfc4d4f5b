/*
 * Keeps the plant's single row of production settings in step with production-settings.csv.
 * LoadRecords turns the stored rows into the file's texts, and ReadCell checks each cell of the
 * file. Complete notes the imported label folder, Write queues the row as an update or an insert,
 * and Finish flushes what is queued. LabelFolderAfterImport and LabelFolderKnown answer from the
 * imported row once Complete has run for it, and otherwise from the first stored record.
 */
#include "ProductionSettingsKind.h"

#include "Database.h"
#include "PlantCells.h"
#include "StoredValues.h"

ProductionSettingsKind::ProductionSettingsKind()
    : PlantKind(QStringLiteral("production-settings"),
                {PlantColumn::Required("PlantName"), PlantColumn::Required("LabelDataSource"),
                 PlantColumn::Required("LabelFolder"), PlantColumn::Optional("SeasonDate")}),
      m_writer(QStringLiteral("productionsettings"),
               {QStringLiteral("ProductionSettingsId"), QStringLiteral("PlantName"),
                QStringLiteral("LabelDataSource"), QStringLiteral("LabelFolder"),
                QStringLiteral("SeasonDate")}) {}

// Ordering by id makes Stored().first(), which LabelFolderAfterImport reads, the lowest id when
// the table holds more than one row.
QVector<PlantRecord> ProductionSettingsKind::LoadRecords(QSqlDatabase db) {
    QSqlQuery query = StoredValues::Select(
        db, QStringLiteral("SELECT ProductionSettingsId, PlantName, LabelDataSource, LabelFolder, "
                           "SeasonDate FROM productionsettings ORDER BY ProductionSettingsId"));
    QVector<PlantRecord> records;
    while (query.next()) {
        // The values follow the Column order (PlantName, LabelDataSource, LabelFolder,
        // SeasonDate), and the id ties the record to its stored row.
        records.append({query.value(0).toInt(),
                        {StoredValues::Text(query.value(1)), StoredValues::Text(query.value(2)),
                         StoredValues::Text(query.value(3)), StoredValues::Date(query.value(4))}});
    }
    Database::RequireEnded(query);
    return records;
}

// The decimal-comma flag is ignored because no column holds a number.
QString ProductionSettingsKind::ReadCell(int column, const QString& text, bool) const {
    switch (column) {
        case PlantName:
            return PlantCells::Text(text, 100);
        case LabelDataSource:
            return PlantCells::OptionalCode(text, 255);
        case LabelFolder: {
            const QString folder = PlantCells::OptionalCode(text, 255);
            // An empty folder passes, meaning none; "labels/x" is refused for lacking the leading
            // slash, "/labels/" for its trailing one, and a lone "/" passes because its size is 1.
            if (!folder.isEmpty() && !folder.startsWith(u'/')) {
                throw PlantCells::Refused(
                    QStringLiteral("must be a folder's whole path, beginning with /"));
            }
            if (folder.size() > 1 && folder.endsWith(u'/')) {
                throw PlantCells::Refused(QStringLiteral("must not end with /"));
            }
            return folder;
        }
        // Only SeasonDate comes after LabelFolder, so the default case reads dates.
        default:
            return PlantCells::Date(text);
    }
}

void ProductionSettingsKind::Complete(QStringList& values, const PlantRecord*, const RowOrigin&,
                                      QVector<RowProblem>&) {
    // From here on the imported folder wins even when it is empty, instead of the stored one.
    m_imported = true;
    m_importedFolder = values[LabelFolder];
}

QString ProductionSettingsKind::LabelFolderAfterImport() const {
    if (m_imported) {
        return m_importedFolder;
    }
    return Stored().isEmpty() ? QString() : Stored().first().values[LabelFolder];
}

bool ProductionSettingsKind::LabelFolderKnown() const {
    const Entry* settings = Find(KeyOfTexts({}));
    // True when Complete ran, when there is no entry, or when the entry was not named on a line;
    // so it is false only for a row that was named but never completed.
    return m_imported || !settings || settings->named.line == 0;
}

void ProductionSettingsKind::Write(QSqlDatabase db, const QStringList& values,
                                   const PlantRecord* stored, int id) {
    // The id comes first, in the writer's column order, because TableWriter::Update moves the
    // first value into its WHERE; a stored row keeps its own id.
    const QVariantList row = {stored ? stored->id : id, StoredValues::TextValue(values[PlantName]),
                              StoredValues::TextValue(values[LabelDataSource]),
                              StoredValues::TextValue(values[LabelFolder]),
                              StoredValues::DateValue(values[SeasonDate])};
    if (stored) {
        m_writer.Update(db, row);
    } else {
        m_writer.Insert(db, row);
    }
}

QVector<LateProblem> ProductionSettingsKind::Finish(QSqlDatabase db, bool write) {
    if (write) {
        // Updates run at once in TableWriter::Update, so only inserts still held back are sent
        // here.
        m_writer.Flush(db);
    }
    return {};
}

QStringList ProductionSettingsKind::Tables() const {
    return {QStringLiteral("productionsettings")};
}
