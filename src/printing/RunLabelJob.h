#pragma once

#include "LabelJob.h"
#include "ProcessRunner.h"

#include <QDateTime>
#include <QString>

#include <cstddef>

// What became of a label job. A job has printed only when the dispatcher started, ended
// by itself within the job's time-out and said so with exit status 0; anything else is a
// job that did not print, with one line for the operator saying why: the dispatcher's own
// line ("Quillon: <what went wrong>"), that the label program could not be started, that
// it did not finish in time (and was stopped), or that the operator cancelled it.
struct LabelJobResult {
    bool printed = false;
    QString reason;          // empty when printed
    bool cancelled = false;  // ended by the operator's Cancel
    // Where the labels went, when the dispatcher said it (a job run by LabelJobRun): the PDF
    // file it wrote; empty for a printer.
    QString pdfFile{};
    qint64 labels = 0;    // the labels (pages, every copy counted) the dispatcher drew; 0: not told
    QDateTime started{};  // when the dispatcher was started, and when it had ended
    QDateTime ended{};
};

// The result of a dispatcher run that ended as `process` tells (time-out and start failure
// included), in the words above.
LabelJobResult LabelJobOutcome(const ProcessResult& process, const QString& dispatcherPath,
                               const std::optional<int>& timeoutMs);

// Runs one label job: the dispatcher started with the job's option text and waited for (the
// job's window mode and time-out; a dispatcher still running when the time-out passes is
// ended, so a job reported as not printed never prints later). It blocks the thread it
// runs on until then, and touches no widget. A station nobody sits at runs its jobs so;
// the screens run theirs beside the screen (LabelJobRun, with its progress window).
LabelJobResult RunLabelJob(const LabelJob& job, const QString& dispatcherPath = DispatcherPath());
// A null pointer would otherwise become an empty dispatcher path (QString from const char*).
LabelJobResult RunLabelJob(const LabelJob& job, std::nullptr_t) = delete;
