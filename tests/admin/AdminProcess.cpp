/*
 * Helpers that run tolvane-admin as a child process in an isolated home. AdminHome owns a
 * temporary folder and points XDG_DATA_HOME and XDG_CONFIG_HOME into it. Run starts the program
 * through QProcess, writes all of standard input, closes it and waits. TerminalRun instead starts
 * it with forkpty, so the program sees a terminal: ReadUntil collects what it prints, Type sends
 * lines, and Finish drains the output, reaps the child and reads back the terminal's echo setting.
 */
#include "AdminProcess.h"

#include "Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

// The programs are built into one folder, the test binaries beside them; TOLVANE_BIN_DIR
// names it when the test runner sets it.
QString BinFolder() {
    // Without TOLVANE_BIN_DIR the program is looked for beside the running test binary.
    const QString folder = qEnvironmentVariable("TOLVANE_BIN_DIR");
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

QString AdminProgram() {
    return BinFolder() + QStringLiteral("/tolvane-admin");
}

AdminHome::AdminHome() {
    QDir().mkpath(DataFolder());
    QDir().mkpath(ConfigFolder());
}

QString AdminHome::DataFolder() const {
    return m_dir.path() + QStringLiteral("/data");
}
QString AdminHome::ConfigFolder() const {
    return m_dir.path() + QStringLiteral("/config");
}
QString AdminHome::TolvaneFolder() const {
    return DataFolder() + QStringLiteral("/tolvane");
}

QStringList AdminHome::Environment() const {
    // Starts from the test's own environment and changes only the two XDG folders, so the child
    // can find neither the real user's data nor the real user's settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), DataFolder());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigFolder());
    return env.toStringList();
}

AdminHome::Result AdminHome::Run(const QStringList& arguments, const QByteArray& stdinBytes) const {
    QList<QByteArray> raw;
    for (const QString& a : arguments) {
        raw << a.toUtf8();
    }
    return Run(raw, stdinBytes);
}

AdminHome::Result AdminHome::Run(const QList<QByteArray>& arguments,
                                 const QByteArray& stdinBytes) const {
    // QProcess takes text arguments; an argument that is not UTF-8 is handed over through
    // bash's $'\xNN' quoting instead, which passes any byte unchanged.
    QProcess process;
    process.setEnvironment(Environment());
    QStringList args;
    bool allUtf8 = true;
    for (const QByteArray& a : arguments) {
        // A byte array is valid UTF-8 exactly when decoding and encoding again gives the same
        // bytes; invalid bytes become replacement characters and make the round trip differ.
        allUtf8 = allUtf8 && QString::fromUtf8(a).toUtf8() == a;
        args << QString::fromUtf8(a);
    }
    if (allUtf8) {
        process.start(AdminProgram(), args);
    } else {
        // With bash -c, the argument after the command string becomes $0, here the program path.
        // exec replaces the shell, so the exit code and standard input belong to the program.
        QString command = QStringLiteral("exec \"$0\"");
        for (const QByteArray& a : arguments) {
            QString quoted = QStringLiteral(" $'");
            for (unsigned char c : a) {
                // Every byte is written as \xNN, padded to two hex digits: byte 7 becomes \x07, so
                // $'...' hands each byte over unchanged.
                quoted += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
            }
            command += quoted + u'\'';
        }
        process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), command, AdminProgram()});
    }
    process.waitForStarted(-1);
    // Closing the write channel right after the input gives the program end of file, so a prompt
    // for a second line sees no more input instead of waiting.
    process.write(stdinBytes);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    Result r;
    // A crash or kill is reported as -1, a value none of the tests expects.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool CanLogin(const QString& path, const QString& login, const QString& password) {
    const QString connection = QStringLiteral("admin-test-login");
    const bool open =
        Database::OpenConnection(connection, QString::fromLatin1(Database::LocalServer), path,
                                 login, password)
            .IsOpen();
    Database::CloseConnection(connection);
    return open;
}

TerminalRun::TerminalRun(const AdminHome& home, const QStringList& arguments) {
    // Everything the child needs is made before fork: the child only execs.
    std::vector<QByteArray> store{AdminProgram().toUtf8()};
    for (const QString& a : arguments) {
        store.push_back(a.toUtf8());
    }
    const std::size_t argumentCount = store.size();
    for (const QString& e : home.Environment()) {
        store.push_back(e.toUtf8());
    }
    std::vector<char*> argv;
    std::vector<char*> envp;
    // The first argumentCount entries (program path plus arguments, e.g. 4 for three arguments) go
    // to argv, the rest to envp.
    for (std::size_t i = 0; i < store.size(); ++i) {
        (i < argumentCount ? argv : envp).push_back(store[i].data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    // forkpty gives the child a new pseudo-terminal as its terminal and standard streams; m_master
    // is the parent's side of it. On failure pid is negative and Started() reports false.
    const pid_t pid = forkpty(&m_master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execve(argv[0], argv.data(), envp.data());
        // If execve fails the child ends at once with 127, and ReadUntil then finds no prompt.
        _exit(127);
    }
    m_pid = pid;
}

TerminalRun::~TerminalRun() {
    // This covers the case where Finish was not called; Finish resets both fields so nothing is
    // closed or waited for twice.
    if (m_master >= 0) {
        close(m_master);
    }
    if (m_pid > 0) {
        waitpid(m_pid, nullptr, 0);
    }
}

bool TerminalRun::ReadUntil(const QByteArray& text) {
    // The whole screen is searched again after each read, so text split across two reads is still
    // found.
    while (!m_screen.contains(text)) {
        char buffer[256];
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of file or an error other than EINTR, as when the child's side of the terminal is
        // gone, means the text will never come.
        if (n <= 0) {
            return false;
        }
        m_screen.append(buffer, n);
    }
    return true;
}

bool TerminalRun::Type(const QByteArray& text) {
    // The newline ends the line as Enter would.
    const QByteArray line = text + '\n';
    return write(m_master, line.constData(), static_cast<size_t>(line.size())) ==
           static_cast<ssize_t>(line.size());
}

int TerminalRun::Finish(bool& echoOn) {
    // The text never appears, so this reads until the child's side of the terminal closes, keeping
    // all output in m_screen.
    ReadUntil("\x01never");  // to the end of the output
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    struct termios terminal = {};
    // The master is still open, so tcgetattr reads the terminal settings exactly as the program
    // left them.
    echoOn = tcgetattr(m_master, &terminal) == 0 && (terminal.c_lflag & ECHO);
    close(m_master);
    m_master = -1;
    return status;
}
