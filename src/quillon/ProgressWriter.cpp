/*
 * Reports job progress as "<drawn>/<pages>" lines on a descriptor named in the environment.
 * FromEnvironment reads the variable; the constructor keeps the descriptor only if it is open,
 * writable and can be made close-on-exec and non-blocking. PageDrawn decides whether a line is
 * due, remembers the last line sent, and calls WriteLine. Moving a writer hands over the
 * descriptor, so exactly one object closes it.
 */
#include "ProgressWriter.h"

#include "LabelJobProgress.h"

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

ProgressWriter ProgressWriter::FromEnvironment() {
    bool isNumber = false;
    const int fd = qEnvironmentVariableIntValue(kLabelJobProgressVariable, &isNumber);
    // Descriptors 0 to 2 are never used, so progress cannot mix with standard input, output or
    // errors. A value that is not a number gives -1.
    return ProgressWriter(isNumber && fd > 2 ? fd : -1);
}

ProgressWriter::ProgressWriter(int fd) {
    // Setting FD_CLOEXEC fails on a descriptor that is not open, so one call both tests the
    // descriptor and marks it.
    if (fd < 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        return;  // not an open descriptor
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // A read-only descriptor is rejected. O_NONBLOCK makes a full pipe drop a line instead of
    // stalling the job.
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY ||
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return;
    }
    m_fd = fd;
}

// The moved-from writer is left with -1, so its destructor does not close the descriptor.
ProgressWriter::ProgressWriter(ProgressWriter&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_written(other.m_written),
      m_writtenPages(other.m_writtenPages) {}

ProgressWriter::~ProgressWriter() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// With 25 pages per step: the first call always writes (m_written is -1); 24 writes nothing; 25
// writes; and with 2 copies, moving from 24 to 26 writes, because the quotient rises. The final
// (60,60) is written unless exactly that line was already sent.
void ProgressWriter::PageDrawn(qint64 drawn, qint64 pages) {
    const bool passed =
        m_written < 0 || drawn / kProgressEveryPages > m_written / kProgressEveryPages;
    const bool last = pages > 0 && drawn == pages;
    const bool told = drawn == m_written && pages == m_writtenPages;
    if (m_fd >= 0 && (passed || last) && !told) {
        WriteLine(drawn, pages);
        m_written = drawn;
        m_writtenPages = pages;
    }
}

void ProgressWriter::WriteLine(qint64 drawn, qint64 pages) {
    // One write of a few bytes: a pipe takes it whole, or (when full) not at all, and then
    // the next line tells more.
    const QByteArray line = QByteArray::number(drawn) + '/' + QByteArray::number(pages) + '\n';
    [[maybe_unused]] const ssize_t written =
        ::write(m_fd, line.constData(), static_cast<size_t>(line.size()));
}
