// Run Planning at plant scale: five years of runs (2,000 runs of 10 grades each, 20,000
// grade stages) over 500 grades with their label formats and case profiles.
//
//   OpenRunPlanning/<engine>  the screen made and shown (offscreen) with every run listed
//                             (Runs From the first day), the newest run shown with its grades
//   SaveRun20Grades/<engine>  a run of 20 grades saved again with one grade's copies changed
//                             (one transaction: the change check, the run, its 20 stages)
//
// The targets are under 100 ms to open and under 50 ms to save, on both engines. PostgreSQL
// runs need the TOLVANE_TEST_PG* variables (scripts/pg-cluster.sh start).
#include "BenchPlant.h"
#include "MessageBox.h"
#include "MultiColumnList.h"
#include "Platform.h"
#include "RunPlan.h"
#include "TestDatabase.h"
#include "frmRunPlanning.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

constexpr int Runs = 2000;
constexpr int GradesPerRun = 10;
constexpr int Grades = 500;
const QDate FirstDay(2021, 1, 4);

using BenchPlant::Exec;
using BenchPlant::Series;

void BuildPlant(bool postgres) {
    Exec(QStringLiteral("INSERT INTO company (CompanyCode, CompanyName, CustomerFlag) SELECT "
                        "'C' || n, 'Company ' || n, 'Y' FROM %1")
             .arg(Series(postgres, 20)));
    Exec(QStringLiteral("INSERT INTO unitofmeasure (UomCode) VALUES ('KG')"));
    Exec(
        QStringLiteral("INSERT INTO containerprofile (GrossWeight, TareWeight, NetWeight, "
                       "WeightUomId) VALUES (210, 10, 200, 1)"));
    Exec(QStringLiteral("INSERT INTO grade (GradeCode, GradeDescription, CompanyId, GrowingYear, "
                        "PrizedCompanyCode, PrizedGradeCode, LabelFormatFile) SELECT 'G' || n, "
                        "'Grade ' || n, 1 + n % 20, 2021 + n % 5, 'C', '' || (100 + n), "
                        "'/labels/case.btw' FROM %1")
             .arg(Series(postgres, Grades)));
    Exec(
        QStringLiteral("INSERT INTO gradecase (GradeId, ContainerProfileId, DefaultFlag) SELECT "
                       "GradeId, 1, 'Y' FROM grade"));
    // Run n on the (n / 2)-th day from the first, two shifts a day, done but the last ones.
    const QString day =
        postgres ? QStringLiteral("(DATE '%1' + (n / 2))").arg(FirstDay.toString(Qt::ISODate))
                 : QStringLiteral("date('%1', '+' || (n / 2) || ' days')")
                       .arg(FirstDay.toString(Qt::ISODate));
    Exec(QStringLiteral("INSERT INTO productionrun (RunDate, ShiftNumber, RunSequence, CompanyId, "
                        "CustomerCode, RunGradeCode, PrizingStatus, RowVersion) SELECT %1, 1 + n "
                        "% 2, 1, 1 + n % 20, 'C' || (1 + n % 20), 'G' || n, CASE WHEN n > %2 - 10 "
                        "THEN 'RL' ELSE 'CL' END, 1 FROM %3")
             .arg(day)
             .arg(Runs)
             .arg(Series(postgres, Runs)));
    Exec(QStringLiteral("INSERT INTO prizedheaderstage (ProductionRunId, GradeId, "
                        "ContainerProfileId, Copies, IncludeFlag, StageSequence) SELECT "
                        "r.ProductionRunId, 1 + (r.ProductionRunId * 7 + k.n) % %1, 1, 1, 'Y', "
                        "k.n FROM productionrun r, (SELECT n FROM %2) k")
             .arg(Grades)
             .arg(Series(postgres, GradesPerRun)));
    Exec(QStringLiteral("ANALYZE"));
}

std::unique_ptr<TestDatabase> plant;
bool plantOnPostgres = false;

bool UsePlant(benchmark::State& state, bool postgres) {
    if (postgres && qEnvironmentVariableIsEmpty("TOLVANE_TEST_PGHOST")) {
        state.SkipWithError("TOLVANE_TEST_PG* not set");
        return false;
    }
    if (!plant || plantOnPostgres != postgres) {
        plant.reset();
        plant =
            std::make_unique<TestDatabase>(postgres ? TestEngine::Postgres : TestEngine::Sqlite);
        plantOnPostgres = postgres;
        BuildPlant(postgres);
    }
    return true;
}

void OpenRunPlanning(benchmark::State& state, bool postgres) {
    if (!UsePlant(state, postgres))
        return;
    MessageBox::setTestMode(true);
    MessageBox::clearShown();
    Platform::setTestToday(FirstDay);
    int rows = 0;
    for (auto _ : state) {
        frmRunPlanning screen;
        screen.resize(900, 720);
        screen.show();
        QApplication::processEvents();
        rows = screen.findChild<MultiColumnList*>(QStringLiteral("fplRuns"))->RowCount();
    }
    Platform::setTestToday(QDate());
    if (rows != Runs || !MessageBox::shown().isEmpty())
        state.SkipWithError("Run Planning did not list every run");
    state.counters["runs"] = rows;
}

void SaveRun20Grades(benchmark::State& state, bool postgres) {
    if (!UsePlant(state, postgres))
        return;
    RunPlan plan = RunPlanning::NewRun(QDate(2031, 1, 1));
    for (int grade = 1; grade <= 20; ++grade)
        plan.grades.append(RunPlanning::GradeToAdd(grade));
    if (!RunPlanning::Save(plan, QStringLiteral("bench"), 0).Done()) {
        state.SkipWithError("the run was not saved");
        return;
    }
    for (auto _ : state) {
        plan.grades[0].copies = plan.grades[0].copies % 9 + 1;
        const PlanAnswer answer = RunPlanning::Save(plan, QStringLiteral("bench"), 0);
        if (!answer.Done()) {
            state.SkipWithError(qPrintable(answer.refusal));
            break;
        }
    }
    state.counters["grades"] = static_cast<double>(plan.grades.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::pair<const char*, bool> engines[] = {{"Sqlite", false}, {"Postgres", true}};
    for (const auto& [engine, postgres] : engines) {
        benchmark::RegisterBenchmark((std::string("OpenRunPlanning/") + engine).c_str(),
                                     OpenRunPlanning, postgres)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("SaveRun20Grades/") + engine).c_str(),
                                     SaveRun20Grades, postgres)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(50)
            ->UseRealTime();
    }
    const int status = BenchPlant::RunBenchmarks(argc, argv);
    plant.reset();  // the PostgreSQL database is dropped while the application runs
    return status;
}
