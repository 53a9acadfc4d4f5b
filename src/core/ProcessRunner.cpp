#include "ProcessRunner.h"

#include <QProcess>

#include <memory>
#include <vector>

namespace {

// Tests read every start since they last cleared the log. A program that runs for weeks
// keeps only the newest starts, so the log never grows without end.
constexpr qsizetype kStartLogLimit = 1000;

QList<StartedProcess>& StartLog() {
    static QList<StartedProcess> log;
    return log;
}

void Record(const QString& program, const QStringList& arguments) {
    QList<StartedProcess>& log = StartLog();
    if (log.size() >= kStartLogLimit) {
        log.removeFirst();
    }
    log.append(StartedProcess{program, arguments});
}

// Children whose wait timed out keep running: their QProcess objects live here, since
// destroying a QProcess kills its child. One that ends is reaped by the next start.
// When the program itself ends, they are let go (not killed): a label job that outlasts
// the program still finishes, as a separately started program would.
class Outliving {
public:
    ~Outliving() {
        for (auto& process : m_processes) {
            (void)process.release();  // deliberately left running, see above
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

}  // namespace

namespace ProcessRunner {

ProcessResult StartAndWait(const QString& program, const QStringList& arguments,
                           std::optional<int> timeoutMs) {
    Record(program, arguments);
    OutlivingChildren().Reap();

    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());

    ProcessResult result;
    process->start(QIODevice::ReadOnly);
    if (!process->waitForStarted(-1)) {
        result.startError = process->errorString();
        return result;
    }
    result.started = true;
    const int waitMs = timeoutMs ? std::max(*timeoutMs, 0) : -1;
    if (process->waitForFinished(waitMs) || process->state() == QProcess::NotRunning) {
        result.finished = true;
        result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        return result;
    }
    OutlivingChildren().Keep(std::move(process));
    return result;
}

QList<StartedProcess> started() {
    return StartLog();
}

void clearStarted() {
    StartLog().clear();
}

}  // namespace ProcessRunner
