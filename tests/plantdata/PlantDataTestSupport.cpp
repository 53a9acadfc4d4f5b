/*
 * Shared helpers for the plant data tests. They write and read a folder of CSV files, build import
 * lists from it, run import and export inside a Transaction the way the admin tool does, and dump
 * the whole database as text so a test can compare it before and after a refused import.
 * ImportFiles chains WriteFiles and ImportInTransaction, and ImportProblems wraps ImportFiles to
 * collect the problem texts.
 */
#include "PlantDataTestSupport.h"

#include "PlantExport.h"
#include "PlantKinds.h"
#include "Schema.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

// The last line also ends with LF.
QByteArray Lines(const QStringList& lines) {
    return (lines.join(u'\n') + u'\n').toUtf8();
}

QByteArray SpreadsheetLines(const QStringList& lines) {
    return "\xEF\xBB\xBF" + (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// A file that cannot be opened is skipped without notice, and an existing file of the same name is
// overwritten.
void WriteFiles(const QString& folder, const PlantFiles& files) {
    QDir().mkpath(folder);
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        QFile out(QDir(folder).filePath(file.key()));
        if (out.open(QIODevice::WriteOnly)) {
            out.write(file.value());
        }
    }
}

PlantFiles ReadFiles(const QString& folder) {
    PlantFiles files;
    // Sorted by name, so the map and the import lists are the same from run to run.
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile in(QDir(folder).filePath(name));
        if (in.open(QIODevice::ReadOnly)) {
            files.insert(name, in.readAll());
        }
    }
    return files;
}

QVector<PlantData::ImportFile> KindFiles(const QString& folder) {
    QVector<PlantData::ImportFile> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        // Every file in the folder is taken, and its kind comes from its name alone.
        files.append({QDir(folder).filePath(name), PlantKinds::KindOfFile(name)});
    }
    return files;
}

QVector<PlantData::KindSummary> ImportInTransaction(QSqlDatabase db,
                                                    const QVector<PlantData::ImportFile>& files,
                                                    PlantData::ImportMode mode) {
    // Commit is only reached in Write mode when Import returns. A Check run, or an exception
    // thrown by Import, leaves the transaction uncommitted.
    Transaction transaction(db);
    QVector<PlantData::KindSummary> summaries = PlantData::Import(db, files, mode);
    if (mode == PlantData::ImportMode::Write) {
        transaction.Commit();
    }
    return summaries;
}

QVector<PlantData::KindSummary> ImportFiles(QSqlDatabase db, const QString& folder,
                                            const PlantFiles& files) {
    WriteFiles(folder, files);
    QVector<PlantData::ImportFile> named;
    // Only the files given here are imported, even when the folder already holds others.
    for (const QString& name : files.keys()) {
        named.append({QDir(folder).filePath(name), PlantKinds::KindOfFile(name)});
    }
    return ImportInTransaction(db, named);
}

// Only ImportRefused is turned into texts. Any other exception propagates to the test.
QStringList ImportProblems(QSqlDatabase db, const QString& folder, const PlantFiles& files) {
    try {
        ImportFiles(db, folder, files);
    } catch (const PlantData::ImportRefused& refused) {
        QStringList texts;
        for (const PlantData::ImportProblem& problem : refused.problems()) {
            texts << problem.Text();
        }
        return texts;
    }
    return {};
}

// The inner scope ends the transaction before the files are read back.
PlantFiles ExportAll(QSqlDatabase db, const QString& folder) {
    {
        Transaction transaction(db);
        PlantData::Export(db, folder);
        transaction.Commit();
    }
    return ReadFiles(folder);
}

QString DatabaseContent(QSqlDatabase db) {
    // Tables marked embeddedOnly do not exist on PostgreSQL and are left out.
    const bool postgres = Schema::EngineOf(db) == SqlEngine::Postgres;
    QStringList lines;
    for (const TableDef& table : Schema::Tables()) {
        if (postgres && table.embeddedOnly) {
            continue;
        }
        QSqlQuery query(db);
        // Each table is ordered by its key and every row is joined with |, so two dumps of the
        // same content compare equal as strings.
        query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table.name, table.key));
        lines << u'[' + table.name + u']';
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i) {
                values << query.value(i).toString();
            }
            lines << values.join(u'|');
        }
    }
    return lines.join(u'\n');
}
