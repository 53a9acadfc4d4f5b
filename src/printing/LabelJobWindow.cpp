/*
 * Runs one LabelJobRun under a progress window and returns the run's result once the window's Run
 * has returned.
 */
#include "LabelJobWindow.h"

#include "FormServices.h"
#include "frmJobProgress.h"

#include <QWidget>

LabelJobResult RunLabelJobWithProgress(const LabelJob& job, const LabelJobSubject& subject,
                                       QWidget* screen, const QString& dispatcherPath) {
    LabelJobRun run(job, dispatcherPath);
    frmJobProgress window(screen, subject.what + QStringLiteral(" On ") + job.PrinterName,
                          QStringLiteral("Labels"));
    // Until the dispatcher reports, the total shown is the subject's expected count.
    window.ShowCounts(0, subject.labels);
    QObject::connect(&run, &LabelJobRun::progressed, &window,
                     [&window, &subject](qint64 drawn, qint64 total) {
                         // A total of 0 from the dispatcher (not yet known) falls back to the
                         // subject's count.
                         window.ShowCounts(drawn, total > 0 ? total : subject.labels);
                     });
    QObject::connect(&run, &LabelJobRun::finished, &window, &frmJobProgress::Finish);
    QObject::connect(&window, &frmJobProgress::cancelRequested, &run, &LabelJobRun::Cancel);
    // Every connection is made before Start, since finished() can come from inside Start when the
    // dispatcher cannot be started.
    run.Start();
    window.Run();
    if (screen)
        BringWindowToFront(screen->window());
    return run.Result();
}
