// One scan at plant scale, the whole way: 20,000 grades and 1,000,000 cases; the scan
// screen (offscreen) registered with a scanner port that has a pseudo-terminal as its
// device. Each iteration writes one case barcode and its CR LF into the terminal and times
// until the verdict is on the screen (painted, offscreen) and its scan log record is written:
//
//   ScanToVerdict/<engine>   median and 90th percentile of the iterations as counters
//                            (median_ms, p90_ms); the scans mix good labels, cases in
//                            inventory, grades in prizing and unknown grades
//   ScanCheck/<engine>       the same scans handed to the screen directly (SerialDispatch):
//                            the check, the screen and the log record without the port
//
// The target is a median under 5 ms on SQLite (a 30-character scan takes about 33 ms on
// the line at 9600 baud). PostgreSQL runs need the TOLVANE_TEST_PG* variables
// (scripts/scan-bench.sh starts a server).
#include "Beep.h"
#include "BenchPlant.h"
#include "CaseBarcode.h"
#include "Database.h"
#include "MessageBox.h"
#include "PseudoScanner.h"
#include "RecordError.h"
#include "ScanReceiver.h"
#include "ScannerPort.h"
#include "Session.h"
#include "TestDatabase.h"
#include "frmPrizingLabelTest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The plant of BenchPlant::Build, with a station whose scanner is on COM1.
void BuildPlant(bool postgres) {
    BenchPlant::Build(postgres);
    BenchPlant::Exec(
        QStringLiteral("INSERT INTO station (StationCode, ScannerPort) VALUES ('PACK1', 'COM1')"));
}

// The barcode of case c of grade n; one scan in ten names a company the plant lacks.
QString Barcode(int n, int c, bool unknown) {
    return CaseBarcode::EncodeFormat1(
        unknown ? QStringLiteral("ZZZ") : QStringLiteral("C%1").arg(n % 997),
        QString::number(100 + n % 900), 2009 + n % 2, c, (1 + n % 9000) / 100.0);
}

// The board's part, as far as the scan screen sees it: a window that owns the port.
class BenchBoard : public QWidget, public ScanRegistry {
public:
    BenchBoard() : m_port(new ScannerPort(this)) {}
    void RegisterForm(ScanReceiver& screen) override { m_port->RegisterForm(screen); }
    void unRegisterForm(ScanReceiver& screen) override { m_port->unRegisterForm(screen); }
    ScannerPort& Port() { return *m_port; }

private:
    ScannerPort* m_port;
};

// One scan through the port (throughPort) or handed to the screen directly, timed until
// the screen has beeped (the answer set and its log record written) and has been painted.
void TimeScans(benchmark::State& state, bool postgres, bool throughPort) {
    if (postgres && !TestDatabase::PostgresAvailable()) {
        state.SkipWithError("TOLVANE_TEST_PG* not set");
        return;
    }
    const TestDatabase db(postgres ? TestEngine::Postgres : TestEngine::Sqlite);
    BuildPlant(postgres);
    Session::instance().StationID = 1;

    PseudoScanner scanner(1);
    qputenv("TOLVANE_SCANNER_DEVICE", scanner.Pattern().toLocal8Bit());
    BenchBoard board;
    auto screen = std::make_unique<frmPrizingLabelTest>(&board);
    screen->show();
    if (!board.Port().IsOpen()) {
        state.SkipWithError("the scanner port did not open");
        return;
    }
    auto* result = screen->findChild<QLabel*>(QStringLiteral("lblResults"));

    QRandomGenerator random(42);
    std::vector<double> times;
    int answers[2] = {0, 0};  // good, not good
    for (auto _ : state) {
        const int n = 1 + static_cast<int>(random.bounded(BenchPlant::Grades));
        const int c = 1 + static_cast<int>(random.bounded(BenchPlant::Cases / BenchPlant::Grades));
        const QString scan = Barcode(n, c, random.bounded(10) == 0);
        const int beeps = Platform::beepCount();  // the screen beeps once the scan is done

        QElapsedTimer timer;
        timer.start();
        if (throughPort) {
            scanner.Write(scan.toLatin1() + "\r\n");
            while (Platform::beepCount() == beeps)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            screen->SerialDispatch(scan, QStringLiteral("N"));
        }
        // Shown: the screen painted with the answer.
        QCoreApplication::processEvents();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        ++answers[result->text() == QStringLiteral("Scanned OK!") ? 0 : 1];
    }
    state.counters["median_ms"] = BenchPlant::Percentile(times, 0.5);
    state.counters["p90_ms"] = BenchPlant::Percentile(times, 0.9);
    state.counters["good"] = answers[0];
    state.counters["not_good"] = answers[1];
    screen.reset();
}

void ScanToVerdict(benchmark::State& state, bool postgres) {
    TimeScans(state, postgres, true);
}

void ScanCheck(benchmark::State& state, bool postgres) {
    TimeScans(state, postgres, false);
}

}  // namespace

BENCHMARK_CAPTURE(ScanToVerdict, Sqlite, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->UseManualTime();
BENCHMARK_CAPTURE(ScanToVerdict, Postgres, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->UseManualTime();
BENCHMARK_CAPTURE(ScanCheck, Sqlite, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->UseManualTime();
BENCHMARK_CAPTURE(ScanCheck, Postgres, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->UseManualTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageBox::setTestMode(true);  // a message would stop the run; none is expected
    if (const int status = BenchPlant::RunBenchmarks(argc, argv); status != 0)
        return status;
    if (!MessageBox::shown().isEmpty()) {
        fprintf(stderr, "a message was shown: %s\n", qPrintable(MessageBox::shown().first().text));
        return 1;
    }
    return 0;
}
