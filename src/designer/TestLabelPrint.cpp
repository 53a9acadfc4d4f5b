/*
 * Prints one test label through the same job runner as real printing. PrintTestLabel writes the
 * format text and a one-row SQLite file into a temporary folder, then runs a hidden job against
 * them with one copy and the printer forced. It records the outcome in the data source's label job
 * log. The folder and both files are removed when PrintTestLabel returns, as the QTemporaryDir
 * goes.
 */
#include "TestLabelPrint.h"

#include "Database.h"
#include "FormServices.h"
#include "InputBlock.h"
#include "LabelData.h"
#include "LabelDesignerLauncher.h"
#include "LabelJob.h"
#include "LabelJobLog.h"
#include "LabelJobRecord.h"
#include "LabelJobWindow.h"
#include "Log.h"
#include "Platform.h"
#include "TolvaneError.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

namespace {

// A quoted SQL name with its quotes doubled: a"b becomes "a""b", so any column name is taken as it
// is.
QString Identifier(QString name) {
    name.replace(u'"', QStringLiteral("\"\""));
    return u'"' + name + u'"';
}

// A value as the row file keeps it, so that the label reads it back as it shows it now.
QVariant Stored(const QVariant& value) {
    // Null or invalid values are stored as NULL.
    if (value.isNull() || !value.isValid()) {
        return QVariant();
    }
    switch (value.typeId()) {
        case QMetaType::QDate:
            return value.toDate().toString(Qt::ISODate);
        case QMetaType::QDateTime: {
            const QDateTime time = value.toDateTime();
            // Milliseconds appear only when there are any: 12:30:00.000 gives 12:30:00, and
            // 12:30:00.250 gives 12:30:00.250.
            return time.toString(time.time().msec() == 0
                                     ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                     : QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        }
        case QMetaType::Bool:
            // Booleans are stored as the words true and false, not as 1 and 0.
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return value;
    }
}

void Run(QSqlQuery& query, const QString& what) {
    if (!query.exec()) {
        throw TolvaneError(QStringLiteral("The test label's row could not be written (%1): %2")
                               .arg(what, query.lastError().text()));
    }
}

}  // namespace

void WriteRowFile(const QString& path, const FillRow& row) {
    // The last of the columns of one name is the one a label shows.
    QHash<QString, qsizetype> last;
    // Names are compared in upper case, so Name and NAME are one column; with columns [Name, NAME]
    // only index 1 is written, under NAME.
    for (qsizetype i = 0; i < row.columns.size(); ++i) {
        last.insert(row.columns[i].toUpper(), i);
    }
    QStringList names;
    QVariantList values;
    for (qsizetype i = 0; i < row.columns.size(); ++i) {
        if (last.value(row.columns[i].toUpper()) == i) {
            names << Identifier(row.columns[i]);
            // A column with no value at its index gets an invalid value, which Stored turns into
            // NULL.
            values << Stored(row.values.value(i));
        }
    }
    // A fresh connection name for each call, so repeated calls do not clash.
    const QString connection = QStringLiteral("designer-row-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            const QString error = db.lastError().text();
            // The handle is let go before removeDatabase, so the connection is not in use when it
            // is removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw TolvaneError(
                QStringLiteral("The test label's row file could not be made: %1").arg(error));
        }
        {
            QSqlQuery create(db);
            // A row with no columns still makes a table, with one column named none holding NULL,
            // so the file always has one row.
            create.prepare(QStringLiteral("CREATE TABLE label_row (%1)")
                               .arg(names.isEmpty() ? QStringLiteral("\"none\"")
                                                    : names.join(QStringLiteral(", "))));
            Run(create, QStringLiteral("table"));
            QSqlQuery insert(db);
            QStringList marks;
            for (qsizetype i = 0; i < values.size(); ++i) {
                marks << QStringLiteral("?");
            }
            insert.prepare(names.isEmpty() ? QStringLiteral("INSERT INTO label_row VALUES (NULL)")
                                           : QStringLiteral("INSERT INTO label_row VALUES (%1)")
                                                 .arg(marks.join(QStringLiteral(", "))));
            for (const QVariant& value : values) {
                insert.addBindValue(value);
            }
            Run(insert, QStringLiteral("row"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

void PrintTestLabel(const QString& formatText, const QString& formatFileName, const FillRow& row,
                    const QString& printer, QWidget* caller, const QString& dataSource,
                    int gradeId) {
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        throw TolvaneError(
            QStringLiteral("no temporary folder for the test label: %1").arg(folder.errorString()));
    }
    const QString formatFile = folder.filePath(formatFileName);
    QFile file(formatFile);
    // A failed open, write or flush throws before any job is run.
    if (!file.open(QIODevice::WriteOnly) || file.write(formatText.toUtf8()) < 0 || !file.flush()) {
        throw TolvaneError(QStringLiteral("the test label's format could not be written: %1")
                               .arg(file.errorString()));
    }
    file.close();
    const QString rowFile = folder.filePath(QStringLiteral("label-row.db"));
    WriteRowFile(rowFile, row);

    LabelJob job;
    job.FormatFile = formatFile;
    job.Copies = QStringLiteral("1");
    job.DataSource = rowFile;
    job.PrinterName = printer;
    job.Query = QString::fromLatin1(kTestLabelQuery);
    job.ForcePrinter = true;
    job.WindowMode = LabelWindowMode::Hidden;
    job.TimeoutMs = kSampleJobTimeoutMs;
    const InputBlock block;
    const BusyScope busy;
    const LabelJobResult result =
        RunLabelJobWithProgress(job, {QStringLiteral("The Test Label"), 1}, caller);
    // Logged before the result is checked, so a failed print is recorded too; a recording failure
    // comes back as text and does not replace the print's own error.
    RecordTestLabel(dataSource, gradeId, formatFileName, printer, result);
    if (!result.printed) {
        throw TolvaneError(result.reason);
    }
}

QString RecordTestLabel(const QString& dataSource, int gradeId, const QString& formatFileName,
                        const QString& printer, const LabelJobResult& result) {
    // With no data source there is nothing to record, and that text is returned as the failure.
    if (dataSource.trimmed().isEmpty())
        return QStringLiteral("no data source");
    const QString connection = QStringLiteral("designer-log-") + QUuid::createUuid().toString();
    QString failure;
    try {
        const DataSourceLocation location = ResolveDataSource(dataSource.trimmed());
        // A SQLite file opens through Database; anything else is a PostgreSQL service name, given
        // as the connection's service option.
        if (location.kind == DataSourceLocation::Kind::SqliteFile) {
            Database::OpenSqliteFile(location.target, connection);
        } else {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setConnectOptions(QStringLiteral("service=") + location.target);
            db.open();
        }
        LabelJobEntry entry;
        entry.kind = LabelJobLog::kTestLabel;
        entry.stationCode = qEnvironmentVariable(kDesignerStationVariable);
        entry.loginName = qEnvironmentVariable(kDesignerLoginVariable);
        // The login name falls back to the operating system's user when the variable is unset or
        // empty.
        if (entry.loginName.isEmpty())
            entry.loginName = Platform::RawOsUserName();
        entry.printerName = printer;
        entry.formatFile = formatFileName;
        entry.gradeId = gradeId;
        entry.copies = 1;
        entry.labels = 1;
        failure = RecordLabelJob(entry, result, connection);
    } catch (const TolvaneError& error) {
        failure = error.message();
        Log::Write(QStringLiteral("Label Jobs"),
                   QStringLiteral("The test label job was not recorded: ") + failure);
    }
    // The connection is removed on both paths.
    QSqlDatabase::removeDatabase(connection);
    return failure;
}
