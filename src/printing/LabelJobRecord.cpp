/*
 * Writes one job-log row for a finished label job. RecordLabelJob calls Write, which fills a
 * LabelJobLog from the entry and the result and saves it inside a transaction on the chosen
 * connection. A TolvaneError or std::exception raised there becomes a message, which is written to
 * the program's log and returned, so a failed record leaves the print's outcome as it was.
 */
#include "LabelJobRecord.h"

#include "Database.h"
#include "LabelJobLog.h"
#include "Log.h"
#include "Transaction.h"

#include <exception>

namespace {

QString ResultOf(const LabelJobResult& result) {
    // Printed is checked first: a result that is both printed and cancelled is recorded as
    // printed.
    if (result.printed)
        return LabelJobLog::kPrinted;
    return result.cancelled ? LabelJobLog::kCancelled : LabelJobLog::kFailed;
}

void Write(const LabelJobEntry& entry, const LabelJobResult& result,
           const QString& connectionName) {
    LabelJobLog log;
    // An empty name keeps the log on its default connection. The transaction below takes
    // Database::DefaultConnection for the same case, so the save and the commit share a
    // connection.
    if (!connectionName.isEmpty())
        log.UseConnection(connectionName);
    // One reading of the clock serves both missing stamps, so a result without valid times gets
    // equal start and end.
    const QDateTime now = QDateTime::currentDateTime();
    log.AddNew();
    log.SetJobKind(entry.kind);
    log.SetStationId(entry.stationId);
    log.SetStationCode(entry.stationCode);
    log.SetLoginName(entry.loginName);
    log.SetPrinterName(entry.printerName);
    log.SetFormatFile(entry.formatFile);
    log.SetPdfFile(result.pdfFile);
    log.SetGradeId(entry.gradeId);
    log.SetProductionRunId(entry.runId);
    log.SetFirstCase(entry.firstCase);
    log.SetLastCase(entry.lastCase);
    log.SetCopies(entry.copies);
    // A job that did not print records 0 labels. A printed job takes the dispatcher's count when
    // it is positive, else the entry's expected count. Example: printed with result.labels 0 and
    // entry.labels 60 gives 60; failed with entry.labels 60 gives 0.
    const qint64 labels = !result.printed ? 0 : result.labels > 0 ? result.labels : entry.labels;
    log.SetLabels(static_cast<int>(labels));
    log.SetPrintedBefore(entry.printedBefore);
    log.SetStartedTime(result.started.isValid() ? result.started : now);
    log.SetEndedTime(result.ended.isValid() ? result.ended : now);
    log.SetResult(ResultOf(result));
    log.SetReason(result.reason);
    // The transaction is opened only once every field is set, and it covers just the save. Commit
    // is reached only when Save returns; a throw skips it and ends in RecordLabelJob's catch.
    Transaction transaction(Database::Connection(
        connectionName.isEmpty() ? QString::fromLatin1(Database::DefaultConnection)
                                 : connectionName));
    log.Save();
    transaction.Commit();
}

}  // namespace

QString RecordLabelJob(const LabelJobEntry& entry, const LabelJobResult& result,
                       const QString& connectionName) {
    QString failure;
    try {
        Write(entry, result, connectionName);
        // An empty text tells the caller the row was written.
        return QString();
    } catch (const TolvaneError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    // The failure names the job's kind, printer and case range so a missing row can be traced; the
    // same text goes back to the caller.
    Log::Write(QStringLiteral("Label Jobs"),
               QStringLiteral("The %1 job on %2 (cases %3 to %4) was not recorded: %5")
                   .arg(entry.kind, entry.printerName)
                   .arg(entry.firstCase)
                   .arg(entry.lastCase)
                   .arg(failure));
    return failure;
}
