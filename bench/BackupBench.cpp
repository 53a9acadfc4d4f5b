// The backup of an embedded plant of 1,000,000 cases (BenchPlant::Build) through the real
// tolvane-admin (a child process, as an administrator runs it):
//
//   Backup/Sqlite              tolvane-admin backup of the file, nobody else on it: the
//                              child's wall time (target under 5 s, its checks included).
//   BackupBesidePrints/Sqlite  the same while 4 stations print on the file: each a thread
//                              with a connection of its own, creating 20 cases of a grade
//                              at a time (PrizedCase::CreateCases, the soak's direct
//                              print) one after the other. Counters: slowest_print_ms, the
//                              slowest print step that overlapped the backup (target under
//                              2 s), and prints, the steps that did; slowest_print_ms_before,
//                              the slowest step of the 2 s before the backup, for comparison.
//                              The stations' first 4 s (their first steps read the file into
//                              the cache) are left out of both.
//
// Each iteration writes a new backup file (a backup never overwrites one). Run by
// scripts/backup-bench.sh.
#include "BenchPlant.h"
#include "Database.h"
#include "PrizedCase.h"
#include "TestDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kStations = 4;
constexpr int kCasesPerPrint = 20;
// A station's first steps read the file into the cache and take seconds: they are left out.
constexpr qint64 kWarmUpMs = 4000;
constexpr qint64 kBeforeMs = 2000;

std::unique_ptr<TestDatabase> plant;
QTemporaryDir backups;
int backupsMade = 0;

void UsePlant() {
    if (!plant) {
        plant = std::make_unique<TestDatabase>(TestEngine::Sqlite);
        BenchPlant::Build(false);
        Database::Disconnect();  // the backup's child and the stations open it themselves
    }
}

// tolvane-admin backup of the plant into a new file; its wall time in seconds.
double BackUp() {
    const QString target = backups.filePath(QStringLiteral("plant-%1.db").arg(++backupsMade));
    QProcess admin;
    QElapsedTimer timer;
    timer.start();
    admin.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tolvane-admin"),
                {QStringLiteral("backup"), plant->Name(), target});
    if (!admin.waitForFinished(120000) || admin.exitStatus() != QProcess::NormalExit ||
        admin.exitCode() != 0) {
        throw std::runtime_error("tolvane-admin backup failed: " +
                                 admin.readAllStandardError().toStdString());
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    QFile::remove(target);
    return seconds;
}

void Backup(benchmark::State& state) {
    UsePlant();
    for (auto _ : state)
        state.SetIterationTime(BackUp());
}

// Stations printing on the plant until told to stop; each print step's start and end (ms
// since the run began).
class PrintingStations {
public:
    PrintingStations() {
        m_clock.start();
        for (int station = 0; station < kStations; ++station)
            m_threads.emplace_back([this, station] { Print(station); });
    }
    ~PrintingStations() { Stop(); }

    qint64 NowMs() const { return m_clock.elapsed(); }
    void Stop() {
        m_stop = true;
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
    }
    // The slowest step that overlapped [fromMs, toMs] and began after warmedUpMs, and how
    // many did.
    std::pair<double, int> SlowestDuring(qint64 fromMs, qint64 toMs, qint64 warmedUpMs) const {
        double slowest = 0;
        int count = 0;
        for (const auto& [start, end] : m_steps) {
            if (end >= fromMs && start <= toMs && start >= warmedUpMs) {
                slowest = std::max<double>(slowest, static_cast<double>(end - start));
                ++count;
            }
        }
        return {slowest, count};
    }
    // The slowest step that began and ended within [fromMs, toMs).
    double SlowestWithin(qint64 fromMs, qint64 toMs) const {
        double slowest = 0;
        for (const auto& [start, end] : m_steps) {
            if (start >= fromMs && end < toMs)
                slowest = std::max<double>(slowest, static_cast<double>(end - start));
        }
        return slowest;
    }
    bool Failed() const { return m_failed; }

private:
    void Print(int station) {
        const QString name = QStringLiteral("bench-station-%1").arg(station);
        try {
            Database::OpenSqliteFile(plant->Name(), name);
            // Grades of its own, cases above the plant's 50 per grade.
            int grade = 1 + station;
            int next = 1000;
            while (!m_stop) {
                PrizedCase cases;
                cases.UseConnection(name);
                const qint64 start = NowMs();
                cases.CreateCases(grade, next, kCasesPerPrint, station + 1, 0, 1,
                                  QDate(2011, 10, 4));
                const qint64 end = NowMs();
                {
                    std::lock_guard lock(m_mutex);
                    m_steps.emplace_back(start, end);
                }
                next += kCasesPerPrint;
                if (next > 900000) {
                    next = 1000;
                    grade += kStations;
                }
            }
        } catch (const std::exception&) {
            m_failed = true;
        }
        Database::CloseConnection(name);
    }

    QElapsedTimer m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    mutable std::mutex m_mutex;
    std::vector<std::pair<qint64, qint64>> m_steps;
    std::vector<std::thread> m_threads;
};

void BackupBesidePrints(benchmark::State& state) {
    UsePlant();
    double slowest = 0;
    double slowestBefore = 0;
    int prints = 0;
    for (auto _ : state) {
        PrintingStations stations;
        QThread::msleep(kWarmUpMs + kBeforeMs);  // the stations under way, then without a backup
        const qint64 began = stations.NowMs();
        state.SetIterationTime(BackUp());
        const qint64 ended = stations.NowMs();
        QThread::msleep(200);  // the steps the backup overlapped have ended
        stations.Stop();
        if (stations.Failed()) {
            state.SkipWithError("a station's print failed");
            return;
        }
        const auto [step, count] = stations.SlowestDuring(began, ended, kWarmUpMs);
        slowest = std::max(slowest, step);
        prints += count;
        slowestBefore = std::max(slowestBefore, stations.SlowestWithin(kWarmUpMs, began));
    }
    state.counters["slowest_print_ms"] = slowest;
    state.counters["prints"] = prints;
    state.counters["slowest_print_ms_before"] = slowestBefore;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("Backup/Sqlite", Backup)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BackupBesidePrints/Sqlite", BackupBesidePrints)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
    const int status = BenchPlant::RunBenchmarks(argc, argv);
    plant.reset();
    return status;
}
