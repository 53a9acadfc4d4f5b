/*
 * Drives a pseudo-terminal from the test side so that the program's own serial port code can open
 * its device as an ordinary COM port. The constructor opens the master end, opens and keeps the
 * slave end, and places a link to the device in a temporary folder. UseAsScanner then stores that
 * folder's pattern as the scanner setting. WatchPort must be called before Send or Scan: they
 * write to the master and process events until the port's own byte count reaches the target.
 * WaitUntil is the polling loop they share.
 */
#include "PseudoScanner.h"

#include "LoginSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>

#include <stdexcept>
#include <utility>

PseudoScanner::PseudoScanner(int portNumber) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    // A write never blocks the test: while the terminal is full, the port gets to read.
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    const char* name = ::ptsname(m_master);
    // The slave end stays open for the object's life, so the terminal persists between the port's
    // openings and closings; Settings and OpenedAsPort read the port's line settings through it.
    m_slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
    if (m_slave < 0)
        throw std::runtime_error("the pseudo-terminal's device does not open");
    // Port n maps to ttyS<n-1>: COM1 gives <folder>/ttyS0, which matches Pattern() plus the port's
    // zero-based index.
    m_link = m_folder.path() + QStringLiteral("/ttyS") + QString::number(portNumber - 1);
    if (::symlink(name, QFile::encodeName(m_link).constData()) != 0)
        throw std::runtime_error("no link to the pseudo-terminal");
}

PseudoScanner::~PseudoScanner() {
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

QString PseudoScanner::Pattern() const {
    return m_folder.path() + QStringLiteral("/ttyS");
}

QString PseudoScanner::Device() const {
    return m_link;
}

void PseudoScanner::UseAsScanner() const {
    SaveSettingText(QStringLiteral("ScannerDevice"), Pattern());
}

void PseudoScanner::Write(const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + written,
                                  static_cast<size_t>(bytes.size() - written));
        // EAGAIN only means the non-blocking master is full; the loop keeps what was written and
        // retries after processing events.
        if (n < 0 && errno != EAGAIN)
            throw std::runtime_error("the pseudo-terminal takes no more");
        if (n > 0)
            written += n;
        if (written < bytes.size())  // the terminal is full: let the port read
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void PseudoScanner::Send(const QByteArray& bytes, qint64 portBytes) {
    if (!m_portRead)
        throw std::logic_error("PseudoScanner::Send: WatchPort first");
    // The target is absolute: with 40 bytes read so far and a 10-byte scan, Send waits until the
    // count reaches 50. A given portBytes replaces the 10 when the port reads a different number
    // of bytes.
    const qint64 target = m_portRead() + (portBytes < 0 ? bytes.size() : portBytes);
    Write(bytes);
    // The terminal hands written bytes on asynchronously: only the port's own count says
    // when they have arrived.
    if (!WaitUntil([&] { return m_portRead() >= target; }))
        throw std::runtime_error("the port did not read what the scanner sent");
}

void PseudoScanner::Scan(const QString& text) {
    Send(text.toUtf8() + "\r\n");
}

bool PseudoScanner::OpenedAsPort() const {
    termios tio{};
    // Raw mode clears ICANON. A failed tcgetattr or a closed slave both count as not opened.
    return m_slave >= 0 && ::tcgetattr(m_slave, &tio) == 0 && (tio.c_lflag & ICANON) == 0;
}

termios PseudoScanner::Settings() const {
    termios tio{};
    if (m_slave >= 0)
        ::tcgetattr(m_slave, &tio);
    return tio;
}

void PseudoScanner::Unplug() {
    ::close(m_master);
    m_master = -1;
}

bool WaitUntil(const std::function<bool()>& condition, int limitMs) {
    const QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::usleep(200);
    }
    return true;
}
