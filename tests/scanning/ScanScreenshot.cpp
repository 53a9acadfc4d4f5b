// Takes the picture of the scan screen for the documentation, the way a new user gets
// there: logs in through the real login screen (the connection settings of the current
// user: the demo plant after `tolvane-admin demo`) at station PACK1, presses "&Scan Test"
// on the board, and has scripts/scan.sh (a real child process, a pseudo-terminal as the
// scanner) send the demo's sample barcode. Once the screen answers, it is written to a PNG
// file and the answer printed.
//
//   xvfb-run -a scan-screenshot <user> <output.png> < password

#include "Session.h"
#include "frmPrintMain.h"
#include "frmPrizingLabelTest.h"
#include "frmUserLogin.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: scan-screenshot <user> <output.png> < password\n");
        return 2;
    }
    const QString password = QTextStream(stdin).readLine();
    Session::instance().CommandLine = QStringLiteral("-STATION:PACK1");

    // The scanner: the shipped script, its links in a folder of this run.
    QTemporaryDir links;
    qputenv("TOLVANE_SCANNER_DEVICE", (links.path() + QStringLiteral("/ttyS")).toLocal8Bit());
    QProcess scanner;
    scanner.setProcessChannelMode(QProcess::ForwardedChannels);
    scanner.start(QStringLiteral(TOLVANE_SOURCE_DIR "/scripts/scan.sh"),
                  {QStringLiteral("--folder"), links.path(), QStringLiteral("--sample")});
    if (!scanner.waitForStarted(-1)) {
        std::fprintf(stderr, "scripts/scan.sh did not start\n");
        return 1;
    }
    scanner.closeWriteChannel();  // no scans but the sample

    frmUserLogin login;
    login.show();
    std::unique_ptr<frmPrintMain> board;
    int status = 1;
    QObject::connect(&login, &frmUserLogin::LoginSucceeded, &app, [&] {
        board = std::make_unique<frmPrintMain>();
        board->resize(900, 620);
        board->show();
        // The script has made its links once the first one is there.
        QTimer* ready = new QTimer(board.get());
        QObject::connect(ready, &QTimer::timeout, board.get(), [&, ready] {
            if (!QDir(links.path()).exists(QStringLiteral("ttyS0")))
                return;
            ready->stop();
            // Watches the scan screen while "&Scan Test" holds it open.
            QTimer* answered = new QTimer(board.get());
            QObject::connect(answered, &QTimer::timeout, board.get(), [&, answered] {
                auto* screen = board->findChild<frmPrizingLabelTest*>();
                if (!screen)
                    return;
                const QString result =
                    screen->findChild<QLabel*>(QStringLiteral("lblResults"))->text();
                if (result == QStringLiteral("Ready To Scan!"))
                    return;
                answered->stop();
                std::printf("%s\n", qPrintable(result));
                status = screen->grab().save(args.at(2), "PNG") ? 0 : 1;
                screen->close();
                QTimer::singleShot(0, &app, [] { QCoreApplication::exit(); });
            });
            answered->start(100);
            board->findChild<QPushButton*>(QStringLiteral("cmdScanTest"))->click();
        });
        ready->start(100);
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
    QApplication::exec();
    // The screen closed the port: the script ends by itself.
    scanner.waitForFinished(5000);
    return status;
}
