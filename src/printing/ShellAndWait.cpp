/*
 * Starts a program through ProcessRunner and waits for it, then folds what happened into one code.
 * A failed start gives kStartFailedBase plus an error number guessed from the file, a finished
 * program gives kWaitEnded, and an unfinished one gives kWaitTimedOut or kWaitFailed. ShellAndWait
 * is the code-only form; it leaves a program running past its time-out.
 */
#include "ShellAndWait.h"

#include "ProcessRunner.h"

#include <QFileInfo>

#include <cerrno>

int NormaliseWindowStyle(std::optional<int> windowStyle) {
    // Covers both a missing style and one outside 0 to 6: -1 and 7 both become 6.
    if (!windowStyle || *windowStyle < 0 || *windowStyle > 6) {
        return kWindowMinimisedNoFocus;
    }
    return *windowStyle;
}

int StartErrorNumber(const QString& program) {
    const QFileInfo info(program);
    // Looks only at the file, in a fixed order. A missing file gives ENOENT before the folder and
    // executable checks are reached.
    if (!info.exists()) {
        return ENOENT;
    }
    if (info.isDir() || !info.isExecutable()) {
        return EACCES;
    }
    return ENOEXEC;
}

ShellReport ShellAndWaitReport(const QString& program, const QStringList& arguments,
                               std::optional<int> windowStyle, std::optional<int> timeoutMs,
                               OnTimeOut onTimeOut) {
    (void)NormaliseWindowStyle(windowStyle);
    // A negative time-out becomes no time-out, so -5 waits without limit.
    if (timeoutMs && *timeoutMs < 0) {
        timeoutMs.reset();
    }
    ShellReport report;
    report.process = ProcessRunner::StartAndWait(program, arguments, timeoutMs, onTimeOut);
    if (!report.process.started) {
        // Adding the error number to the high base sets the sign bit, so every start-failure code
        // is negative as an int32.
        report.code = static_cast<std::int32_t>(
            kStartFailedBase + static_cast<std::uint32_t>(StartErrorNumber(program)));
    } else if (report.process.finished) {
        report.code = kWaitEnded;
    } else {
        // An unfinished program counts as timed out only when a time-out was given; without one,
        // the wait itself failed.
        report.code = timeoutMs ? kWaitTimedOut : kWaitFailed;
    }
    return report;
}

std::int32_t ShellAndWait(const QString& program, const QStringList& arguments,
                          std::optional<int> windowStyle, std::optional<int> timeoutMs) {
    return ShellAndWaitReport(program, arguments, windowStyle, timeoutMs, OnTimeOut::LeaveRunning)
        .code;
}
