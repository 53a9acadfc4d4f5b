#pragma once

// The dispatcher's progress channel, which Tolvane (src/printing/LabelJobRun) and the
// dispatcher Quillon (src/quillon/ProgressWriter) both read here: the environment variable
// that names, in the dispatcher's environment, the file descriptor of a pipe it inherited,
// and on which it writes a line "<pages drawn>/<pages of the job>" now and then. The job's
// command line and exit statuses are the same with or without it.
inline constexpr char kLabelJobProgressVariable[] = "QUILLON_PROGRESS_FD";
