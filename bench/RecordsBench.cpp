// Case creation and scan look-ups of the record library, beside each engine's raw bulk path.
//
//   CreateCases/<engine>   PrizedCase::CreateCases of 100,000 cases
//   CreateCases/Sqlite/999999   the same for the most cases one print can ask for
//                          (SQLite counter with_checkpoint_ms: until the log checkpoint
//                          that the creation handed to its worker thread has run too)
//   RawInsert/Sqlite       the same rows by a prepared sqlite3 insert in one transaction
//   Copy/Postgres          the same rows by COPY FROM STDIN (libpq), committed
//   CreateCasesBesideCopy/Postgres   the two in turns, 11 pairs (both see the same load of
//                          the machine); counters: create_ms, copy_ms (medians) and ratio
//                          (median of the pairs' ratios)
//   ScanLookups/<engine>   the five look-ups of one scan verification, at plant scale
//                          (1,000,000 cases, 20,000 grades)
// PostgreSQL runs need the TOLVANE_TEST_PG* variables (scripts/bench.sh starts a server);
// their label names the server's durability settings (fsync, synchronous_commit,
// full_page_writes), read from the server itself. The SQLite file keeps its own durable
// settings (write-ahead log, synchronous commit) in every run.
#include "BenchPlant.h"
#include "Company.h"
#include "Container.h"
#include "Criteria.h"
#include "Database.h"
#include "Grade.h"
#include "GradeCaseListEntry.h"
#include "PrizedCase.h"
#include "PrizingGradeStatus.h"
#include "RecordError.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "WalCheckpoint.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>
#include <vector>

namespace {

constexpr int CaseCount = 100000;
constexpr int PlantGrades = BenchPlant::Grades;

using BenchPlant::Exec;
using BenchPlant::Scalar;

bool PostgresAvailable() {
    return !qEnvironmentVariableIsEmpty("TOLVANE_TEST_PGHOST");
}

// A fresh database of one engine, the record library connected to it.
std::unique_ptr<TestDatabase> FreshDatabase(bool postgres) {
    return std::make_unique<TestDatabase>(postgres ? TestEngine::Postgres : TestEngine::Sqlite);
}

QByteArray PgConnInfo(const TestDatabase& db) {
    return QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
        .arg(qEnvironmentVariable("TOLVANE_TEST_PGHOST"),
             qEnvironmentVariable("TOLVANE_TEST_PGPORT"), db.AdminUser(), db.AdminPassword(),
             db.Name())
        .toUtf8();
}

int AddGrade(int year = 2010) {
    Exec(QStringLiteral("INSERT INTO company (CompanyCode) VALUES ('RBH')"));
    Exec(QStringLiteral("INSERT INTO unitofmeasure (UomCode) VALUES ('KG')"));
    Exec(
        QStringLiteral("INSERT INTO containerprofile (GrossWeight, TareWeight, NetWeight, "
                       "WeightUomId) VALUES (92.41, 2, 90.41, 1)"));
    Exec(QStringLiteral("INSERT INTO grade (GradeCode, CompanyId, GrowingYear, PrizedCompanyCode, "
                        "PrizedGradeCode) VALUES ('803F', 1, %1, 'RBH', '803')")
             .arg(year));
    return Scalar(QStringLiteral("SELECT MAX(GradeId) FROM grade"));
}

bool SkipPostgres(benchmark::State& state, bool postgres) {
    if (postgres && !PostgresAvailable()) {
        state.SkipWithError("TOLVANE_TEST_PG* not set");
        return true;
    }
    return false;
}

// What the server of the connection does at a commit, for the figure's label.
std::string Durability() {
    QSqlQuery query(Database::Connection());
    query.exec(
        QStringLiteral("SELECT current_setting('fsync'), current_setting('synchronous_commit'), "
                       "current_setting('full_page_writes')"));
    if (!query.next()) {
        return "durability unknown";
    }
    const QString fsync = query.value(0).toString();
    const QString synchronous = query.value(1).toString();
    const QString pageWrites = query.value(2).toString();
    const bool on = fsync == QLatin1String("on") && synchronous != QLatin1String("off") &&
                    pageWrites == QLatin1String("on");
    return QStringLiteral("durability %1 (fsync=%2 synchronous_commit=%3 full_page_writes=%4)")
        .arg(on ? QStringLiteral("on") : QStringLiteral("off"), fsync, synchronous, pageWrites)
        .toStdString();
}

void CreateCases(benchmark::State& state, bool postgres, int howMany) {
    if (SkipPostgres(state, postgres)) {
        return;
    }
    const auto db = FreshDatabase(postgres);
    const int grade = AddGrade();
    if (postgres) {
        state.SetLabel(Durability());
    }
    PrizedCase cases;
    std::vector<double> checkpointed;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int created = cases.CreateCases(grade, 1, howMany, 1, 1, 1, QDate(2010, 6, 1));
        state.PauseTiming();
        // Until the log checkpoint that the creation handed to the worker has run too.
        WalCheckpoint::WaitUntilIdle();
        checkpointed.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (created != howMany) {
            state.SkipWithError("not every case was created");
        }
        // Each run on an empty table and indexes: no dead rows of the last one to step over.
        Exec(postgres ? QStringLiteral("TRUNCATE container")
                      : QStringLiteral("DELETE FROM container"));
        WalCheckpoint::WaitUntilIdle();
        state.ResumeTiming();
    }
    if (!postgres) {
        state.counters["with_checkpoint_ms"] = BenchPlant::Percentile(checkpointed, 0.5);
    }
    state.SetItemsProcessed(state.iterations() * howMany);
}

void RawInsertSqlite(benchmark::State& state) {
    const auto db = FreshDatabase(false);
    const int grade = AddGrade();
    Database::Disconnect();
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db->Name().toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    const char* sql =
        "INSERT INTO container (ContainerNumber, GradeId, CompanyId, GrowingYear, "
        "ContainerProfileId, GrossWeight, TareWeight, NetWeight, AdjustedNetWeight, "
        "ContainerStatus, StationId, PrizedHeaderStageId, Copies, DatePacked, DeletedFlag, "
        "CreatedTime) VALUES (?, ?, 1, 2010, 1, 92.41, 2, 90.41, 90.41, 'PR', 1, 0, 1, "
        "'2010-06-01', 'N', '2010-06-01 10:00:00')";
    for (auto _ : state) {
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(handle, sql, -1, &insert, nullptr);
        for (int n = 1; n <= CaseCount; ++n) {
            sqlite3_bind_int(insert, 1, n);
            sqlite3_bind_int(insert, 2, grade);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_exec(handle, "DELETE FROM container", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    sqlite3_close(handle);
    state.SetItemsProcessed(state.iterations() * CaseCount);
}

// The rows of CreateCases(grade, 1, CaseCount, ...) by COPY FROM STDIN; an error message,
// or empty when they were written.
QString CopyRows(PGconn* conn, int grade) {
    PQclear(PQexec(conn,
                   "COPY container (ContainerNumber, GradeId, CompanyId, GrowingYear, "
                   "ContainerProfileId, GrossWeight, TareWeight, NetWeight, "
                   "AdjustedNetWeight, ContainerStatus, StationId, "
                   "PrizedHeaderStageId, Copies, DatePacked, DeletedFlag, "
                   "CreatedTime) FROM STDIN"));
    QByteArray buffer;
    buffer.reserve(CaseCount * 96);
    const QByteArray tail =
        "\t1\t2010\t1\t92.41\t2\t90.41\t90.41\tPR\t1\t0\t1\t2010-06-01\tN\t2010-06-01 "
        "10:00:00\n";
    const QByteArray gradeText = QByteArray::number(grade);
    for (int n = 1; n <= CaseCount; ++n) {
        buffer += QByteArray::number(n);
        buffer += '\t';
        buffer += gradeText;
        buffer += tail;
    }
    PQputCopyData(conn, buffer.constData(), static_cast<int>(buffer.size()));
    PQputCopyEnd(conn, nullptr);
    PGresult* result = PQgetResult(conn);
    const QString error = PQresultStatus(result) == PGRES_COMMAND_OK
                              ? QString()
                              : QString::fromUtf8(PQresultErrorMessage(result));
    PQclear(result);
    return error;
}

PGconn* CopyConnection(benchmark::State& state, const TestDatabase& db) {
    PGconn* conn = PQconnectdb(PgConnInfo(db).constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        state.SkipWithError("libpq cannot connect");
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

void CopyPostgres(benchmark::State& state) {
    if (SkipPostgres(state, true)) {
        return;
    }
    const auto db = FreshDatabase(true);
    const int grade = AddGrade();
    state.SetLabel(Durability());
    PGconn* conn = CopyConnection(state, *db);
    if (!conn) {
        return;
    }
    for (auto _ : state) {
        const QString error = CopyRows(conn, grade);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
        }
        state.PauseTiming();
        PQclear(PQexec(conn, "TRUNCATE container"));
        state.ResumeTiming();
    }
    PQfinish(conn);
    state.SetItemsProcessed(state.iterations() * CaseCount);
}

// CreateCases and COPY of the same 100,000 rows in turns, so that both see the same load
// of the machine: each pair gives a ratio, and the counters are the medians.
void CreateCasesBesideCopy(benchmark::State& state) {
    if (SkipPostgres(state, true)) {
        return;
    }
    const auto db = FreshDatabase(true);
    const int grade = AddGrade();
    state.SetLabel(Durability());
    PGconn* conn = CopyConnection(state, *db);
    if (!conn) {
        return;
    }
    PrizedCase cases;
    std::vector<double> create, copy, ratio;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int created = cases.CreateCases(grade, 1, CaseCount, 1, 1, 1, QDate(2010, 6, 1));
        const double createMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        Exec(QStringLiteral("TRUNCATE container"));
        timer.restart();
        const QString error = CopyRows(conn, grade);
        const double copyMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        PQclear(PQexec(conn, "TRUNCATE container"));
        if (created != CaseCount || !error.isEmpty()) {
            state.SkipWithError("not every case was written");
            break;
        }
        state.SetIterationTime(createMs / 1000);
        create.push_back(createMs);
        copy.push_back(copyMs);
        ratio.push_back(createMs / copyMs);
    }
    PQfinish(conn);
    state.counters["create_ms"] = BenchPlant::Percentile(create, 0.5);
    state.counters["copy_ms"] = BenchPlant::Percentile(copy, 0.5);
    state.counters["ratio"] = BenchPlant::Percentile(ratio, 0.5);
}

void ScanLookups(benchmark::State& state, bool postgres) {
    if (SkipPostgres(state, postgres)) {
        return;
    }
    const auto db = FreshDatabase(postgres);
    BenchPlant::Build(postgres);
    Grade grade;
    Company company;
    GradeCaseListEntry profiles;
    Container inventory;
    PrizingGradeStatus status;
    QRandomGenerator random(42);
    for (auto _ : state) {
        const int n = 1 + static_cast<int>(random.bounded(PlantGrades));
        const QString companyCode = QStringLiteral("C%1").arg(n % 997);
        const QString gradeCode = QString::number(100 + n % 900);
        grade.LoadWhere(QStringLiteral("DeletedFlag = 'N' AND PrizedCompanyCode = ") +
                        SqlText(companyCode) + QStringLiteral(" AND PrizedGradeCode = ") +
                        SqlText(gradeCode) +
                        QStringLiteral(" AND GrowingYear = %1").arg(2009 + n % 2));
        company.LoadWhere(QStringLiteral("CompanyId = %1").arg(grade.CompanyId()));
        profiles.LoadWhere(
            QStringLiteral("GradeId = %1 AND NetWeight = 90.41").arg(grade.GradeId()));
        inventory.LoadWhere(QStringLiteral("DeletedFlag = 'N' AND ContainerNumber = 20 AND "
                                           "ContainerStatus = 'IN'  AND GradeId = %1")
                                .arg(grade.GradeId()));
        status.LoadWhere(QStringLiteral("PrizedGradeCode = ") + SqlText(grade.PrizedGradeCode()) +
                             QStringLiteral(" AND PrizingStatus In (2, 1)"),
                         1, 0, 0);
        benchmark::DoNotOptimize(status.RecordCount());
    }
}

}  // namespace

BENCHMARK_CAPTURE(CreateCases, Sqlite, false, CaseCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(CreateCases, Sqlite999999, false, PrizedCase::MaxCaseNumber)
    ->Name("CreateCases/Sqlite/999999")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(RawInsertSqlite)
    ->Name("RawInsert/Sqlite")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(CreateCases, Postgres, true, CaseCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(CopyPostgres)
    ->Name("Copy/Postgres")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(CreateCasesBesideCopy)
    ->Name("CreateCasesBesideCopy/Postgres")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11)
    ->UseManualTime();
BENCHMARK_CAPTURE(ScanLookups, Sqlite, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->UseRealTime();
BENCHMARK_CAPTURE(ScanLookups, Postgres, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return BenchPlant::RunBenchmarks(argc, argv);
}
