// The grade lookup at plant scale: 20,000 grades over five growing years, 50 companies,
// 20 growing locations and 1,000,000 cases. Each case times one search from pressing
// Find on the real screen (offscreen) to a filled list, "This Year Only" checked:
//
//   GradeSearch/Prefix/<engine>       grade code "G12" (codes that begin with it)
//   GradeSearch/Description/<engine>  description "lemon" (descriptions that contain it)
//   GradeSearch/Company/<engine>      company code "C7" typed, resolved and searched
//   GradeSearch/Season/<engine>       nothing typed: every grade of the season (4,000 rows)
//   GradeQuery/<search>/<engine>      the same search's query alone (the grade listing
//                                     loaded and every row's fields read), for comparison
//
// The target is under 50 ms for each of the first three. PostgreSQL runs need the TOLVANE_TEST_PG*
// variables (scripts/pg-cluster.sh start).
#include "BenchPlant.h"
#include "Database.h"
#include "GradeListEntry.h"
#include "MessageBox.h"
#include "MultiColumnList.h"
#include "RecordError.h"
#include "TestDatabase.h"
#include "frmGradeLookup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

constexpr int PlantGrades = 20000;
constexpr int PlantCases = 1000000;
constexpr int PlantCompanies = 50;
constexpr int PlantLocations = 20;

using BenchPlant::Exec;
using BenchPlant::Series;

void BuildPlant(bool postgres) {
    Exec(
        QStringLiteral("INSERT INTO productionsettings (PlantName, SeasonDate) VALUES "
                       "('Bench Plant', '2011-09-01')"));
    Exec(
        QStringLiteral("INSERT INTO gradetype (GradeTypeCode, GradeTypeDescription, "
                       "SortSequence) VALUES ('LEAF', 'Leaf', 1), ('STRIP', 'Strip', 2), "
                       "('STEM', 'Stem', 3), ('BYPROD', 'By-product', 4), ('SCRAP', 'Scrap', 5)"));
    Exec(QStringLiteral("INSERT INTO company (CompanyCode, CompanyName, CustomerFlag) SELECT "
                        "'C' || n, 'Company ' || n, 'Y' FROM %1")
             .arg(Series(postgres, PlantCompanies)));
    Exec(
        QStringLiteral("INSERT INTO locationtype (Description, SortSequence) VALUES "
                       "('Growing Location', 1)"));
    Exec(QStringLiteral("INSERT INTO location (LocationCode, LocationName, LocationTypeId) "
                        "SELECT 'L' || n, 'Location ' || n, 1 FROM %1")
             .arg(Series(postgres, PlantLocations)));
    Exec(QStringLiteral(
             "INSERT INTO grade (GradeCode, GradeDescription, GradeTypeId, CompanyId, "
             "LocationId, GrowingYear, PrizedCompanyCode, PrizedGradeCode, ActiveFlag) "
             "SELECT 'G' || n, 'Grade ' || n || CASE n % 8 WHEN 0 THEN ' lemon leaf' WHEN 1 "
             "THEN ' orange leaf' WHEN 2 THEN ' cutters light' WHEN 3 THEN ' lugs fair' WHEN 4 "
             "THEN ' tips lemon' WHEN 5 THEN ' stems' WHEN 6 THEN ' scrap and fines' ELSE "
             "' strip heavy' END, 1 + n % 5, 1 + (n / 7) % %2, 1 + n % %3, 2007 + n % 5, "
             "'C' || (n % %2), '' || (100 + n % 900), CASE WHEN n % 7 = 0 THEN 'N' ELSE 'Y' "
             "END FROM %1")
             .arg(Series(postgres, PlantGrades))
             .arg(PlantCompanies)
             .arg(PlantLocations));
    Exec(QStringLiteral(
             "INSERT INTO container (GradeId, ContainerNumber, ContainerStatus, NetWeight) "
             "SELECT 1 + (n - 1) / 50, 1 + (n - 1) % 50, CASE WHEN n % 10 = 0 THEN 'IN' "
             "ELSE 'PR' END, 90.41 FROM %1")
             .arg(Series(postgres, PlantCases)));
    Exec(QStringLiteral("ANALYZE"));
}

// One plant per engine, built for the first case of that engine and kept for the others.
std::unique_ptr<TestDatabase> plant;
bool plantOnPostgres = false;

void UsePlant(bool postgres) {
    if (!plant || plantOnPostgres != postgres) {
        plant.reset();
        plant =
            std::make_unique<TestDatabase>(postgres ? TestEngine::Postgres : TestEngine::Sqlite);
        plantOnPostgres = postgres;
        BuildPlant(postgres);
    }
}

enum class Search { Prefix, Description, Company, Season };

void GradeSearch(benchmark::State& state, Search search, bool postgres) {
    if (postgres && qEnvironmentVariableIsEmpty("TOLVANE_TEST_PGHOST")) {
        state.SkipWithError("TOLVANE_TEST_PG* not set");
        return;
    }
    UsePlant(postgres);
    MessageBox::setTestMode(true);
    MessageBox::clearShown();
    frmGradeLookup lookup;
    lookup.resize(900, 560);
    lookup.show();
    QApplication::processEvents();
    auto* find = lookup.findChild<QPushButton*>(QStringLiteral("cmdFind"));
    auto* list = lookup.findChild<MultiColumnList*>(QStringLiteral("fplGrades"));
    auto* gradeCode = lookup.findChild<QLineEdit*>(QStringLiteral("txtGradeCode"));
    auto* description = lookup.findChild<QLineEdit*>(QStringLiteral("txtDescription"));
    auto* company = lookup.findChild<QLineEdit*>(QStringLiteral("txtCompany"));
    if (search == Search::Prefix)
        gradeCode->setText(QStringLiteral("G12"));
    if (search == Search::Description)
        description->setText(QStringLiteral("lemon"));

    int rows = 0;
    for (auto _ : state) {
        if (search == Search::Company) {
            state.PauseTiming();
            company->setText(QStringLiteral("C7"));  // typed again: resolved on every Find
            state.ResumeTiming();
        }
        find->click();
        rows = list->RowCount();
    }
    if (rows == 0 || !MessageBox::shown().isEmpty())
        state.SkipWithError("the search found no grades");
    state.counters["rows"] = rows;
}

// The criteria text the screen builds for each search (company C7 has the key 7).
QString SearchCriteria(Search search) {
    const QString season = QStringLiteral(" AND GrowingYear = 2011 ORDER BY GradeCode");
    switch (search) {
        case Search::Prefix:
            return QStringLiteral("GradeId > 0  AND GradeCode LIKE 'G12%'") + season;
        case Search::Description:
            return QStringLiteral("GradeId > 0  AND Description LIKE '%lemon%'") + season;
        case Search::Company:
            return QStringLiteral("GradeId > 0  AND CompanyId = 7") + season;
        case Search::Season:
            break;
    }
    return QStringLiteral("GradeId > 0 ") + season;
}

void GradeQuery(benchmark::State& state, Search search, bool postgres) {
    if (postgres && qEnvironmentVariableIsEmpty("TOLVANE_TEST_PGHOST")) {
        state.SkipWithError("TOLVANE_TEST_PG* not set");
        return;
    }
    UsePlant(postgres);
    const QString criteria = SearchCriteria(search);
    int rows = 0;
    for (auto _ : state) {
        GradeListEntry grades;
        grades.LoadWhere(criteria);
        rows = 0;
        for (; !grades.EndOfSet(); grades.MoveNext()) {
            benchmark::DoNotOptimize(grades.GradeCode().size() + grades.Description().size() +
                                     grades.CompanyCode().size() + grades.GrowingYear());
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::pair<const char*, bool> engines[] = {{"Sqlite", false}, {"Postgres", true}};
    const std::pair<const char*, Search> searches[] = {
        {"Prefix", Search::Prefix},
        {"Description", Search::Description},
        {"Company", Search::Company},
        {"Season", Search::Season},
    };
    for (const auto& [engine, postgres] : engines) {
        for (const auto& [name, search] : searches) {
            const std::string title = std::string("GradeSearch/") + name + "/" + engine;
            benchmark::RegisterBenchmark(title.c_str(), GradeSearch, search, postgres)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(50)
                ->UseRealTime();
            const std::string query = std::string("GradeQuery/") + name + "/" + engine;
            benchmark::RegisterBenchmark(query.c_str(), GradeQuery, search, postgres)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(50)
                ->UseRealTime();
        }
    }
    const int status = BenchPlant::RunBenchmarks(argc, argv);
    plant.reset();  // the PostgreSQL database is dropped while the application runs
    return status;
}
