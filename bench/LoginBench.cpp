// Logging in on the embedded demo plant, as the operator feels it, at the real hashing cost
// (the benchmark's build has no tests: every login hash has the interactive cost).
//
//   StartToLoginWindow     the real tolvane program started (on the benchmark's platform:
//                          offscreen without a display; on the demo's settings) until its
//                          login window has painted for the first time
//                          (TOLVANE_STARTUP_PROBE: the program says so on standard output
//                          and ends): process start, libraries, settings, the login screen.
//   EnterToBoard/<login>   in the process: Login pressed on the login screen
//                          until the run board has painted, as the program wires them: the
//                          login procedure (connection, user, station, session), then the
//                          board made, shown and painted. Each login is made once untimed
//                          first (the demo's first login stores the user's password hash).
//                          Counter hash_computations: Argon2id computations per login
//                          (PasswordHash::Computations).
// Both report median_ms and p90_ms. Targets: start to login window under 200 ms, Enter to
// board under 300 ms with one Argon2id computation per login. Run by scripts/login-bench.sh.
#include "BenchPlant.h"
#include "DemoPlant.h"
#include "MessageBox.h"
#include "PasswordHash.h"
#include "RecordError.h"
#include "Session.h"
#include "frmPrintMain.h"
#include "frmUserLogin.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

constexpr int kWaitMs = 10000;

double Milliseconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Quits the loop when the watched window has painted for the first time.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* window, QEventLoop& loop) : QObject(window), m_loop(loop) {
        window->installEventFilter(this);
    }
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QEventLoop& m_loop;
};

void SetCounters(benchmark::State& state, const std::vector<double>& times) {
    state.counters["median_ms"] = BenchPlant::Percentile(times, 0.5);
    state.counters["p90_ms"] = BenchPlant::Percentile(times, 0.9);
}

void StartToLoginWindow(benchmark::State& state) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tolvane");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program runs on the platform the benchmark runs on (offscreen, or the display).
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
    environment.insert(QStringLiteral("TOLVANE_STARTUP_PROBE"), QStringLiteral("1"));
    std::vector<double> times;
    for (auto _ : state) {
        QProcess tolvane;
        tolvane.setProcessEnvironment(environment);
        tolvane.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer timer;
        timer.start();
        tolvane.start(program, {});
        bool shown = false;
        while (!shown && tolvane.waitForReadyRead(kWaitMs))
            shown = tolvane.readAllStandardOutput().contains("login window shown");
        const double ms = Milliseconds(timer);
        tolvane.waitForFinished(kWaitMs);
        if (!shown) {
            state.SkipWithError(qPrintable(QStringLiteral("no login window: ") +
                                           QString::fromLocal8Bit(tolvane.readAllStandardError())));
            break;
        }
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    SetCounters(state, times);
}

// One login as main.cpp wires the screens: Login pressed until the board has painted.
// Returns the milliseconds, or a negative number when no board was shown.
double LogInOnce(const QString& userName) {
    Session::instance().Reset();
    frmUserLogin login;
    std::unique_ptr<frmPrintMain> board;
    QEventLoop painted;
    PaintWatch* watch = nullptr;
    QObject::connect(&login, &frmUserLogin::LoginSucceeded, &login, [&] {
        board = std::make_unique<frmPrintMain>();
        watch = new PaintWatch(board.get(), painted);  // owned by the board
        board->show();
    });
    login.show();
    QApplication::processEvents();
    login.findChild<QLineEdit*>(QStringLiteral("txtUserName"))->setText(userName);
    login.findChild<QLineEdit*>(QStringLiteral("txtPassword"))
        ->setText(QString::fromLatin1(DemoPlant::Password));
    auto* press = login.findChild<QPushButton*>(QStringLiteral("cmdLogin"));

    QElapsedTimer timer;
    timer.start();
    press->click();
    if (!board)
        return -1;
    if (!watch->painted) {
        QTimer::singleShot(kWaitMs, &painted, &QEventLoop::quit);
        painted.exec();
    }
    const double ms = Milliseconds(timer);
    const bool ok = watch->painted;
    board.reset();
    QApplication::processEvents();  // deferred deletions
    return ok ? ms : -1;
}

void EnterToBoard(benchmark::State& state, const QString& userName) {
    MessageBox::clearShown();
    if (LogInOnce(userName) < 0 || !MessageBox::shown().isEmpty()) {
        state.SkipWithError(qPrintable(
            QStringLiteral("the login did not open the board: ") +
            (MessageBox::shown().isEmpty() ? QString() : MessageBox::shown().first().text)));
        return;
    }
    std::vector<double> times;
    const long long hashesBefore = PasswordHash::Computations();
    for (auto _ : state) {
        const double ms = LogInOnce(userName);
        if (ms < 0 || !MessageBox::shown().isEmpty()) {
            state.SkipWithError("the login did not open the board");
            break;
        }
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    SetCounters(state, times);
    state.counters["hash_computations"] =
        times.empty() ? 0
                      : static_cast<double>(PasswordHash::Computations() - hashesBefore) /
                            static_cast<double>(times.size());
}

}  // namespace

int main(int argc, char** argv) {
    // A private home with the demo plant, made as "tolvane-admin demo" makes it, and the
    // connection settings pointing at it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageBox::setTestMode(true);  // a message would stop the run; none is expected
    try {
        DemoPlant::Setup();
    } catch (const RecordError& error) {
        fprintf(stderr, "the demo plant could not be made: %s\n", qPrintable(error.message()));
        return 1;
    }
    benchmark::RegisterBenchmark("StartToLoginWindow", StartToLoginWindow)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(30)
        ->UseManualTime();
    for (const char* login : {"operator", "supervisor", "manager", "sa"}) {
        benchmark::RegisterBenchmark((std::string("EnterToBoard/") + login).c_str(), EnterToBoard,
                                     QString::fromLatin1(login))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10)
            ->UseManualTime();
    }
    return BenchPlant::RunBenchmarks(argc, argv);
}
