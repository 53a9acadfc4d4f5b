#include "LabelJob.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {

QString Option(QChar letter, const QString& value) {
    return QStringLiteral("-") + letter + u'[' + value + u']';
}

// What every job names: its format, copies, data source, printer and query.
LabelJob BasicJob(const QString& formatFile, const QString& copies, const QString& dataSource,
                  const QString& printerName, const QString& query) {
    LabelJob job;
    job.FormatFile = formatFile;
    job.Copies = copies;
    job.DataSource = dataSource;
    job.PrinterName = printerName;
    job.Query = query;
    return job;
}

}  // namespace

QString DispatcherPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Quillon");
}

QString BuildLabelJobOptions(const LabelJob& job) {
    QString text;
    if (job.ForcePrinter) {
        text += QStringLiteral("-x[FORCEPRINTER] ");
    }
    text += Option(u'f', job.FormatFile) + u' ';
    text += Option(u'c', job.Copies) + u' ';
    text += Option(u'd', job.DataSource) + u' ';
    text += Option(u'p', job.PrinterName) + u' ';
    text += Option(u's', job.Query);
    // The stem list job (the one with the quoted path) always writes a blank after the
    // query, then its extra options, which end with a blank of their own; the case and
    // sample jobs end at the bracket. Extra options given to any other job still follow
    // the query after one blank.
    if (job.QuotePath || !job.ExtraOptions.isEmpty()) {
        text += u' ' + job.ExtraOptions;
    }
    return text;
}

QString BuildLabelJobCommand(const LabelJob& job, const QString& dispatcherPath) {
    const QString path = job.QuotePath ? u'"' + dispatcherPath + u'"' : dispatcherPath;
    return path + u' ' + BuildLabelJobOptions(job);
}

int WindowStyleOf(LabelWindowMode mode) {
    return mode == LabelWindowMode::Hidden ? 0 : 6;
}

int LabelJobTimeoutMs(qint64 labels) {
    const qint64 ms = kLabelJobBaseMs + std::max<qint64>(labels, 1) * kLabelJobMsPerLabel;
    return static_cast<int>(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

LabelJob MakeCaseLabelJob(const QString& formatFile, const QString& copies,
                          const QString& dataSource, const QString& printerName,
                          const QString& query, int cases) {
    LabelJob job = BasicJob(formatFile, copies, dataSource, printerName, query);
    job.ForcePrinter = true;
    // Copies as typed: a count the dispatcher refuses is waited for as one copy.
    bool ok = false;
    const qint64 each = copies.trimmed().toLongLong(&ok);
    job.TimeoutMs = LabelJobTimeoutMs(qint64(std::max(cases, 1)) * (ok && each > 0 ? each : 1));
    return job;
}

LabelJob MakeSampleLabelJob(const QString& formatFile, const QString& dataSource,
                            const QString& printerName, const QString& query, bool showDispatcher) {
    LabelJob job = BasicJob(formatFile, QStringLiteral("2"), dataSource, printerName, query);
    job.WindowMode = showDispatcher ? LabelWindowMode::MinimisedNoFocus : LabelWindowMode::Hidden;
    job.TimeoutMs = kSampleJobTimeoutMs;
    return job;
}

LabelJob MakeStemListJob(const QString& labelFolder, const QString& dataSource,
                         const QString& printerName, const QString& query,
                         const QString& weightOptions) {
    const QString formatFile =
        labelFolder + (weightOptions.isEmpty() ? QStringLiteral("/PrizingGrades.btw")
                                               : QStringLiteral("/SingleStemPrizingGrade.btw"));
    LabelJob job = BasicJob(formatFile, QStringLiteral("1"), dataSource, printerName, query);
    job.ExtraOptions = weightOptions;
    job.QuotePath = true;
    job.TimeoutMs = LabelJobTimeoutMs(kStemListLabels);
    return job;
}
