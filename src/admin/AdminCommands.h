#pragma once

#include <QByteArray>
#include <QList>
#include <QTextStream>

// The command line of tolvane-admin (docs/admin.md):
//   tolvane-admin create [--demo] TARGET
//   tolvane-admin add-login TARGET [--labels] LOGIN
//   tolvane-admin set-password TARGET LOGIN
//   tolvane-admin add-user TARGET USER [--administrator] [--inactive]
//   tolvane-admin grant TARGET USER RIGHT
//   tolvane-admin revoke TARGET USER RIGHT
//   tolvane-admin add-station TARGET CODE [--port COMn|NONE] [--settings 9600,N,8,1]
//                 [--description TEXT] [--deleted]
//   tolvane-admin delete-station TARGET CODE
//   tolvane-admin history TARGET [--grade CODE] [--case N] [--since DATE]
//   tolvane-admin import TARGET [--check] [--kind KIND] FILE...
//   tolvane-admin export TARGET FOLDER [KIND...]
//   tolvane-admin demo
//   tolvane-admin help
// TARGET is FILE, an embedded database (an absolute path, or a name in the program's data
// folder), or a database on a PostgreSQL server:
//   --server HOST[:PORT] --database NAME --admin ROLE [--no-password]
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
