#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <optional>

class QProcess;

// Starts a program without a shell and waits for it. Real child processes run in tests
// too; the recorder lets a test see what was started without reading the child.
//
// The child's standard output goes where ours goes. What happens to its standard error
// depends on what becomes of it at the time-out (OnTimeOut below):
// - a child that is ended at the time-out has its standard error read: passed on to ours
//   as it arrives, and its last line kept, so the caller can say why it failed (the
//   dispatcher writes exactly one line there when a job fails);
// - a child that may be left running keeps our standard error as its own and nothing of
//   it is read: it may outlive us, and a pipe to us would break when we end.
struct ProcessResult {
    bool started = false;            // false: the program could not be started
    bool finished = false;           // false: the time-out passed first
    bool crashed = false;            // it ended on a signal rather than by exiting (exitCode is -1)
    bool endedAfterTimeOut = false;  // the time-out passed and the child was ended
    int exitCode = -1;               // valid when finished and not crashed
    QString startError;              // why the start failed, when it did
    QString lastErrorLine;           // the last line it wrote on standard error, trimmed (read only
                                     // with OnTimeOut::End)
};

struct StartedProcess {
    QString program;
    QStringList arguments;
};

// What becomes of a child that is still running when the time-out passes.
enum class OnTimeOut {
    LeaveRunning,  // it goes on running on its own (the wait simply stops)
    End,           // it and whatever it started are asked to end (SIGTERM to its process group),
                   // then killed (SIGKILL) when they have not after kEndGraceMs
};

// How long an ended child is given to go after SIGTERM before it is killed.
constexpr int kEndGraceMs = 3000;

// What a child writes on one of its channels: passed on to ours (the stream given) as it
// comes, and its end kept, so that its last line can be told. Only the end is kept: a
// program that writes without end cannot fill our memory.
class OutputTail {
public:
    explicit OutputTail(FILE* passOnTo) : m_passOnTo(passOnTo) {}
    void Take(const QByteArray& bytes);
    QString LastLine() const;  // trimmed; empty when nothing but blanks came

private:
    FILE* m_passOnTo;
    QByteArray m_tail;
};

namespace ProcessRunner {
// timeoutMs: std::nullopt waits without limit.
ProcessResult StartAndWait(const QString& program, const QStringList& arguments,
                           std::optional<int> timeoutMs,
                           OnTimeOut onTimeOut = OnTimeOut::LeaveRunning);

// For a child started elsewhere (one that is not waited for here): its start goes into the
// log, and it can be ended as OnTimeOut::End ends one, when it was started in a process
// group of its own (InOwnProcessGroup as its child process modifier). EndGroup returns
// once the child is reaped and the rest of its group has exited; what the child writes on
// standard error meanwhile goes to `errors`.
void RecordStart(const QString& program, const QStringList& arguments);
void InOwnProcessGroup();
void EndGroup(QProcess& process, OutputTail& errors);

QList<StartedProcess> started();  // every start since the last clear, in order
void clearStarted();
}  // namespace ProcessRunner
