#pragma once

#include <QtGlobal>

// The job's progress, for the program that started the dispatcher and shows it: when the
// environment variable QUILLON_PROGRESS_FD (src/core/LabelJobProgress.h) names a file descriptor
// the dispatcher inherited open for writing (the writing end of a pipe whose other end the starter
// reads), a line
// "<drawn>/<pages>" goes to it when the drawing begins, each time the count passes another
// kProgressEveryPages pages, and after the last page. Pages count every copy: they are the
// labels that come out of the printer. The job draws each row as it is read, so its pages
// are known only after the last row: until then it tells 0 for them ("0/0", "50/0", ...,
// "6000/6000").
//
// Progress is information: a line the pipe has no room for is left out (the descriptor is
// made non-blocking), and a descriptor that is not open, or a variable that names none,
// writes nothing. Without the variable the dispatcher runs exactly as before. The
// descriptor is closed on exec, so the programs the dispatcher starts (lp) do not hold it.
class ProgressWriter {
public:
    static constexpr qint64 kProgressEveryPages = 25;

    // The writer of the variable's descriptor; one that writes nothing when it is not set.
    static ProgressWriter FromEnvironment();

    explicit ProgressWriter(int fd);  // -1: writes nothing
    ~ProgressWriter();
    ProgressWriter(ProgressWriter&& other) noexcept;
    ProgressWriter(const ProgressWriter&) = delete;
    ProgressWriter& operator=(const ProgressWriter&) = delete;
    ProgressWriter& operator=(ProgressWriter&&) = delete;

    void PageDrawn(qint64 drawn, qint64 pages);

private:
    void WriteLine(qint64 drawn, qint64 pages);

    int m_fd = -1;
    qint64 m_written = -1;  // the last line written
    qint64 m_writtenPages = -1;
};
