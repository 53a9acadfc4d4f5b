// The command line of tolvane-admin over any arguments (the input split at NUL bytes,
// as a program's arguments are). The run is kept to reading the command line: passwords
// come from an empty pipe (so every command that asks one stops there), database names
// stay inside a private data folder that holds no database (absolute names are left out), and the
// commands that would build a database without asking (--demo, demo) or reach a server without a
// password
// (--no-password) are left out. Any answer but a usage error or a failure with a message
// is a finding: a crash, or an exception that escapes Run.
#include "FuzzSupport.h"

#include "AdminCommands.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <unistd.h>
#include <cstdlib>

namespace {

int g_input = -1;

bool Sandboxed(const QList<QByteArray>& arguments) {
    for (const QByteArray& argument : arguments) {
        if (argument.startsWith('/') || argument.contains("..") || argument.contains("demo") ||
            argument.startsWith("--no-password")) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir home;  // removed when the run ends
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toUtf8());
    int fds[2];
    if (pipe(fds) != 0) {
        std::abort();
    }
    ::close(fds[1]);
    g_input = fds[0];
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QList<QByteArray> arguments = Fuzz::Bytes(data, size).split('\0');
    if (!Sandboxed(arguments)) {
        return 0;
    }
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    AdminCommands::Io io{g_input, -1, outStream, errStream};
    const int status = AdminCommands::Run(arguments, io);
    Fuzz::Check(status == AdminCommands::Success || status == AdminCommands::Failed ||
                    status == AdminCommands::UsageError,
                "an exit status of the admin command", err);
    Fuzz::Check(status == AdminCommands::Success || !err.isEmpty(),
                "a command that did not succeed says why", out);
    return 0;
}
