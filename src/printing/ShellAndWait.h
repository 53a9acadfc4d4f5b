#pragma once

#include "ProcessRunner.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Window styles of a started program: 0 hidden, 3 maximised with the focus,
// 6 minimised without the focus.
constexpr int kWindowHidden = 0;
constexpr int kWindowMaximised = 3;
constexpr int kWindowMinimisedNoFocus = 6;

// Results of ShellAndWait besides a start failure.
constexpr std::int32_t kWaitEnded = 0;
constexpr std::int32_t kWaitTimedOut = 0x102;
constexpr std::int32_t kWaitFailed = static_cast<std::int32_t>(0xFFFFFFFFu);
// A start failure is this base plus the failure's error number (a negative code).
constexpr std::uint32_t kStartFailedBase = 0x80040000u;

// A missing window style, or one outside 0 to 6, is 6.
int NormaliseWindowStyle(std::optional<int> windowStyle);

// The error number of a failed start of `program`: ENOENT when there is no such file,
// EACCES when it is a folder or not executable, ENOEXEC otherwise.
int StartErrorNumber(const QString& program);

// Starts `program` with `arguments` as a new process (no shell reads them) and waits until
// it ends or `timeoutMs` passes (none, or a negative value: without limit). Returns 0 when
// it ended, 0x102 when the time-out passed first (the program goes on running), 0xFFFFFFFF
// when the wait failed, and kStartFailedBase + the error number when it could not start.
// The program's exit code is not looked at; its output goes where ours goes.
// The window style is kept for the callers' sake: the programs started here draw no
// window of their own on this platform, so it changes nothing about how they run.
std::int32_t ShellAndWait(const QString& program, const QStringList& arguments,
                          std::optional<int> windowStyle = std::nullopt,
                          std::optional<int> timeoutMs = std::nullopt);

// ShellAndWait's code together with what else became of the program: its exit code, its
// last line on standard error (also passed on to ours), and, with OnTimeOut::End, that it
// was ended when the time-out passed (the code is 0x102 then as well).
struct ShellReport {
    std::int32_t code = kWaitFailed;
    ProcessResult process;
};
ShellReport ShellAndWaitReport(const QString& program, const QStringList& arguments,
                               std::optional<int> windowStyle, std::optional<int> timeoutMs,
                               OnTimeOut onTimeOut);
