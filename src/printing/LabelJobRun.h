#pragma once

#include "LabelJob.h"
#include "ProcessRunner.h"
#include "RunLabelJob.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QProcess;
class QSocketNotifier;
class QTimer;

// What a label job prints, as the operator follows it in the progress window.
struct LabelJobSubject {
    QString what;       // "Cases 5021 To 8020", "The Stem Grade Labels", ...
    qint64 labels = 0;  // the labels expected (every copy counted); 0: not known beforehand
};

// One label job run beside the thread that starts it, which goes on with its event loop
// meanwhile: the dispatcher started with the job's option text (as RunLabelJob starts it:
// no shell, in a process group of its own), its progress read from a pipe of its own as
// it comes (QUILLON_PROGRESS_FD, src/quillon/ProgressWriter.h), its report line read from
// its standard output (the PDF file a job for the PDF folder wrote), and its end reported
// once, through finished(). At the job's time-out, and on Cancel, the dispatcher is ended
// with its process group (ProcessRunner::EndGroup): nothing it started prints afterwards.
// A job whose dispatcher had printed before Cancel reached it stays printed.
//
// Widget-free: the screens show it in a progress window (RunLabelJobWithProgress).
class LabelJobRun : public QObject {
    Q_OBJECT
public:
    explicit LabelJobRun(LabelJob job, QString dispatcherPath = DispatcherPath(),
                         QObject* parent = nullptr);
    ~LabelJobRun() override;

    // Starts the dispatcher. finished() follows (also when it cannot be started: then
    // before Start returns).
    void Start();
    // Ends a running job: its result is "cancelled" unless it had printed already. Returns
    // once the dispatcher and what it started have gone, finished() emitted.
    void Cancel();

    bool IsFinished() const { return m_finished; }
    // What became of the job; valid once finished.
    const LabelJobResult& Result() const { return m_result; }

signals:
    // The dispatcher's count: pages drawn of the job's pages (0 while not yet known).
    void progressed(qint64 drawn, qint64 total);
    void finished();

private:
    enum class Ending { ByItself, TimedOut, Cancelled };

    void ReadProgress();
    void EndBy(Ending ending);
    void Finish();
    void ClosePipe();

    LabelJob m_job;
    QString m_dispatcherPath;
    std::unique_ptr<QProcess> m_process;
    QTimer* m_timeout = nullptr;
    int m_progressFd = -1;
    QSocketNotifier* m_progressNotifier = nullptr;
    QByteArray m_progressBuffer;
    OutputTail m_output{stdout};
    OutputTail m_errors{stderr};
    std::optional<Ending> m_ending;  // set once the job is being ended
    bool m_finished = false;
    LabelJobResult m_result;
};
