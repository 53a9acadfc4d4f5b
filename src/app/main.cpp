#include "CommandLine.h"
#include "Session.h"
#include "frmPrintMain.h"
#include "frmUserLogin.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <memory>

namespace {

// With TOLVANE_STARTUP_PROBE set, the program ends once the login window has painted for
// the first time, after printing "login window shown" on standard output: the start-up
// benchmark (bench/LoginBench.cpp) times a start by it.
class StartupProbe : public QObject {
public:
    explicit StartupProbe(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the paint this event starts is finished first.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::fputs("login window shown\n", stdout);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace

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
    if (qEnvironmentVariableIsSet("TOLVANE_STARTUP_PROBE"))
        new StartupProbe(&login);  // owned by the window
    login.show();
    return QApplication::exec();
}
