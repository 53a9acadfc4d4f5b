#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Starts a program without a shell and waits for it. Real child processes run in tests
// too; the recorder lets a test see what was started without reading the child.
struct ProcessResult {
    bool started = false;      // false: the program could not be started
    bool finished = false;     // false: the time-out passed first (the child keeps running)
    int exitCode = -1;         // valid when finished
    QString startError;        // why the start failed, when it did
};

struct StartedProcess {
    QString program;
    QStringList arguments;
};

namespace ProcessRunner {
// timeoutMs: std::nullopt waits without limit.
ProcessResult StartAndWait(const QString& program, const QStringList& arguments,
                           std::optional<int> timeoutMs);

QList<StartedProcess> started();  // every start since the last clear, in order
void clearStarted();
}  // namespace ProcessRunner
