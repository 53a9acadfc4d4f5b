#include "CommandLine.h"
#include "Session.h"
#include "frmPrintMain.h"
#include "frmUserLogin.h"

#include <QApplication>
#include <QIcon>

#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The name only: a display name would be appended to every window title ("User Login
    // — Tolvane"), and the screens' captions are meant to stand as they are.
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    // The window icon: the case with its label (packaging/icons, built in as a resource).
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/tolvane.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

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
