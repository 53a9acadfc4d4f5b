#pragma once

#include "PlantImport.h"

#include <QByteArray>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

// What the plant data tests share: files written as a spreadsheet or a hand writes them,
// the import and export run as tolvane-admin runs them (one transaction), and the whole
// content of a database, to see that a refused import left it as it was.

// A file's lines as a text editor saves them: LF line ends, no byte order mark.
QByteArray Lines(const QStringList& lines);
// The same as a spreadsheet's "CSV UTF-8" saves them: a byte order mark and CRLF.
QByteArray SpreadsheetLines(const QStringList& lines);

// Files by name, written into a folder for one import.
using PlantFiles = QMap<QString, QByteArray>;
void WriteFiles(const QString& folder, const PlantFiles& files);
// The bytes of every file of a folder, by name.
PlantFiles ReadFiles(const QString& folder);

// The CSV files of a folder with the kinds their names give.
QVector<PlantData::ImportFile> KindFiles(const QString& folder);

// Imports in one transaction, committed when the import succeeds (rolled back when it is
// refused, as tolvane-admin does); ImportRefused and RecordError pass on.
QVector<PlantData::KindSummary> ImportInTransaction(
    QSqlDatabase db, const QVector<PlantData::ImportFile>& files,
    PlantData::ImportMode mode = PlantData::ImportMode::Write);
// The files written into the folder, imported.
QVector<PlantData::KindSummary> ImportFiles(QSqlDatabase db, const QString& folder,
                                            const PlantFiles& files);
// The problems an import of the files reports, as their texts (empty when it succeeds).
QStringList ImportProblems(QSqlDatabase db, const QString& folder, const PlantFiles& files);
// Every kind exported into the folder, in one transaction.
PlantFiles ExportAll(QSqlDatabase db, const QString& folder);

// Every row of every table of the database, as text, table by table in key order.
QString DatabaseContent(QSqlDatabase db);
