/*
 * Turns one job-log row into the texts and colour of a print history line. CurrentHistoryJob
 * copies the log's current row into a PrintHistoryJob. PrintHistoryRowText joins seven cells with
 * tabs in the order of PrintHistoryHeadings, PrintHistoryDetail gives the line under the list, and
 * PrintHistoryRowColour gives the row's tint. A result that is neither printed nor cancelled is
 * shown as failed.
 */
#include "PrintHistoryRows.h"

#include "LabelJobLog.h"

#include <QStringList>

namespace {

// A cell keeps its column: tabs and line breaks in a stored text are blanks here.
QString Cell(QString text) {
    // Stored free texts pass through here, so a tab inside one cannot split it into two cells and
    // a line break cannot split the row. The other cells are built in this file and hold none.
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

QString CasesText(const PrintHistoryJob& job) {
    // Stem list and test label rows show a fixed word instead of a case range, whatever cases are
    // stored.
    if (job.kind == LabelJobLog::kStemList)
        return QStringLiteral("Stem Label");
    if (job.kind == LabelJobLog::kTestLabel)
        return QStringLiteral("Test Label");
    // Equal ends give one number: 5021 to 5021 is "5021", while 5021 to 5070 is "5021-5070".
    QString range = job.firstCase == job.lastCase
                        ? QString::number(job.firstCase)
                        : QStringLiteral("%1-%2").arg(job.firstCase).arg(job.lastCase);
    if (job.kind == LabelJobLog::kSamples)
        range += QStringLiteral(" (Sample)");
    return range;
}

QString ResultText(const PrintHistoryJob& job) {
    if (job.result == LabelJobLog::kPrinted) {
        // Example: 30 cases printed before reads "Printed (30 Before)"; 0 reads plain "Printed".
        return job.printedBefore > 0 ? QStringLiteral("Printed (%1 Before)").arg(job.printedBefore)
                                     : QStringLiteral("Printed");
    }
    if (job.result == LabelJobLog::kCancelled)
        return QStringLiteral("Cancelled");
    // Any other stored result, empty or unknown included, reads "Failed".
    return QStringLiteral("Failed");
}

}  // namespace

PrintHistoryJob CurrentHistoryJob(const LabelJobLog& log) {
    PrintHistoryJob job;
    job.started = log.StartedTime();
    job.stationCode = log.StationCode();
    job.loginName = log.LoginName();
    job.printerName = log.PrinterName();
    job.kind = log.JobKind();
    job.firstCase = log.FirstCase();
    job.lastCase = log.LastCase();
    job.labels = log.Labels();
    job.printedBefore = log.PrintedBefore();
    job.result = log.Result();
    job.reason = log.Reason();
    job.pdfFile = log.PdfFile();
    return job;
}

QStringList PrintHistoryHeadings() {
    return {QStringLiteral("When"),    QStringLiteral("Station"), QStringLiteral("Login"),
            QStringLiteral("Printer"), QStringLiteral("Cases"),   QStringLiteral("Labels"),
            QStringLiteral("Result")};
}

QString PrintHistoryRowText(const PrintHistoryJob& job) {
    // Minutes only, no seconds, in the same year/month/day order as the other date texts.
    return QStringList{job.started.toString(QStringLiteral("yyyy/MM/dd HH:mm")),
                       Cell(job.stationCode),
                       Cell(job.loginName),
                       Cell(job.printerName),
                       CasesText(job),
                       QString::number(job.labels),
                       ResultText(job)}
        .join(u'\t');
}

QString PrintHistoryDetail(const PrintHistoryJob& job) {
    // A printed job's detail is its PDF file, other jobs show their reason, and an empty text
    // means there is nothing to show.
    if (job.result == LabelJobLog::kPrinted)
        return job.pdfFile.isEmpty() ? QString() : QStringLiteral("PDF File: ") + job.pdfFile;
    return job.reason.isEmpty() ? QString() : QStringLiteral("Why: ") + job.reason;
}

QColor PrintHistoryRowColour(const PrintHistoryJob& job) {
    // Only kFailed is tinted red: an unknown result reads "Failed" in its text but keeps the
    // default colour.
    if (job.result == LabelJobLog::kFailed)
        return QColor(255, 210, 210);
    if (job.result == LabelJobLog::kCancelled)
        return QColor(255, 240, 190);
    // A default QColor is invalid, which stands for no tint.
    return QColor();
}
