// Update of the grade case profile screen: a grade's cases in inventory take a profile.
//
//   UpdateInventoryCases/<engine>   ContainerProfile::UpdateInventoryCases of a grade with
//                                   100,000 cases in inventory (one statement, one
//                                   transaction), beside another grade's 100,000 cases.
//                                   Target: under 1 s on each engine.
// Built into bench_records; PostgreSQL runs need the TOLVANE_TEST_PG* variables
// (scripts/bench.sh starts a server).
#include "ContainerProfile.h"
#include "Database.h"
#include "PrizedCase.h"
#include "RecordError.h"
#include "TestDatabase.h"

#include <benchmark/benchmark.h>

#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace {

// Each of the two grades gets this many cases, and every round must update exactly this many of
// them.
constexpr int InventoryCases = 100000;

// Runs one statement on the record library's connection and throws RecordError with the driver's
// message and the first 200 characters of the SQL when it fails.
void Run(const QString& sql) {
    QSqlQuery query(Database::Connection());
    if (!query.exec(sql)) {
        throw RecordError(query.lastError().text() + u'\n' + sql.left(200));
    }
}

// Gives the highest value of a key column, which is how the rows just inserted are found; throws
// when the query fails or returns no row.
int LastKey(const QString& table, const QString& key) {
    QSqlQuery query(Database::Connection());
    if (!query.exec(QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table)) || !query.next()) {
        throw RecordError(query.lastError().text());
    }
    return query.value(0).toInt();
}

void UpdateInventoryCases(benchmark::State& state, bool postgres) {
    if (postgres && !TestDatabase::PostgresAvailable()) {
        state.SkipWithError("TOLVANE_TEST_PG* not set");
        return;
    }
    const auto db =
        std::make_unique<TestDatabase>(postgres ? TestEngine::Postgres : TestEngine::Sqlite);
    Run(QStringLiteral("INSERT INTO company (CompanyCode) VALUES ('RBH')"));
    Run(QStringLiteral("INSERT INTO unitofmeasure (UomCode) VALUES ('KG')"));
    Run(
        QStringLiteral("INSERT INTO containerprofile (GrossWeight, TareWeight, NetWeight, "
                       "WeightUomId) VALUES (92.91, 2.5, 90.41, 1), (210, 10, 200, 1)"));
    // Both profiles come from one insert, so the second is taken as the highest key and the first
    // as the one just below it.
    const int second =
        LastKey(QStringLiteral("containerprofile"), QStringLiteral("ContainerProfileId"));
    const int first = second - 1;
    Run(
        QStringLiteral("INSERT INTO grade (GradeCode, CompanyId, GrowingYear, PrizedCompanyCode, "
                       "PrizedGradeCode) VALUES ('803F', 1, 2010, 'RBH', '803'), "
                       "('804F', 1, 2010, 'RBH', '804')"));
    // Likewise, '804F' is the highest GradeId and is the grade beside the one updated, and '803F'
    // is the one below it.
    const int other = LastKey(QStringLiteral("grade"), QStringLiteral("GradeId"));
    const int grade = other - 1;
    Run(QStringLiteral("INSERT INTO gradecase (GradeId, ContainerProfileId, DefaultFlag) VALUES "
                       "(%1, %2, 'Y'), (%1, %3, 'N')")
            .arg(grade)
            .arg(first)
            .arg(second));
    // Both grades start with the first profile, so the first update to the second profile changes
    // every case of the grade.
    PrizedCase cases;
    cases.CreateCases(grade, 1, InventoryCases, 1, first, 1, QDate(2010, 6, 1));
    cases.CreateCases(other, 1, InventoryCases, 1, first, 1, QDate(2010, 6, 1));
    // Puts all 200,000 cases in inventory; a count of exactly 100,000 then also shows the other
    // grade's cases were left alone.
    Run(QStringLiteral("UPDATE container SET ContainerStatus = 'IN'"));
    // Gives the planner statistics for the 200,000 rows before timing.
    if (postgres) {
        Run(QStringLiteral("VACUUM ANALYZE container"));
    }

    // The order matters: profiles[0] (the second profile) is applied first, then the first profile
    // again, so no round finds its cases already set.
    ContainerProfile profiles[2];
    profiles[0].LoadWhere(QStringLiteral("ContainerProfileId = %1").arg(second));
    profiles[1].LoadWhere(QStringLiteral("ContainerProfileId = %1").arg(first));
    int turn = 0;
    for (auto _ : state) {
        // Every case changes in every round: the profiles take turns.
        const int updated = profiles[turn].UpdateInventoryCases(grade);
        turn = 1 - turn;
        if (updated != InventoryCases) {
            state.SkipWithError("not every case in inventory was updated");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * InventoryCases);
}

}  // namespace

// Five rounds on each engine, each timed by the wall clock.
BENCHMARK_CAPTURE(UpdateInventoryCases, Sqlite, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(UpdateInventoryCases, Postgres, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
