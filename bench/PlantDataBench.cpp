// A plant's data in and out at plant scale, through the real tolvane-admin (a child process,
// as an administrator runs it), on each engine:
//
//   Import/<engine>     import of 200 companies, 30 case profiles and 20,000 grades with
//                       three profiles each (and the kinds they refer to) into an empty
//                       database of the schema: all eight files at once.
//   Check/<engine>      import --check of the same files on an empty database.
//   Export/<engine>     export of every kind of a database holding that plant.
//   ImportBigFile/Sqlite  import of a grades file of 100 MB (about 850,000 grades): its time
//                       and the program's resident peak (counter max_rss_mb).
//
// Each figure is the child's wall time (UseManualTime), counter max_rss_mb its resident
// peak. Targets: import under 5 s on SQLite and 10 s on PostgreSQL, check under 3 s,
// export under 2 s; the 100 MB file under 300 MB resident. Run by
// scripts/plant-data-bench.sh.
#include "BenchPlant.h"
#include "TestDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kCompanies = 200;
constexpr int kProfiles = 30;
constexpr qint64 kBigFileBytes = 100LL * 1024 * 1024;

// What a run of tolvane-admin took.
struct AdminRun {
    double seconds = 0;
    double maxRssMb = 0;
};

// Runs tolvane-admin (beside this program) with the arguments, the input on its standard
// input; throws when it fails.
AdminRun RunAdmin(const QStringList& arguments, const QByteArray& input) {
    std::vector<QByteArray> store{
        (QCoreApplication::applicationDirPath() + QStringLiteral("/tolvane-admin")).toUtf8()};
    for (const QString& argument : arguments) {
        store.push_back(argument.toUtf8());
    }
    std::vector<char*> argv;
    for (QByteArray& argument : store) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int feed[2];
    if (pipe(feed) != 0) {
        throw std::runtime_error("no pipe");
    }
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(feed[0], STDIN_FILENO);
        close(feed[0]);
        close(feed[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(feed[0]);
    if (write(feed[1], input.constData(), static_cast<size_t>(input.size())) != input.size()) {
        // a child that ended early; its status says why
    }
    close(feed[1]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    const AdminRun run{static_cast<double>(timer.nsecsElapsed()) / 1e9,
                       static_cast<double>(usage.ru_maxrss) / 1024.0};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("tolvane-admin " + arguments.first().toStdString() + " failed");
    }
    return run;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

// One grade row: company, grade code, year, ..., its default and two more profiles.
QByteArray GradeRow(int n) {
    const int profile = n % kProfiles;
    return QStringLiteral(
               "C%1,G%2,%3,Grade %2 of the bench,LEAF,L%4,,C%1,%5,,StandardCase.btw,"
               "1,N,,Y,N,P%6,P%7 P%8\n")
        .arg(n % kCompanies, 3, 10, QChar(u'0'))
        .arg(n, 7, 10, QChar(u'0'))
        .arg(2000 + n % 100)
        .arg(n % 20, 2, 10, QChar(u'0'))
        .arg(100 + n % 900)
        .arg(profile, 2, 10, QChar(u'0'))
        .arg((profile + 1) % kProfiles, 2, 10, QChar(u'0'))
        .arg((profile + 2) % kProfiles, 2, 10, QChar(u'0'))
        .toUtf8();
}

const QByteArray kGradeHeader =
    "Company,Grade,Year,Description,Type,Location,LocationType,PrizedCompany,PrizedGrade,"
    "AltGrade,LabelFormat,FirstCase,SampleSuppressed,BatchNo,Active,Deleted,DefaultProfile,"
    "Profiles\n";

// Every kind's file of the bench plant, in the folder; grades of `grades` rows, or as many
// as fill `gradeBytes`.
void WritePlant(const QString& folder, int grades, qint64 gradeBytes = 0) {
    QDir().mkpath(folder);
    const auto path = [&folder](const char* name) { return QDir(folder).filePath(name); };
    WriteFile(
        path("production-settings.csv"),
        "PlantName,LabelDataSource,LabelFolder\nBench Plant,plant,/usr/share/tolvane/labels\n");
    WriteFile(path("units.csv"), "Code,Description\nKG,Kilograms\nLB,Pounds\n");
    WriteFile(path("location-types.csv"), "Type,Growing\nGrowing Location,Y\nWarehouse,N\n");
    WriteFile(path("grade-types.csv"), "Code,Category\nLEAF,CASE\nSTEM,STEM\n");
    QByteArray companies = "Code,Name,Customer\n";
    for (int n = 0; n < kCompanies; ++n) {
        companies +=
            QStringLiteral("C%1,Company %1 of the bench,Y\n").arg(n, 3, 10, QChar(u'0')).toUtf8();
    }
    WriteFile(path("companies.csv"), companies);
    QByteArray locations = "Code,Type,Name,Company\n";
    for (int n = 0; n < 20; ++n) {
        locations += QStringLiteral("L%1,Growing Location,Location %1,C000\n")
                         .arg(n, 2, 10, QChar(u'0'))
                         .toUtf8();
    }
    WriteFile(path("locations.csv"), locations);
    QByteArray profiles = "Code,Gross,Tare,Net,Unit\n";
    for (int n = 0; n < kProfiles; ++n) {
        profiles += QStringLiteral("P%1,%2.50,2.50,%3.00,KG\n")
                        .arg(n, 2, 10, QChar(u'0'))
                        .arg(100 + n)
                        .arg(98 + n)
                        .toUtf8();
    }
    WriteFile(path("case-profiles.csv"), profiles);
    QFile file(path("grades.csv"));
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write grades.csv");
    }
    file.write(kGradeHeader);
    for (int n = 0; n < grades || file.size() < gradeBytes; ++n) {
        file.write(GradeRow(n));
    }
}

// The bench plant's files, written once.
const QStringList& PlantFiles() {
    static QTemporaryDir folder;
    static QStringList files;
    if (files.isEmpty()) {
        WritePlant(folder.path(), BenchPlant::Grades);
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files, QDir::Name)) {
            files << QDir(folder.path()).filePath(name);
        }
    }
    return files;
}

// TARGET of tolvane-admin for a test database, and the input that precedes any other.
QStringList Target(const TestDatabase& db) {
    if (db.Engine() == TestEngine::Sqlite) {
        return {db.Name()};
    }
    return {QStringLiteral("--server"), db.Server(),   QStringLiteral("--database"), db.Name(),
            QStringLiteral("--admin"),  db.AdminUser()};
}

QByteArray AdminInput(const TestDatabase& db) {
    return db.Engine() == TestEngine::Sqlite ? QByteArray() : db.AdminPassword().toUtf8() + '\n';
}

AdminRun Import(const TestDatabase& db, const QStringList& options, const QStringList& files) {
    return RunAdmin(QStringList{QStringLiteral("import")} + Target(db) + options + files,
                    AdminInput(db));
}

void Report(benchmark::State& state, const AdminRun& run) {
    state.SetIterationTime(run.seconds);
    state.counters["max_rss_mb"] = run.maxRssMb;
}

bool Skipped(benchmark::State& state, TestEngine engine) {
    if (engine == TestEngine::Postgres && !TestDatabase::PostgresAvailable()) {
        state.SkipWithError("no PostgreSQL server (TOLVANE_TEST_PG*)");
        return true;
    }
    return false;
}

void ImportPlant(benchmark::State& state, TestEngine engine) {
    if (Skipped(state, engine)) {
        return;
    }
    for (auto _ : state) {
        const TestDatabase db(engine);
        Report(state, Import(db, {}, PlantFiles()));
    }
}

void CheckPlant(benchmark::State& state, TestEngine engine) {
    if (Skipped(state, engine)) {
        return;
    }
    const TestDatabase db(engine);
    for (auto _ : state) {
        Report(state, Import(db, {QStringLiteral("--check")}, PlantFiles()));
    }
}

void ExportPlant(benchmark::State& state, TestEngine engine) {
    if (Skipped(state, engine)) {
        return;
    }
    const TestDatabase db(engine);
    Import(db, {}, PlantFiles());
    QTemporaryDir out;
    for (auto _ : state) {
        Report(state, RunAdmin(QStringList{QStringLiteral("export")} + Target(db) +
                                   QStringList{out.path()},
                               AdminInput(db)));
    }
}

void ImportBigFile(benchmark::State& state) {
    QTemporaryDir folder;
    WritePlant(folder.path(), 0, kBigFileBytes);
    QStringList files;
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files, QDir::Name)) {
        files << QDir(folder.path()).filePath(name);
    }
    state.counters["grades_file_mb"] =
        static_cast<double>(QFile(QDir(folder.path()).filePath("grades.csv")).size()) / 1048576.0;
    for (auto _ : state) {
        const TestDatabase db(TestEngine::Sqlite);
        Report(state, Import(db, {}, files));
    }
}

// Registers a benchmark whose tolvane-admin failing is reported as its error, not a crash.
benchmark::internal::Benchmark* Register(const std::string& name,
                                         std::function<void(benchmark::State&)> run,
                                         int iterations) {
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [run](benchmark::State& state) {
                                            try {
                                                run(state);
                                            } catch (const std::exception& error) {
                                                state.SkipWithError(error.what());
                                            }
                                        })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (const TestEngine engine : {TestEngine::Sqlite, TestEngine::Postgres}) {
        const std::string name = EngineName(engine);
        Register(
            "Import/" + name, [engine](benchmark::State& s) { ImportPlant(s, engine); }, 3);
        Register(
            "Check/" + name, [engine](benchmark::State& s) { CheckPlant(s, engine); }, 3);
        Register(
            "Export/" + name, [engine](benchmark::State& s) { ExportPlant(s, engine); }, 3);
    }
    Register("ImportBigFile/Sqlite", ImportBigFile, 1);
    return BenchPlant::RunBenchmarks(argc, argv);
}
