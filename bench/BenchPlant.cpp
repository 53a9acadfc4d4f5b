/*
 * Fills an empty database with a large plant using set-based inserts, one statement per table, on
 * either SQLite or PostgreSQL. Exec and Scalar run SQL on the record library's connection and turn
 * failures into RecordError. RunBenchmarks catches those errors so a failed set-up ends the run
 * with a message and status 1. Percentile summarises timing samples.
 */
#include "BenchPlant.h"

#include "Database.h"
#include "RecordError.h"

#include <benchmark/benchmark.h>

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace BenchPlant {

void Exec(const QString& sql) {
    QSqlQuery query(Database::Connection());
    if (!query.exec(sql)) {
        // Only the statement's first 200 characters go into the message, since the set-based
        // inserts can be long.
        throw RecordError(query.lastError().text() + u'\n' + sql.left(200));
    }
}

int Scalar(const QString& sql) {
    QSqlQuery query(Database::Connection());
    // A query that returns no row also throws.
    if (!query.exec(sql) || !query.next()) {
        throw RecordError(query.lastError().text());
    }
    return query.value(0).toInt();
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: the index is fraction × (size − 1), rounded. For example, with 5 values and
    // fraction 0.9, 0.9 × 4 + 0.5 = 4.1 gives index 4, the largest. A fraction outside 0 to 1
    // would index out of range.
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

int RunBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    int status = 0;
    try {
        // Only RecordError is caught here; any other exception is not.
        benchmark::RunSpecifiedBenchmarks();
    } catch (const RecordError& error) {
        fprintf(stderr, "bench failed: %s\n", qPrintable(error.message()));
        status = 1;
    }
    benchmark::Shutdown();
    return status;
}

QString Series(bool postgres, int count) {
    // On SQLite, a recursive CTE gives the same rows n = 1..count that generate_series gives on
    // PostgreSQL.
    return postgres ? QStringLiteral("generate_series(1, %1) AS s(n)").arg(count)
                    : QStringLiteral(
                          "(WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                          "FROM r WHERE n < %1) SELECT n FROM r)")
                          .arg(count);
}

void Build(bool postgres) {
    Exec(QStringLiteral(
        "INSERT INTO company (CompanyCode, CompanyName) VALUES ('RBH', 'Rosebank')"));
    Exec(QStringLiteral("INSERT INTO unitofmeasure (UomCode) VALUES ('KG')"));
    // 9,000 profiles, each with a net weight of n / 100 and a gross weight 2 above it. For
    // example, profile 150 is net 1.5 and gross 3.5.
    Exec(QStringLiteral(
             "INSERT INTO containerprofile (GrossWeight, TareWeight, NetWeight, WeightUomId) "
             "SELECT 2 + n / 100.0, 2, n / 100.0, 1 FROM %1")
             .arg(Series(postgres, 9000)));
    Exec(QStringLiteral("INSERT INTO grade (GradeCode, CompanyId, GrowingYear, PrizedCompanyCode, "
                        "PrizedGradeCode) SELECT 'G' || n, 1, 2009 + n % 2, 'C' || (n % 997), "
                        "'' || (100 + n % 900) FROM %1")
             .arg(Series(postgres, Grades)));
    // Grade n gets profile 1 + n % 9000, so grade 9000 wraps to profile 1.
    Exec(QStringLiteral("INSERT INTO gradecase (GradeId, ContainerProfileId, DefaultFlag) "
                        "SELECT n, 1 + n % 9000, 'Y' FROM %1")
             .arg(Series(postgres, Grades)));
    // A header for every 20th grade: 1,000 headers, for grades 20, 40, …, 20,000.
    Exec(QStringLiteral("INSERT INTO prizedheader (ProductionRunId, GradeId, PrizingState) "
                        "SELECT 1, n * 20, 1 + n % 3 FROM %1")
             .arg(Series(postgres, Grades / 20)));
    // Case n goes to grade 1 + (n − 1) / 50 with number 1 + (n − 1) % 50. For example, case 51 is
    // grade 2, number 1. Every tenth case is 'IN'.
    Exec(QStringLiteral(
             "INSERT INTO container (GradeId, ContainerNumber, ContainerStatus, NetWeight) "
             "SELECT 1 + (n - 1) / 50, 1 + (n - 1) % 50, CASE WHEN n % 10 = 0 THEN 'IN' "
             "ELSE 'PR' END, 90.41 FROM %1")
             .arg(Series(postgres, Cases)));
    // Gathers planner statistics on the newly filled tables.
    Exec(QStringLiteral("ANALYZE"));
}

}  // namespace BenchPlant
