/*
 * Formats each entry as one UTF-8 line and appends it to the log file, or writes it to standard
 * error when appending fails. Write builds the line and takes a process-wide mutex. AppendToFile
 * then makes the folder owner-only, rotates a large file, opens the file for appending with mode
 * 0600, and writes. The file is reopened for every line, so a rotation done by another process is
 * followed from the next entry on.
 */
#include "Log.h"

#include "OwnerOnly.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {

// 4 × 1024 × 1024 = 4194304 bytes; the size is checked before each write, so the file can pass
// this by one line.
constexpr qint64 kRotateAtBytes = 4 * 1024 * 1024;

// The mutex orders threads within one process only; lines from other processes rely on the append
// mode of the open.
std::mutex& WriteMutex() {
    static std::mutex mutex;
    return mutex;
}

QString ProgramName() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("tolvane") : name;
}

QByteArray Line(const QString& source, const QString& text) {
    QString flat = text;
    // "\r\n" is replaced first so that it becomes one escape, not two: "a\r\nb" becomes "a\nb"
    // with a literal backslash.
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    flat.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    flat.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    const QString line =
        QStringLiteral("%1 %2[%3] %4: %5\n")
            .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), ProgramName())
            .arg(QCoreApplication::applicationPid())
            .arg(source, flat);
    return line.toUtf8();
}

// One write() of the whole line on a file opened for appending: lines of several
// processes never interleave.
bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A partial write resumes where it stopped, and EINTR retries; a zero or failed write ends
        // with false.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

void RotateIfLarge(const QString& path) {
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    // A missing file fails stat and is left alone; the rename replaces any earlier ".1".
    if (::stat(name.constData(), &info) == 0 && info.st_size >= kRotateAtBytes) {
        ::rename(name.constData(), QFile::encodeName(path + QStringLiteral(".1")).constData());
    }
}

bool AppendToFile(const QByteArray& bytes) {
    const QString path = Log::FilePath();
    if (!MakeOwnerOnlyFolder(QFileInfo(path).absolutePath())) {
        return false;
    }
    RotateIfLarge(path);
    // O_CLOEXEC keeps the descriptor out of child processes; mode 0600 applies only when the file
    // is created.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, bytes);
    ::close(fd);
    return written;
}

}  // namespace

namespace Log {

QString FilePath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rules ignore a relative path.
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        state = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/tolvane/tolvane.log");
}

void Write(const QString& source, const QString& text) noexcept {
    try {
        const QByteArray bytes = Line(source, text);
        // The lock covers the standard-error fallback too, so lines from threads of one process do
        // not mix there.
        const std::lock_guard lock(WriteMutex());
        if (!AppendToFile(bytes)) {
            WriteAll(STDERR_FILENO, bytes);
        }
    } catch (...) {
        // Logging is never the reason an action fails.
    }
}

}  // namespace Log
