/*
 * Reads a password either as the first line of non-terminal input or typed at a terminal with echo
 * off. Read picks the path with isatty. On a terminal, an EchoOff guard turns echo off and
 * installs signal handlers that restore the terminal if the program is interrupted. ReadOne reads
 * each line with ReadLine and applies Check. The bytes read live in SecretBytes, which zeroes them
 * with libsodium when it goes out of scope.
 */
#include "PasswordInput.h"

#include <QStringDecoder>

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>

namespace PasswordInput {
namespace {

// The terminal settings to put back if the program is interrupted while echo is off.
struct termios g_savedTerminal;
// -1 means there is no terminal to restore. The signal handler reads it, hence volatile
// sig_atomic_t; it is set only after g_savedTerminal is filled.
volatile sig_atomic_t g_savedFd = -1;

// _exit ends the process at once, without destructors or atexit handlers. The status 128 plus the
// signal number gives, for example, 130 for SIGINT.
extern "C" void RestoreTerminalAndExit(int signal) {
    if (g_savedFd >= 0) {
        tcsetattr(g_savedFd, TCSAFLUSH, &g_savedTerminal);
    }
    _exit(128 + signal);
}

// Turns echo off on a terminal for its lifetime; restores it on every way out.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd) {
        // If the settings cannot be read (not a terminal, for instance), nothing is changed and
        // the destructor restores nothing.
        if (tcgetattr(fd, &m_saved) != 0) {
            return;
        }
        // The globals are filled before the handlers are installed, so a signal arriving right
        // after finds complete settings.
        g_savedTerminal = m_saved;
        g_savedFd = fd;
        struct sigaction action = {};
        action.sa_handler = RestoreTerminalAndExit;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            // The previous handlers are kept in m_previous, index for index with kSignals, and are
            // put back by the destructor.
            sigaction(kSignals[i], &action, &m_previous[i]);
        }
        m_handlersSet = true;
        struct termios quiet = m_saved;
        // With ECHO cleared the typed characters are hidden. ECHONL still echoes the newline, so
        // later output starts on a fresh line.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        // TCSAFLUSH also discards input typed before the change.
        m_active = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (m_active) {
            tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        }
        // Cleared before the old handlers come back, so a signal from here on no longer touches
        // the terminal.
        g_savedFd = -1;
        if (m_handlersSet) {
            for (std::size_t i = 0; i < std::size(kSignals); ++i) {
                sigaction(kSignals[i], &m_previous[i], nullptr);
            }
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

    int m_fd;
    struct termios m_saved = {};
    struct sigaction m_previous[std::size(kSignals)] = {};
    bool m_handlersSet = false;
    bool m_active = false;
};

// Loops until every byte is written, retrying after EINTR and after partial writes; on any other
// failure it stops quietly.
void WriteText(int fd, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0 && errno != EINTR) {
            return;
        }
        done += n > 0 ? n : 0;
    }
}

enum class LineStatus { Line, EndOfInput, TooLong, ReadError };

// One line without its terminator (LF or CR LF), read byte by byte so that nothing after
// the line is consumed.
LineStatus ReadLine(int fd, QByteArray& line) {
    line.clear();
    bool any = false;
    for (;;) {
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return LineStatus::ReadError;
        }
        if (n == 0) {
            return any ? LineStatus::Line : LineStatus::EndOfInput;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        // Appending stops once the line holds MaxBytes + 1 bytes, enough to report TooLong. The
        // rest of the line is still read to its newline, so it is not taken as the next line. A
        // line of exactly MaxBytes plus CR LF fits once the CR is chopped.
        if (line.size() > MaxBytes) {
            continue;  // keep reading to the end of the line, then refuse it
        }
        line.append(c);
    }
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return line.size() > MaxBytes ? LineStatus::TooLong : LineStatus::Line;
}

QString TooLong() {
    return QStringLiteral("The password is longer than %1 bytes.").arg(MaxBytes);
}

// Reads and checks one password line.
QString ReadOne(int inputFd, SecretBytes& secret) {
    // The line is read straight into the secret's buffer, so the raw bytes are wiped along with
    // it.
    switch (ReadLine(inputFd, secret.bytes())) {
        case LineStatus::EndOfInput:
            throw AdminError(QStringLiteral("No password was given on standard input."));
        case LineStatus::TooLong:
            throw AdminError(TooLong());
        case LineStatus::ReadError:
            throw AdminError(QStringLiteral("The password could not be read."));
        case LineStatus::Line:
            break;
    }
    Check(secret.bytes());
    return QString::fromUtf8(secret.bytes());
}

}  // namespace

// sodium_memzero zeroes the buffer in a way the compiler does not optimise away, unlike a plain
// memset before release.
void SecretBytes::Wipe() {
    if (!m_bytes.isEmpty()) {
        sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size()));
    }
    m_bytes.clear();
}

void Check(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        throw AdminError(QStringLiteral("The password must not be empty."));
    }
    if (bytes.size() > MaxBytes) {
        throw AdminError(TooLong());
    }
    // A stateless decoder with hasError reports any invalid sequence, including one cut off at the
    // end of the bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        throw AdminError(QStringLiteral("The password is not valid UTF-8 text."));
    }
    for (QChar c : text) {
        // Other_Control covers the C0 and C1 control codes, so a tab is refused too.
        if (c.category() == QChar::Other_Control) {
            throw AdminError(QStringLiteral("The password must not contain control characters."));
        }
    }
    // text cannot be empty here: the bytes were non-empty and decoded without error, so front and
    // back are valid.
    if (text.front().isSpace() || text.back().isSpace()) {
        throw AdminError(QStringLiteral(
            "The password must not begin or end with a blank: the login screen drops them."));
    }
}

QString Read(int inputFd, int promptFd, const QString& prompt, bool confirm) {
    // For non-terminal input there is no prompt, no echo change and no second entry; only the
    // first line is read.
    if (!isatty(inputFd)) {
        SecretBytes secret;
        return ReadOne(inputFd, secret);
    }
    // Lives until Read returns or throws, so the terminal is restored on both paths.
    EchoOff echoOff(inputFd);
    SecretBytes first;
    WriteText(promptFd, prompt);
    const QString password = ReadOne(inputFd, first);
    if (!confirm) {
        return password;
    }
    SecretBytes second;
    WriteText(promptFd, QStringLiteral("Type it again: "));
    // Both entries have passed Check and are compared as decoded text.
    if (ReadOne(inputFd, second) != password) {
        throw AdminError(QStringLiteral("The two passwords differ; nothing was changed."));
    }
    return password;
}

}  // namespace PasswordInput
