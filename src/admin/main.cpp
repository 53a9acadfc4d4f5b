#include "AdminCommands.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>

int main(int argc, char* argv[]) {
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
