#pragma once

#include "LabelJob.h"

#include <QString>

#include <cstddef>

// What became of a label job. A job has printed only when the dispatcher started, ended
// by itself within the job's time-out and said so with exit status 0; anything else is a
// job that did not print, with one line for the operator saying why: the dispatcher's own
// line ("Quillon: <what went wrong>"), that the label program could not be started, or
// that it did not finish in time (and was stopped).
struct LabelJobResult {
    bool printed = false;
    QString reason;  // empty when printed
};

// Runs one label job: the dispatcher started with the job's option text and waited for (the
// job's window mode and time-out; a dispatcher still running when the time-out passes is
// ended, so a job reported as not printed never prints later). It blocks the thread it
// runs on until then, and touches no widget: the screen that runs a job turns the busy
// pointer on around the call, comes back to the front afterwards and tells the operator
// what did not print.
LabelJobResult RunLabelJob(const LabelJob& job, const QString& dispatcherPath = DispatcherPath());
// A null pointer would otherwise become an empty dispatcher path (QString from const char*).
LabelJobResult RunLabelJob(const LabelJob& job, std::nullptr_t) = delete;
