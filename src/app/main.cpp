#include "CommandLine.h"
#include "Session.h"
#include "frmUserLogin.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tolvane"));

    // The argument text, the program's own path excluded.
    Session::instance().CommandLine = JoinArguments(QApplication::arguments().mid(1));

    frmUserLogin login;
    QObject::connect(&login, &frmUserLogin::CloseRequested, &app,
                     [] { QCoreApplication::exit(0); });
    QObject::connect(&login, &frmUserLogin::LoginSucceeded, &app, [] {
        // ---- The run board opens here once the login has completed the Session. ----
    });
    login.show();
    return QApplication::exec();
}
