/*
 * Runs one label job by starting the dispatcher through ShellAndWaitReport and turning its report
 * into a LabelJobResult. Outcome checks the report in a fixed order: start failure, time-out,
 * failed wait, crash, then exit status. The first match gives the operator's reason. Only a
 * started, finished, uncrashed dispatcher with exit status 0 counts as printed.
 */
#include "RunLabelJob.h"

#include "ShellAndWait.h"

#include <QStringList>

#include <cerrno>

namespace {

// Picks the singular only for exactly 1, so 0 and 2 both take the plural: "0 seconds", "2
// seconds".
QString Count(qint64 n, const QString& one, const QString& many) {
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

// A time-out that is not whole seconds stays in milliseconds (1500 gives "1500 milliseconds").
// Otherwise whole hours, minutes and seconds are listed, and zero parts are left out. For 5400000:
// 5400 seconds, so "1 hour" and "30 minutes", with no seconds part, giving "1 hour 30 minutes".
QString Duration(int ms) {
    if (ms % 1000 != 0) {
        return Count(ms, QStringLiteral("millisecond"), QStringLiteral("milliseconds"));
    }
    const qint64 seconds = ms / 1000;
    if (seconds < 60) {
        return Count(seconds, QStringLiteral("second"), QStringLiteral("seconds"));
    }
    QStringList parts;
    if (seconds >= 3600) {
        parts << Count(seconds / 3600, QStringLiteral("hour"), QStringLiteral("hours"));
    }
    if (seconds % 3600 >= 60) {
        parts << Count(seconds % 3600 / 60, QStringLiteral("minute"), QStringLiteral("minutes"));
    }
    if (seconds % 60 != 0) {
        parts << Count(seconds % 60, QStringLiteral("second"), QStringLiteral("seconds"));
    }
    return parts.join(u' ');
}

// The error number of a failed start: the one the system gave, as the process runner heard
// it (an option text over the system's limit for one argument is E2BIG), else the one the
// file itself suggests.
int StartError(const ShellReport& report) {
    // Each candidate's system text is looked for in the runner's start error, so the errno the
    // system actually reported wins over the guess from the file.
    for (const int error : {E2BIG, ENOENT, EACCES, ENOEXEC, ENOMEM, ETXTBSY, ELOOP, ENAMETOOLONG,
                            ENOTDIR, EPERM, EAGAIN, EMFILE, ENFILE}) {
        if (report.process.startError.contains(qt_error_string(error))) {
            return error;
        }
    }
    // The code was built as kStartFailedBase plus StartErrorNumber's result, so subtracting the
    // base in unsigned arithmetic gives that error number back.
    return static_cast<int>(static_cast<std::uint32_t>(report.code) - kStartFailedBase);
}

LabelJobResult Outcome(const ShellReport& report, const QString& dispatcherPath,
                       const std::optional<int>& timeoutMs) {
    const ProcessResult& process = report.process;
    if (!process.started) {
        return {false, QStringLiteral("the label program could not be started: %1: %2")
                           .arg(dispatcherPath, qt_error_string(StartError(report)))};
    }
    // Checked before the finished test, so a dispatcher ended at the time-out is reported as not
    // finishing in time rather than as a crash or an exit status.
    if (process.endedAfterTimeOut || report.code == kWaitTimedOut) {
        return {false, QStringLiteral("the label program did not finish within %1 and was stopped")
                           .arg(Duration(timeoutMs.value_or(0)))};
    }
    if (!process.finished) {
        return {false, QStringLiteral("the label program could not be waited for")};
    }
    // A crash comes before the exit status, so an abnormal end is never reported as a plain exit
    // status.
    if (process.crashed) {
        return {false, QStringLiteral("the label program ended abnormally (it crashed or was "
                                      "stopped)")};
    }
    if (process.exitCode != 0) {
        // The dispatcher's own last line on standard error is preferred, because it says what went
        // wrong in its own words.
        if (!process.lastErrorLine.isEmpty()) {
            return {false, process.lastErrorLine};
        }
        return {
            false,
            QStringLiteral("the label program ended with exit status %1").arg(process.exitCode)};
    }
    return {true, QString()};
}

}  // namespace

LabelJobResult RunLabelJob(const LabelJob& job, const QString& dispatcherPath) {
    // All options go as a single argument. OnTimeOut::End stops a dispatcher still running at the
    // time-out, so a job reported as not printed cannot print later.
    const ShellReport report =
        ShellAndWaitReport(dispatcherPath, {BuildLabelJobOptions(job)},
                           WindowStyleOf(job.WindowMode), job.TimeoutMs, OnTimeOut::End);
    return Outcome(report, dispatcherPath, job.TimeoutMs);
}
