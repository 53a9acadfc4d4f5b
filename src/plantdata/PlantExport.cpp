/*
 * Writes each chosen kind to its CSV file. It loads every kind in the order PlantKinds gives, even
 * kinds it does not write. Each named kind, matched ignoring letter case, gets a header of column
 * names, then its rows sorted. Each file is committed before the next kind is loaded.
 */
#include "PlantExport.h"

#include "CsvWriter.h"
#include "PlantKinds.h"
#include "TolvaneError.h"

#include <QDir>

namespace PlantData {

QVector<ExportedFile> Export(QSqlDatabase db, const QString& folder, QStringList kinds) {
    PlantKinds::BringSchemaUpToDate(db);
    if (!QDir().mkpath(folder)) {
        throw TolvaneError(QStringLiteral("The folder %1 cannot be made.").arg(folder));
    }
    const PlantKinds plant;
    if (kinds.isEmpty()) {
        kinds = PlantKinds::Names();
    }
    QVector<ExportedFile> written;
    // Every kind is read, so that the references of the kinds written name their records.
    for (PlantKind* kind : plant.InOrder()) {
        kind->Load(db);
        if (!kinds.contains(kind->Name(), Qt::CaseInsensitive)) {
            continue;
        }
        const QString path = QDir(folder).filePath(kind->FileName());
        CsvWriter writer(path);
        writer.WriteRow(kind->ColumnNames());
        const QVector<QStringList> rows = kind->SortedRows();
        for (const QStringList& row : rows) {
            writer.WriteRow(row);
        }
        writer.Commit();
        // The count excludes the header row.
        written.append({path, static_cast<int>(rows.size())});
    }
    return written;
}

}  // namespace PlantData
