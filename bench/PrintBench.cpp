// The print parameters screen (frmPrintParms), driven as the operator drives it: the real
// screen offscreen, message boxes in test mode (none is expected; one shown fails the run).
//
//   PrintCommand/<plant>/<engine>       a 1,000-case print by the Print button: run mode on
//                                       a grade stage of a released run, How Many 1000 and
//                                       Copies 1 typed once, a fresh Start Case typed before
//                                       each print (new case numbers, so creation is timed
//                                       too). Timed from the click to its return: the
//                                       checks, the 1,000 stage cases created, the case
//                                       label job composed, the dispatcher Quillon started
//                                       and waited for, one 1,000-page PDF written into the
//                                       PDF folder (QUILLON_PDF_DIR). Right after each print
//                                       the very job the screen gave Quillon (its option
//                                       text from ProcessRunner's log) is started again on
//                                       its own, on the same 1,000 rows: the dispatcher
//                                       alone, side by side.
//                                       Counters: median_ms, p90_ms (the print),
//                                       dispatcher_ms (the dispatcher alone, median),
//                                       rest_ms (median of print minus dispatcher alone),
//                                       screen_ms, screen_p90_ms (the screen's own share:
//                                       the print less the life of its progress window,
//                                       which holds the dispatcher's run; the checks, the
//                                       cases, the record, the line after the print).
//   PrintProgress/<engine>              a 10,000-label print (5,000 cases of two copies) on
//                                       the demo plant: how often the progress window
//                                       repaints while it shows. Counters: max_gap_ms (the
//                                       longest time between two paints, the worst of the
//                                       runs), paints_per_s, shown_ms.
//   OpenScreen/<mode>/<plant>/<engine>  opening the screen for a grade: construction
//                                       through its load (the grade, its run and stage,
//                                       last prized case, profiles, printers, retag, the
//                                       rules). Free mode: a grade; Run mode: a grade
//                                       stage. Counters: median_ms, p90_ms, max_ms, and
//                                       first_ms (the first opening of the run: cold).
//
// <plant>: Demo (the demo plant) or Plant (20,000 grades, 1,000,000 cases: BenchPlant::Build,
// with 1,000 runs, a grade stage per grade and every case in its grade's stage).
// Targets: PrintCommand median under 1 s on SQLite, under 2 s on PostgreSQL (the demo
// plant), the screen's share under 30 ms; PrintProgress at least 5 paints a second
// throughout (no gap of 200 ms or more); OpenScreen under 100 ms. PostgreSQL runs need the
// TOLVANE_TEST_PG* variables (scripts/print-bench.sh starts a server).
#include "BenchPlant.h"
#include "DemoPlant.h"
#include "FormServices.h"
#include "MessageBox.h"
#include "PrintingTestSupport.h"
#include "ProcessRunner.h"
#include "RecordError.h"
#include "Session.h"
#include "TestDatabase.h"
#include "frmJobProgress.h"
#include "frmPrintParms.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kHowMany = 1000;
constexpr int kFirstStart = 100000;  // above every case of both plants

enum class Plant { Demo, Big };
enum class Mode { Free, Run };

// The demo plant's grade stage printed from (JTI-C2L-11 in a released run, StandardCase.btw)
// and its PACK1 station.
constexpr int kDemoPrintStage = 5;
constexpr int kDemoStation = 1;
constexpr int kDemoGrades = 10;
constexpr int kDemoStages = 11;

// The big plant's stage printed from: grade 12345, in run 618 (released).
constexpr int kBigPrintStage = 12345;
constexpr int kBigRuns = BenchPlant::Grades / 20;

using BenchPlant::Exec;
using BenchPlant::Scalar;
using BenchPlant::Series;

// What BenchPlant::Build leaves out and the print screen reads: grade types, descriptions
// and the format file; a station; 1,000 runs (every tenth prizing now, the others
// released); a grade stage per grade (20 to a run, the profile of the grade, the prizing
// header where the grade has one); every case in its grade's stage; 2,000 retag records.
void CompleteBigPlant(bool postgres) {
    const QString series = Series(postgres, BenchPlant::Grades);
    Exec(
        QStringLiteral("INSERT INTO gradetype (GradeTypeCode, GradeTypeDescription, Category, "
                       "SortSequence) VALUES ('LEAF', 'Leaf', 'CASE', 1), ('STRIP', 'Strip', "
                       "'CASE', 2)"));
    Exec(QStringLiteral("UPDATE grade SET GradeTypeId = 1 + GradeId % 2, GradeDescription = "
                        "'Grade ' || GradeId, LabelFormatFile = '%1'")
             .arg(DemoPlant::DefaultLabelFolder() + QStringLiteral("/StandardCase.btw")));
    Exec(
        QStringLiteral("INSERT INTO station (StationCode, StationDescription) VALUES ('PACK1', "
                       "'Packing line 1')"));
    Exec(QStringLiteral("INSERT INTO productionrun (RunDate, RunSequence, ShiftNumber, "
                        "CustomerCode, RunGradeCode, PackGradeCode, PrizingStatus, CompanyId) "
                        "SELECT '2011-10-04', n, 1 + n % 2, 'RBH', 'R' || n, 'G' || n, CASE WHEN "
                        "n % 10 = 0 THEN 'PR' ELSE 'RL' END, 1 FROM %1")
             .arg(Series(postgres, kBigRuns)));
    Exec(QStringLiteral("UPDATE prizedheader SET ProductionRunId = 1 + (GradeId - 1) / 20"));
    Exec(QStringLiteral("INSERT INTO prizedheaderstage (PrizedHeaderId, ProductionRunId, "
                        "GradeId, ContainerProfileId, Copies, IncludeFlag) SELECT CASE WHEN n % "
                        "20 = 0 THEN n / 20 ELSE 0 END, 1 + (n - 1) / 20, n, 1 + n % 9000, 1, "
                        "'Y' FROM %1")
             .arg(series));
    Exec(QStringLiteral("UPDATE container SET PrizedHeaderStageId = GradeId, StationId = 1"));
    Exec(QStringLiteral("INSERT INTO stationretag (GradeId, StationId, LastRetag) SELECT n * 10, "
                        "1, n FROM %1")
             .arg(Series(postgres, BenchPlant::Grades / 10)));
    Exec(postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

// One database at a time: the plant of one engine, with the label data source by which
// Quillon reaches it and the PDF folder it writes into.
struct Site {
    Plant plant = Plant::Demo;
    bool postgres = false;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TestLabelDataSource> source;
    QTemporaryDir pdfFolder;
    int nextStart = kFirstStart;
};

std::unique_ptr<Site> site;

Site& UseSite(Plant plant, bool postgres) {
    if (site && site->plant == plant && site->postgres == postgres)
        return *site;
    site.reset();
    site = std::make_unique<Site>();
    site->plant = plant;
    site->postgres = postgres;
    site->db = std::make_unique<TestDatabase>(postgres ? TestEngine::Postgres : TestEngine::Sqlite);
    site->source =
        std::make_unique<TestLabelDataSource>(*site->db, QStringLiteral("tolvane_print_bench"));
    if (plant == Plant::Demo) {
        DemoPlant::Fill(site->db->Admin(),
                        {DemoPlant::DefaultLabelFolder(), site->source->Name(), QString()});
    } else {
        BenchPlant::Build(postgres);
        CompleteBigPlant(postgres);
    }
    qputenv("QUILLON_PDF_DIR", site->pdfFolder.path().toLocal8Bit());
    Session& session = Session::instance();
    session.Reset();
    session.StationID = kDemoStation;
    session.LabelDataSource = site->source->Name();
    return *site;
}

bool Skip(benchmark::State& state, bool postgres) {
    if (postgres && !TestDatabase::PostgresAvailable()) {
        state.SkipWithError("TOLVANE_TEST_PG* not set");
        return true;
    }
    return false;
}

double Milliseconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

QString FirstMessage() {
    const QList<ShownMessage> shown = MessageBox::shown();
    return shown.isEmpty() ? QString()
                           : shown.first().title + QStringLiteral(": ") + shown.first().text;
}

void RemoveFiles(const QString& folder) {
    for (const QString& file : FilesIn(folder))
        QFile::remove(QDir(folder).filePath(file));
}

std::unique_ptr<frmPrintParms> OpenForStage(int stageId) {
    ScreenParms parms;
    parms.Text1 = QStringLiteral("RESTRICTED");
    parms.Id1 = stageId;
    PutScreenParms(parms, 0);
    return std::make_unique<frmPrintParms>();
}

// The life of the label job's progress window (a widget made on the print screen for the
// job, gone when it has ended), which holds the dispatcher's run: what of a print is not
// the screen's own work.
class JobWindowLife : public QObject {
public:
    explicit JobWindowLife(QWidget& screen) : m_screen(&screen) {
        m_clock.start();
        screen.installEventFilter(this);
    }
    ~JobWindowLife() override {
        if (m_screen)
            m_screen->removeEventFilter(this);
    }
    void Clear() {
        m_window = nullptr;
        m_born = m_gone = -1;
    }
    double Ms() const { return m_born < 0 || m_gone < 0 ? 0 : double(m_gone - m_born) / 1e6; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_screen)
            return false;
        QObject* child =
            event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved
                ? static_cast<QChildEvent*>(event)->child()
                : nullptr;
        // A child being destroyed is no widget any more: it is known by its address.
        if (event->type() == QEvent::ChildAdded && !m_window && child->isWidgetType()) {
            m_window = child;
            m_born = m_clock.nsecsElapsed();
        } else if (event->type() == QEvent::ChildRemoved && child == m_window && m_window) {
            m_gone = m_clock.nsecsElapsed();
        }
        return false;
    }

private:
    QPointer<QWidget> m_screen;
    QElapsedTimer m_clock;
    const QObject* m_window = nullptr;
    qint64 m_born = -1;
    qint64 m_gone = -1;
};

// The paints of the progress window while it shows (the window's own, whatever of it they
// cover), with the time of each.
class ProgressPaints : public QObject {
public:
    ProgressPaints() {
        m_clock.start();
        qApp->installEventFilter(this);
    }
    ~ProgressPaints() override { qApp->removeEventFilter(this); }
    // The longest time between two paints, and the paints a second.
    double LongestGapMs() const {
        double longest = 0;
        for (std::size_t i = 1; i < m_paints.size(); ++i)
            longest = std::max(longest, double(m_paints[i] - m_paints[i - 1]) / 1e6);
        return longest;
    }
    double ShownMs() const {
        return m_paints.size() < 2 ? 0 : double(m_paints.back() - m_paints.front()) / 1e6;
    }
    std::size_t Count() const { return m_paints.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<frmJobProgress*>(watched)) {
            m_paints.push_back(m_clock.nsecsElapsed());
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    std::vector<qint64> m_paints;
};

template <class T>
T* Control(QWidget& screen, const char* name) {
    T* control = screen.findChild<T*>(QString::fromLatin1(name));
    if (!control)
        throw RecordError(QStringLiteral("no control %1").arg(QLatin1String(name)));
    return control;
}

void PrintCommand(benchmark::State& state, Plant plant, bool postgres) {
    if (Skip(state, postgres))
        return;
    Site& at = UseSite(plant, postgres);
    const int stageId = plant == Plant::Demo ? kDemoPrintStage : kBigPrintStage;
    const int gradeId = Scalar(
        QStringLiteral("SELECT GradeId FROM prizedheaderstage WHERE PrizedHeaderStageId = %1")
            .arg(stageId));
    MessageBox::clearShown();
    auto screen = OpenForStage(stageId);
    screen->show();
    QApplication::processEvents();
    auto* print = Control<QPushButton>(*screen, "cmdPrint");
    auto* startCase = Control<QLineEdit>(*screen, "txtStartCase");
    Control<QLineEdit>(*screen, "txtCopies")->setText(QStringLiteral("1"));
    Control<QLineEdit>(*screen, "txtHowMany")->setText(QString::number(kHowMany));
    if (!print->isEnabled() || !MessageBox::shown().isEmpty()) {
        state.SkipWithError("Print is not enabled on the screen");
        return;
    }
    const QString pdfs = at.pdfFolder.path();
    RemoveFiles(pdfs);

    std::vector<double> prints, dispatcher, rest, screenShare;
    int pages = 0;
    JobWindowLife jobWindow(*screen);
    for (auto _ : state) {
        const int first = at.nextStart;
        at.nextStart += kHowMany;
        startCase->setText(QString::number(first));
        ProcessRunner::clearStarted();
        jobWindow.Clear();

        QElapsedTimer timer;
        timer.start();
        print->click();
        const double printMs = Milliseconds(timer);
        state.SetIterationTime(printMs / 1000);
        screenShare.push_back(printMs - jobWindow.Ms());

        const QList<StartedProcess> started = ProcessRunner::started();
        const int created = Scalar(QStringLiteral("SELECT COUNT(*) FROM container WHERE GradeId "
                                                  "= %1 AND PrizedHeaderStageId = %2 AND "
                                                  "ContainerNumber BETWEEN %3 AND %4")
                                       .arg(gradeId)
                                       .arg(stageId)
                                       .arg(first)
                                       .arg(first + kHowMany - 1));
        if (!MessageBox::shown().isEmpty() || started.size() != 1 || created != kHowMany ||
            FilesIn(pdfs).size() != 1) {
            const QString why = !MessageBox::shown().isEmpty()
                                    ? FirstMessage()
                                    : QStringLiteral("%1 dispatcher starts, %2 cases, %3 PDFs")
                                          .arg(started.size())
                                          .arg(created)
                                          .arg(FilesIn(pdfs).size());
            state.SkipWithError(qPrintable(QStringLiteral("the print did not go through: ") + why));
            break;
        }
        if (pages == 0)
            pages = PdfPageCount(QDir(pdfs).filePath(FilesIn(pdfs).first()));
        RemoveFiles(pdfs);

        // The same job on the same rows, the dispatcher alone (as RunLabelJob starts it).
        timer.restart();
        const ProcessResult alone = ProcessRunner::StartAndWait(
            started.first().program, started.first().arguments, std::nullopt, OnTimeOut::End);
        const double aloneMs = Milliseconds(timer);
        if (!alone.finished || alone.exitCode != 0 || FilesIn(pdfs).size() != 1) {
            state.SkipWithError(
                qPrintable(QStringLiteral("the dispatcher alone failed: ") + alone.lastErrorLine));
            break;
        }
        RemoveFiles(pdfs);
        prints.push_back(printMs);
        dispatcher.push_back(aloneMs);
        rest.push_back(printMs - aloneMs);
    }
    state.counters["median_ms"] = BenchPlant::Percentile(prints, 0.5);
    state.counters["p90_ms"] = BenchPlant::Percentile(prints, 0.9);
    state.counters["dispatcher_ms"] = BenchPlant::Percentile(dispatcher, 0.5);
    state.counters["rest_ms"] = BenchPlant::Percentile(rest, 0.5);
    state.counters["screen_ms"] = BenchPlant::Percentile(screenShare, 0.5);
    state.counters["screen_p90_ms"] = BenchPlant::Percentile(screenShare, 0.9);
    state.counters["pages"] = pages;
    state.SetItemsProcessed(static_cast<int64_t>(prints.size()) * kHowMany);
    screen.reset();
}

// A 10,000-label print on the demo plant, its progress window's paints counted.
void PrintProgress(benchmark::State& state, bool postgres) {
    constexpr int kCases = 5000;
    constexpr int kCopies = 2;
    if (Skip(state, postgres))
        return;
    Site& at = UseSite(Plant::Demo, postgres);
    MessageBox::clearShown();
    auto screen = OpenForStage(kDemoPrintStage);
    screen->show();
    QApplication::processEvents();
    Control<QLineEdit>(*screen, "txtCopies")->setText(QString::number(kCopies));
    Control<QLineEdit>(*screen, "txtHowMany")->setText(QString::number(kCases));
    auto* print = Control<QPushButton>(*screen, "cmdPrint");
    double longestGap = 0;
    std::vector<double> rates, shown;
    for (auto _ : state) {
        Control<QLineEdit>(*screen, "txtStartCase")->setText(QString::number(at.nextStart));
        at.nextStart += kCases;
        const ProgressPaints paints;
        QElapsedTimer timer;
        timer.start();
        print->click();
        state.SetIterationTime(Milliseconds(timer) / 1000);
        if (!MessageBox::shown().isEmpty() || FilesIn(at.pdfFolder.path()).size() != 1 ||
            paints.Count() < 2) {
            state.SkipWithError(
                qPrintable(QStringLiteral("the print did not go through: ") + FirstMessage()));
            break;
        }
        RemoveFiles(at.pdfFolder.path());
        longestGap = std::max(longestGap, paints.LongestGapMs());
        rates.push_back(double(paints.Count() - 1) * 1000 / paints.ShownMs());
        shown.push_back(paints.ShownMs());
    }
    state.counters["max_gap_ms"] = longestGap;
    state.counters["paints_per_s"] = BenchPlant::Percentile(rates, 0.5);
    state.counters["shown_ms"] = BenchPlant::Percentile(shown, 0.5);
    state.counters["labels"] = kCases * kCopies;
    screen.reset();
}

void OpenScreen(benchmark::State& state, Mode mode, Plant plant, bool postgres) {
    if (Skip(state, postgres))
        return;
    UseSite(plant, postgres);
    const int count = mode == Mode::Free
                          ? (plant == Plant::Demo ? kDemoGrades : BenchPlant::Grades)
                          : (plant == Plant::Demo ? kDemoStages : BenchPlant::Grades);
    MessageBox::clearShown();
    QRandomGenerator random(42);
    std::vector<double> times;
    for (auto _ : state) {
        ScreenParms parms;
        parms.Text1 = mode == Mode::Run ? QStringLiteral("RESTRICTED") : QString();
        parms.Id1 = 1 + static_cast<int>(random.bounded(count));
        PutScreenParms(parms, 0);

        QElapsedTimer timer;
        timer.start();
        auto screen = std::make_unique<frmPrintParms>();
        const double ms = Milliseconds(timer);
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);

        if (!MessageBox::shown().isEmpty()) {
            state.SkipWithError(
                qPrintable(QStringLiteral("a message on opening: ") + FirstMessage()));
            break;
        }
        screen.reset();
        QApplication::processEvents();  // deferred deletions
    }
    state.counters["median_ms"] = BenchPlant::Percentile(times, 0.5);
    state.counters["p90_ms"] = BenchPlant::Percentile(times, 0.9);
    state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    state.counters["first_ms"] = times.empty() ? 0 : times.front();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageBox::setTestMode(true);  // a message would stop the run; none is expected
    const std::pair<const char*, bool> engines[] = {{"Sqlite", false}, {"Postgres", true}};
    const std::pair<const char*, Plant> plants[] = {{"Demo", Plant::Demo}, {"Plant", Plant::Big}};
    const std::pair<const char*, Mode> modes[] = {{"Free", Mode::Free}, {"Run", Mode::Run}};
    for (const auto& [engine, postgres] : engines) {
        for (const auto& [plantName, plant] : plants) {
            for (const auto& [modeName, mode] : modes) {
                const std::string name =
                    std::string("OpenScreen/") + modeName + "/" + plantName + "/" + engine;
                benchmark::RegisterBenchmark(name.c_str(), OpenScreen, mode, plant, postgres)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(200)
                    ->UseManualTime();
            }
            const std::string name = std::string("PrintCommand/") + plantName + "/" + engine;
            benchmark::RegisterBenchmark(name.c_str(), PrintCommand, plant, postgres)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(21)
                ->UseManualTime();
        }
        const std::string name = std::string("PrintProgress/") + engine;
        benchmark::RegisterBenchmark(name.c_str(), PrintProgress, postgres)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseManualTime();
    }
    const int status = BenchPlant::RunBenchmarks(argc, argv);
    site.reset();  // the PostgreSQL database is dropped while the application runs
    return status;
}
