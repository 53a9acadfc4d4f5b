#include "AdminCommands.h"
#include "Log.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>

namespace {

// Qt's own diagnostics (its database drivers' words, such as "Unable to free statement:
// ERROR: current transaction is aborted") go to the log: a command's output is its own
// lines only, and a refusal says why in the command's words.
void LogMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    Log::Write(QStringLiteral("Qt"), message);
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(LogMessages);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvane-admin"));
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QByteArray(argv[i]);
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    AdminCommands::Io io{STDIN_FILENO, STDERR_FILENO, out, err};
    return AdminCommands::Run(arguments, io);
}
