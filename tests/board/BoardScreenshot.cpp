// Takes the picture of the run board for the documentation: logs in through the real login
// screen with the connection settings of the current user (the demo plant after
// `tolvane-admin demo`), lets the board load, and writes it to a PNG file.
//
//   xvfb-run -a board-screenshot <user> <output.png>   (password read from standard input)

#include "CommandLine.h"
#include "MessageBox.h"
#include "Session.h"
#include "frmPrintMain.h"
#include "frmUserLogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: board-screenshot <user> <output.png> < password\n");
        return 2;
    }
    const QString password = QTextStream(stdin).readLine();
    Session::instance().CommandLine = QStringLiteral("-STATION:PACK1");

    frmUserLogin login;
    login.show();
    std::unique_ptr<frmPrintMain> board;
    QObject::connect(&login, &frmUserLogin::LoginSucceeded, &app, [&board, &args] {
        board = std::make_unique<frmPrintMain>();
        board->resize(900, 620);
        board->show();
        QTimer::singleShot(500, board.get(), [&board, &args] {
            const bool saved = board->grab().save(args.at(2), "PNG");
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
    QTimer::singleShot(200, &login, [&login, &args, &password] {
        login.findChild<QLineEdit*>(QStringLiteral("txtUserName"))->setText(args.at(1));
        login.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(password);
        login.findChild<QPushButton*>(QStringLiteral("cmdLogin"))->click();
        if (login.isVisible()) {
            std::fprintf(stderr, "the login was refused\n");
            QCoreApplication::exit(1);
        }
    });
    return QApplication::exec();
}
