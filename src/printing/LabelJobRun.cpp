#include "LabelJobRun.h"

#include "LabelJobProgress.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A progress line "<drawn>/<total>"; nothing for any other text.
std::optional<std::pair<qint64, qint64>> ProgressLine(const QByteArray& line) {
    const qsizetype slash = line.indexOf('/');
    if (slash <= 0) {
        return std::nullopt;
    }
    bool drawnOk = false;
    bool totalOk = false;
    const qint64 drawn = line.left(slash).toLongLong(&drawnOk);
    const qint64 total = line.mid(slash + 1).toLongLong(&totalOk);
    if (!drawnOk || !totalOk || drawn < 0 || total < 0) {
        return std::nullopt;
    }
    return std::pair{drawn, total};
}

// What the dispatcher's report line says of a job that printed ("Quillon: 3 labels x 2
// copies, wrote <file>" or "..., printed on <printer> (...)"): the pages, and the PDF file.
void ReadReport(const QString& report, LabelJobResult& result) {
    static const QRegularExpression line(
        QStringLiteral("^Quillon: (\\d+) labels? x (\\d+) cop(?:y|ies), (?:wrote (.+))?"));
    const QRegularExpressionMatch match = line.match(report);
    if (!match.hasMatch()) {
        return;
    }
    result.labels = match.captured(1).toLongLong() * match.captured(2).toLongLong();
    result.pdfFile = match.captured(3);
}

}  // namespace

LabelJobRun::LabelJobRun(LabelJob job, QString dispatcherPath, QObject* parent)
    : QObject(parent), m_job(std::move(job)), m_dispatcherPath(std::move(dispatcherPath)) {}

LabelJobRun::~LabelJobRun() {
    if (m_process && !m_finished) {
        // The caller goes away mid-job: the job goes with it, and nobody is told.
        blockSignals(true);
        EndBy(Ending::Cancelled);
    }
    ClosePipe();
}

void LabelJobRun::Start() {
    const QStringList arguments{BuildLabelJobOptions(m_job)};
    ProcessRunner::RecordStart(m_dispatcherPath, arguments);
    m_result.started = QDateTime::currentDateTime();

    // The progress pipe: the dispatcher alone inherits its writing end (a job without one
    // runs as well, without progress).
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        fds[0] = fds[1] = -1;
    }
    m_progressFd = fds[0];
    const int writeFd = fds[1];

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_dispatcherPath);
    m_process->setArguments(arguments);
    m_process->setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (writeFd >= 0) {
        environment.insert(QString::fromLatin1(kLabelJobProgressVariable),
                           QString::number(writeFd));
    }
    m_process->setProcessEnvironment(environment);
    m_process->setChildProcessModifier([writeFd] {
        ProcessRunner::InOwnProcessGroup();
        if (writeFd >= 0) {
            ::fcntl(writeFd, F_SETFD, 0);  // kept across exec, in the child only
        }
    });
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this,
            [this] { m_output.Take(m_process->readAllStandardOutput()); });
    connect(m_process.get(), &QProcess::readyReadStandardError, this,
            [this] { m_errors.Take(m_process->readAllStandardError()); });
    // While a job is being ended, EndBy finishes it once its whole group has gone.
    connect(m_process.get(), &QProcess::finished, this, [this] {
        if (!m_ending)
            Finish();
    });

    m_process->start(QIODevice::ReadOnly);
    const bool started = m_process->waitForStarted(-1);
    if (writeFd >= 0) {
        ::close(writeFd);
    }
    if (!started) {
        ProcessResult process;
        process.startError = m_process->errorString();
        m_result = LabelJobOutcome(process, m_dispatcherPath, m_job.TimeoutMs);
        m_result.started = m_result.ended = QDateTime::currentDateTime();
        m_finished = true;
        ClosePipe();
        emit finished();
        return;
    }
    if (m_progressFd >= 0) {
        m_progressNotifier = new QSocketNotifier(m_progressFd, QSocketNotifier::Read, this);
        connect(m_progressNotifier, &QSocketNotifier::activated, this, &LabelJobRun::ReadProgress);
    }
    if (m_job.TimeoutMs) {
        m_timeout = new QTimer(this);
        m_timeout->setSingleShot(true);
        connect(m_timeout, &QTimer::timeout, this, [this] { EndBy(Ending::TimedOut); });
        m_timeout->start(std::max(*m_job.TimeoutMs, 0));
    }
}

void LabelJobRun::Cancel() {
    EndBy(Ending::Cancelled);
}

void LabelJobRun::EndBy(Ending ending) {
    if (!m_process || m_finished || m_ending) {
        return;
    }
    m_ending = ending;
    ProcessRunner::EndGroup(*m_process, m_errors);
    Finish();
}

void LabelJobRun::ReadProgress() {
    if (m_progressFd < 0) {
        return;
    }
    char chunk[512];
    for (;;) {
        const ssize_t n = ::read(m_progressFd, chunk, sizeof chunk);
        if (n > 0) {
            m_progressBuffer.append(chunk, n);
            continue;
        }
        if (n == 0 && m_progressNotifier) {
            m_progressNotifier->setEnabled(false);  // every writer has gone
        }
        break;
    }
    // Every complete line is told, in order, however many one read brought: a listener
    // sees each count the dispatcher wrote (a few hundred at most for the largest job).
    for (qsizetype end = m_progressBuffer.indexOf('\n'); end >= 0;
         end = m_progressBuffer.indexOf('\n')) {
        const auto counts = ProgressLine(m_progressBuffer.left(end).trimmed());
        m_progressBuffer.remove(0, end + 1);
        if (counts) {
            emit progressed(counts->first, counts->second);
        }
    }
}

void LabelJobRun::Finish() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (m_timeout) {
        m_timeout->stop();
    }
    m_output.Take(m_process->readAllStandardOutput());
    m_errors.Take(m_process->readAllStandardError());
    ReadProgress();
    ClosePipe();

    ProcessResult process;
    process.started = true;
    process.crashed = m_process->exitStatus() != QProcess::NormalExit;
    process.exitCode = process.crashed ? -1 : m_process->exitCode();
    process.lastErrorLine = m_errors.LastLine();
    // A dispatcher that ended by itself, before the signal that would have ended it came,
    // did what it says, whatever was meant to stop it.
    const Ending ending = process.crashed ? m_ending.value_or(Ending::ByItself) : Ending::ByItself;
    process.finished = ending != Ending::TimedOut;
    process.endedAfterTimeOut = ending == Ending::TimedOut;

    const QDateTime started = m_result.started;
    if (ending == Ending::Cancelled) {
        m_result = {false, QStringLiteral("the print was cancelled")};
        m_result.cancelled = true;
    } else {
        m_result = LabelJobOutcome(process, m_dispatcherPath, m_job.TimeoutMs);
        if (m_result.printed) {
            ReadReport(m_output.LastLine(), m_result);
        }
    }
    m_result.started = started;
    m_result.ended = QDateTime::currentDateTime();
    emit finished();
}

void LabelJobRun::ClosePipe() {
    if (m_progressNotifier) {
        m_progressNotifier->setEnabled(false);
        delete m_progressNotifier;
        m_progressNotifier = nullptr;
    }
    if (m_progressFd >= 0) {
        ::close(m_progressFd);
        m_progressFd = -1;
    }
}
