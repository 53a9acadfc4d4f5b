#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>

#include <memory>

class QTimer;

namespace Ui {
class frmJobProgress;
}

// The progress window of a long job that runs beside the screens (a label job): what it
// does, how far it is (a bar and "1200 Of 6000 Labels Drawn"), the time since it began,
// and Cancel. It is modal to the screen that started the job.
//
// Run() returns once Finish() is called, with the event loop going meanwhile: the screens
// repaint, and nothing typed or clicked at them reaches them (InputBlock), then or
// afterwards. The window shows itself only when the job is still running after
// kShowAfterMs, so a job of a few labels passes without a window flashing by; until then
// the busy pointer (the screen's) stays, and while the window shows, the pointer is the
// arrow, so that Cancel can be pressed. Cancel, Escape and the window's close control ask
// for the job to stop (cancelRequested); the window waits for Finish all the same.
class frmJobProgress : public QDialog {
    Q_OBJECT
public:
    static constexpr int kShowAfterMs = 500;
    static constexpr int kElapsedEveryMs = 100;

    // `unit`: what is counted ("Labels").
    frmJobProgress(QWidget* screen, const QString& what, const QString& unit);
    ~frmJobProgress() override;

    void Run();
    void Finish();
    // done of total (total 0: not known yet).
    void ShowCounts(qint64 done, qint64 total);

    void reject() override;  // Escape and the close control: Cancel

signals:
    void cancelRequested();

private:
    void Appear();
    void ShowElapsed();
    void RequestCancel();

    std::unique_ptr<Ui::frmJobProgress> ui;
    QString m_unit;
    QEventLoop m_loop;
    QElapsedTimer m_elapsed;
    QTimer* m_clock = nullptr;
    bool m_finished = false;
    bool m_cancelRequested = false;
};
