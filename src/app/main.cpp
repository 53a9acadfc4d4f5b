#include "CommandLine.h"
#include "Session.h"
#include "frmPrintMain.h"
#include "frmUserLogin.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tolvane"));

    // The argument text, the program's own path excluded.
    Session::instance().CommandLine = JoinArguments(QApplication::arguments().mid(1));

    frmUserLogin login;
    QObject::connect(&login, &frmUserLogin::CloseRequested, &app,
                     [] { QCoreApplication::exit(0); });
    // The run board is the main window from the login on; closing it ends the program.
    std::unique_ptr<frmPrintMain> board;
    QObject::connect(&login, &frmUserLogin::LoginSucceeded, &app, [&board] {
        board = std::make_unique<frmPrintMain>();
        QObject::connect(board.get(), &frmPrintMain::BoardClosed, qApp,
                         [] { QCoreApplication::exit(0); });
        board->show();
    });
    login.show();
    return QApplication::exec();
}
