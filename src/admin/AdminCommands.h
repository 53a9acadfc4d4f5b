#pragma once

#include <QByteArray>
#include <QList>
#include <QTextStream>

// The command line of tolvane-admin (docs/admin.md):
//   tolvane-admin create [--demo] FILE
//   tolvane-admin add-login FILE LOGIN
//   tolvane-admin set-password FILE LOGIN
//   tolvane-admin add-user FILE USER [--administrator] [--inactive]
//   tolvane-admin grant FILE USER RIGHT
//   tolvane-admin demo
//   tolvane-admin help
// FILE is an embedded database: an absolute path, or a name in the program's data folder.
namespace AdminCommands {

// Exit codes.
constexpr int Success = 0;
constexpr int Failed = 1;      // the command could not be carried out; nothing was changed
constexpr int UsageError = 2;  // the command line is wrong; nothing was done

struct Io {
    int inputFd;   // passwords are read here
    int promptFd;  // password prompts go here (only when inputFd is a terminal)
    QTextStream& out;
    QTextStream& err;
};

// The arguments after the program name, as the raw bytes the program was given.
int Run(const QList<QByteArray>& arguments, Io& io);

}  // namespace AdminCommands
