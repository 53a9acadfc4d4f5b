#include "RunLabelJob.h"

#include "FormServices.h"
#include "ShellAndWait.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

QString Duration(int ms) {
    if (ms % 1000 != 0) {
        return QStringLiteral("%1 milliseconds").arg(ms);
    }
    const int seconds = ms / 1000;
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

LabelJobResult Outcome(const ShellReport& report, const QString& dispatcherPath,
                       const std::optional<int>& timeoutMs) {
    const ProcessResult& process = report.process;
    if (!process.started) {
        const int error =
            static_cast<int>(static_cast<std::uint32_t>(report.code) - kStartFailedBase);
        return {false, QStringLiteral("the label program could not be started: %1: %2")
                           .arg(dispatcherPath, qt_error_string(error))};
    }
    if (process.endedAfterTimeOut || report.code == kWaitTimedOut) {
        return {false, QStringLiteral("the label program did not finish within %1 and was stopped")
                           .arg(Duration(timeoutMs.value_or(0)))};
    }
    if (!process.finished) {
        return {false, QStringLiteral("the label program could not be waited for")};
    }
    if (process.crashed) {
        return {false, QStringLiteral("the label program ended abnormally (it crashed or was "
                                      "stopped)")};
    }
    if (process.exitCode != 0) {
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

LabelJobResult RunLabelJob(const LabelJob& job, QWidget* caller, const QString& dispatcherPath) {
    const BusyScope busy;
    const ShellReport report =
        ShellAndWaitReport(dispatcherPath, {BuildLabelJobOptions(job)},
                           WindowStyleOf(job.WindowMode), job.TimeoutMs, OnTimeOut::End);
    QCoreApplication::processEvents();
    if (caller) {
        BringWindowToFront(caller->window());
    }
    return Outcome(report, dispatcherPath, job.TimeoutMs);
}
