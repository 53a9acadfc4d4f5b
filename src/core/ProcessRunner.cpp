#include "ProcessRunner.h"

#include "SeamRegistry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Tests read every start since they last cleared the log. A program that runs for weeks
// keeps only the newest starts, so the log never grows without end.
constexpr qsizetype kStartLogLimit = 1000;

// Of a child's standard error only the end is kept: enough for its last line, and a
// program that writes without end cannot fill our memory.
constexpr qsizetype kErrorTailBytes = 4096;

QList<StartedProcess>& StartLog() {
    static QList<StartedProcess> log;
    return log;
}

const SeamRegistry::Registrar kReset([] { StartLog().clear(); });

void Record(const QString& program, const QStringList& arguments) {
    QList<StartedProcess>& log = StartLog();
    if (log.size() >= kStartLogLimit) {
        log.removeFirst();
    }
    log.append(StartedProcess{program, arguments});
}

// Children whose wait timed out and that are left running: their QProcess objects live
// here, since destroying a QProcess kills its child. One that ends is reaped by the next
// start. When the program itself ends, they are let go (not killed): a job that outlasts
// the program still finishes, as a separately started program would.
class Outliving {
public:
    ~Outliving() {
        // Deliberately left running, see above; held by a pointer that is never freed, so
        // that a leak checker sees them as kept, not lost.
        static auto* const letGo = new std::vector<QProcess*>;
        for (auto& process : m_processes) {
            letGo->push_back(process.release());
        }
    }
    void Keep(std::unique_ptr<QProcess> process) {
        Reap();
        m_processes.push_back(std::move(process));
    }
    void Reap() {
        std::erase_if(m_processes, [](const std::unique_ptr<QProcess>& process) {
            return process->state() == QProcess::NotRunning || process->waitForFinished(0);
        });
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

Outliving& OutlivingChildren() {
    static Outliving children;
    return children;
}

// The child's standard error: passed on to ours as it comes, its end kept.
class ErrorTail {
public:
    void Take(const QByteArray& bytes) {
        if (bytes.isEmpty()) {
            return;
        }
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
        std::fflush(stderr);
        m_tail += bytes;
        if (m_tail.size() > kErrorTailBytes) {
            m_tail.remove(0, m_tail.size() - kErrorTailBytes);
        }
    }

    QString LastLine() const {
        const QStringList lines = QString::fromLocal8Bit(m_tail).split(u'\n');
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const QString trimmed = line->trimmed();
            if (!trimmed.isEmpty()) {
                return trimmed;
            }
        }
        return {};
    }

private:
    QByteArray m_tail;
};

// The milliseconds left before the deadline, as QProcess's waits take them (-1: no limit).
int RemainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(
        std::min<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max()));
}

// Waits until the child ends or the deadline passes, taking its standard error as it
// comes. Returns whether it ended.
bool WaitTakingErrors(QProcess& process, const QDeadlineTimer& deadline, ErrorTail& errors) {
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        if (process.waitForReadyRead(RemainingMs(deadline))) {
            errors.Take(process.readAllStandardError());
            continue;
        }
        if (process.state() == QProcess::NotRunning) {
            break;
        }
        // Nothing (more) to read: its standard error is closed, or is not ours to read.
        // Only its end is left to wait for.
        process.waitForFinished(RemainingMs(deadline));
    }
    errors.Take(process.readAllStandardError());
    return process.state() == QProcess::NotRunning || process.waitForFinished(0);
}

// Whether a process of the group is still running (not yet exited: a zombie has let go of
// everything it held). Read from /proc: the members other than our child are not ours to
// wait for.
bool GroupRunning(pid_t group) {
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;  // it has just gone
        }
        // "pid (command) state ppid pgrp ...": the command may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields =
            line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toLongLong() == group) {
            return true;
        }
    }
    return false;
}

// Waits until no process of the group runs any more or the deadline passes.
bool WaitForGroup(pid_t group, const QDeadlineTimer& deadline) {
    while (GroupRunning(group)) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

// Ends a child started in a process group of its own, together with whatever it started
// in turn (the dispatcher's lp, say): SIGTERM to the group, and SIGKILL to what is left of
// it after a grace period. The child is reaped, and the rest of the group has exited,
// before this returns.
void EndChild(QProcess& process, ErrorTail& errors) {
    const auto group = static_cast<pid_t>(process.processId());
    if (group <= 0) {
        process.kill();
        process.waitForFinished(-1);
        return;
    }
    ::kill(-group, SIGTERM);
    const QDeadlineTimer grace(kEndGraceMs);
    const bool childEnded = WaitTakingErrors(process, grace, errors);
    if (!childEnded || !WaitForGroup(group, grace)) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(-1);
        errors.Take(process.readAllStandardError());
        WaitForGroup(group, QDeadlineTimer(kEndGraceMs));
    }
}

}  // namespace

namespace ProcessRunner {

ProcessResult StartAndWait(const QString& program, const QStringList& arguments,
                           std::optional<int> timeoutMs, OnTimeOut onTimeOut) {
    Record(program, arguments);
    OutlivingChildren().Reap();

    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    if (onTimeOut == OnTimeOut::End) {
        process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process->setReadChannel(QProcess::StandardError);
        // A group of its own, so that ending it reaches the programs it started too.
        process->setChildProcessModifier([] { ::setpgid(0, 0); });
    } else {
        process->setProcessChannelMode(QProcess::ForwardedChannels);
    }

    ProcessResult result;
    process->start(QIODevice::ReadOnly);
    if (!process->waitForStarted(-1)) {
        result.startError = process->errorString();
        return result;
    }
    result.started = true;

    ErrorTail errors;
    const QDeadlineTimer deadline = timeoutMs ? QDeadlineTimer(std::max(*timeoutMs, 0))
                                              : QDeadlineTimer(QDeadlineTimer::Forever);
    if (WaitTakingErrors(*process, deadline, errors)) {
        result.finished = true;
        result.crashed = process->exitStatus() != QProcess::NormalExit;
        result.exitCode = result.crashed ? -1 : process->exitCode();
    } else if (onTimeOut == OnTimeOut::End) {
        EndChild(*process, errors);
        result.endedAfterTimeOut = true;
    } else {
        OutlivingChildren().Keep(std::move(process));
    }
    result.lastErrorLine = errors.LastLine();
    return result;
}

QList<StartedProcess> started() {
    return StartLog();
}

void clearStarted() {
    StartLog().clear();
}

}  // namespace ProcessRunner
