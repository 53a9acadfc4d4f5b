#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

// Giving a plant's data back out as the CSV files an import reads (docs/plant-data.md).
namespace PlantData {

struct ExportedFile {
    QString path;
    int rows = 0;
};

// Writes one file per kind named (every kind when none is) into the folder, made when it is
// missing: <kind>.csv, the columns an import reads, the records sorted by their keys. A file
// of that name is replaced once the new one is complete. Works inside the caller's
// transaction, so the files are of one moment; a database of an older schema is brought up
// to date first. Throws RecordError when the database fails and TolvaneError when a file
// cannot be written.
QVector<ExportedFile> Export(QSqlDatabase db, const QString& folder, QStringList kinds = {});

}  // namespace PlantData
