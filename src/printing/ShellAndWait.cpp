#include "ShellAndWait.h"

#include "ProcessRunner.h"

#include <QFileInfo>

#include <cerrno>

int NormaliseWindowStyle(std::optional<int> windowStyle) {
    if (!windowStyle || *windowStyle < 0 || *windowStyle > 6) {
        return kWindowMinimisedNoFocus;
    }
    return *windowStyle;
}

int StartErrorNumber(const QString& program) {
    const QFileInfo info(program);
    if (!info.exists()) {
        return ENOENT;
    }
    if (info.isDir() || !info.isExecutable()) {
        return EACCES;
    }
    return ENOEXEC;
}

std::int32_t ShellAndWait(const QString& program, const QStringList& arguments,
                          std::optional<int> windowStyle, std::optional<int> timeoutMs) {
    (void)NormaliseWindowStyle(windowStyle);
    if (timeoutMs && *timeoutMs < 0) {
        timeoutMs.reset();
    }
    const ProcessResult result = ProcessRunner::StartAndWait(program, arguments, timeoutMs);
    if (!result.started) {
        return static_cast<std::int32_t>(kStartFailedBase +
                                         static_cast<std::uint32_t>(StartErrorNumber(program)));
    }
    if (result.finished) {
        return kWaitEnded;
    }
    return timeoutMs ? kWaitTimedOut : kWaitFailed;
}
