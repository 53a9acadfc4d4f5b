#pragma once

#include <QString>

#include <vector>

// A plant at scale for the benchmarks, built with set-based inserts on either engine over
// the record library's connection.
namespace BenchPlant {

constexpr int Grades = 20000;
constexpr int Cases = 1000000;

// Runs one statement; throws RecordError with the statement's start when it fails.
void Exec(const QString& sql);
// The first column of the first row of a query, as a whole number; throws RecordError.
int Scalar(const QString& sql);
// Rows n = 1..count of a number series, to select from in a set-based insert.
QString Series(bool postgres, int count);

// The value below which that fraction (0 to 1) of the values lies (nearest rank); 0 for none.
double Percentile(std::vector<double> values, double fraction);

// Runs the benchmarks registered so far with the command line's options and shuts the
// library down; a RecordError ends the run with its message. Returns the exit status.
int RunBenchmarks(int& argc, char** argv);

// 20,000 grades over two years, 50 cases each (1,000,000), a profile per grade, some
// grades in prizing, about a tenth of the cases in inventory. Grade n: company code
// 'C' || n % 997, prized grade 100 + n % 900, growing year 2009 + n % 2, cases 1 to 50.
void Build(bool postgres);

}  // namespace BenchPlant
