#pragma once

#include <cstdint>

class QWidget;
struct LabelJob;

// Runs one label job: busy pointer on, the dispatcher started with the job's option text
// and waited for (the job's window mode and time-out), pending events processed, the
// calling screen brought back to the front, busy pointer off. The dispatcher's result is
// returned for the record but the screens do not look at it: a job that could not start
// or printed nothing ends the same way as one that printed.
std::int32_t RunLabelJob(const LabelJob& job, QWidget* caller);
