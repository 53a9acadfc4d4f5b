#pragma once

#include "LabelJobRun.h"

class QWidget;

// Runs a label job beside the screen with its progress window (frmJobProgress, "Printing
// Labels"): the subject and the printer, the labels drawn of the job's labels (the
// dispatcher's count, else the subject's), the time, and Cancel, which ends the job
// (LabelJobRun::Cancel). Returns once the job has ended, with the screen back in front.
// No input reaches the screens meanwhile, then or afterwards. The progress window shows
// only when the job runs longer than half a second.
LabelJobResult RunLabelJobWithProgress(const LabelJob& job, const LabelJobSubject& subject,
                                       QWidget* screen,
                                       const QString& dispatcherPath = DispatcherPath());
