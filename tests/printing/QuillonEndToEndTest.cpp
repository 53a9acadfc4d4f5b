/*
 * End-to-end tests of label jobs. Jobs are composed from database records as the print screens
 * compose them, then run in-process through RunLabelJob or through the Quillon dispatcher, and the
 * resulting PDFs are read back as barcodes. QuillonEndToEnd runs once per engine, SQLite and
 * PostgreSQL, over the filled demo plant. QuillonSmallPlant uses MakePlant on an embedded database
 * to test failure exit codes, hostile texts, refused printers and printing through CUPS. Tests set
 * QUILLON_PDF_DIR through ScopedEnv to catch output in a temporary folder, or set it empty when
 * the job is meant to reach a CUPS printer.
 */
#include "CaseBarcode.h"
#include "ContainerProfile.h"
#include "Criteria.h"
#include "DemoPlant.h"
#include "Grade.h"
#include "LabelJob.h"
#include "LabelQueries.h"
#include "PrintingTestSupport.h"
#include "PrizedCase.h"
#include "ProductionSettings.h"
#include "RunLabelJob.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

// A small plant: one company, a station, one case profile, the grade of the sample
// barcode (RBH 803, 2010) with a next year's twin of the same codes, and a grade whose
// codes do not fit the fixed barcode (a quote in the company code).
struct Plant {
    // Ids returned by the inserts in MakePlant, so tests can address these rows.
    int station = 0;
    int profile = 0;
    int grade = 0;
    int nextYearGrade = 0;
    int quoteGrade = 0;
};

// A company name as hostile as the office can type one; the label must still print.
const QString kHostileName =
    QStringLiteral("Ränder & Söhne 'Leaf' \"Co\"; -- 100% _x_ ") + QString(200, u'W');

// Both the 2010 grade and its 2011 twin get three cases from 12150, with the same prized codes. A
// case query therefore returns the right three rows only when it also filters on year. The quote
// grade gets a single case numbered 7.
Plant MakePlant(const TestDatabase& db) {
    Plant plant;
    const int kg = db.Insert(QStringLiteral("unitofmeasure"), QStringLiteral("UomId"),
                             QStringLiteral("UomCode, UomDescription"), {"KG", "Kilograms"});
    const int company =
        db.Insert(QStringLiteral("company"), QStringLiteral("CompanyId"),
                  QStringLiteral("CompanyCode, CompanyName"), {"RBH", kHostileName});
    plant.station =
        db.Insert(QStringLiteral("station"), QStringLiteral("StationID"),
                  QStringLiteral("StationCode, StationDescription"), {"ST01", "Line 1"});
    plant.profile = db.Insert(
        QStringLiteral("containerprofile"), QStringLiteral("ContainerProfileId"),
        QStringLiteral("GrossWeight, TareWeight, NetWeight, WeightUomId"), {92.41, 2.0, 90.41, kg});
    const QString gradeColumns = QStringLiteral(
        "GradeCode, GradeDescription, CompanyId, GrowingYear, PrizedCompanyCode, PrizedGradeCode, "
        "JtiBatchNo");
    plant.grade = db.Insert(QStringLiteral("grade"), QStringLiteral("GradeId"), gradeColumns,
                            {"C803", "Flue-cured 803", company, 2010, "RBH", "803", "B-17"});
    plant.nextYearGrade =
        db.Insert(QStringLiteral("grade"), QStringLiteral("GradeId"), gradeColumns,
                  {"C803N", "Flue-cured 803", company, 2011, "RBH", "803", "B-18"});
    plant.quoteGrade = db.Insert(QStringLiteral("grade"), QStringLiteral("GradeId"), gradeColumns,
                                 {"Q8A", "Quoted", company, 2012, "O'B", "8A", ""});
    db.Insert(QStringLiteral("userdefinedstring"), QStringLiteral("UserDefinedStringId"),
              QStringLiteral("TableName, RecordId, Sequence, StringValue"),
              {"Grade", plant.grade, 1, "Export"});
    PrizedCase cases;
    cases.CreateCases(plant.grade, 12150, 3, plant.station, plant.profile, 1, QDate(2010, 10, 5));
    cases.CreateCases(plant.nextYearGrade, 12150, 3, plant.station, plant.profile, 1,
                      QDate(2011, 10, 5));
    cases.CreateCases(plant.quoteGrade, 7, 1, plant.station, plant.profile, 1, QDate(2012, 1, 2));
    return plant;
}

// The demo plant, its label folder the shipped formats and its label data source this
// test's database (the file, or a PostgreSQL service naming it). The jobs are composed
// from the records exactly as the print screens compose them.
class QuillonEndToEnd : public ::testing::TestWithParam<TestEngine> {
protected:
    // The test database is checked first, so a missing PostgreSQL server skips the test instead of
    // failing. The data source is created before DemoPlant::Fill, because Fill stores its name,
    // and the settings are read back afterwards to get what Fill wrote.
    void SetUp() override {
        m_db = std::make_unique<TestDatabase>(GetParam());
        if (!m_db->Ready()) {
            GTEST_SKIP() << "no PostgreSQL test server (TOLVANE_TEST_PG* not set)";
        }
        m_service =
            std::make_unique<TestLabelDataSource>(*m_db, QStringLiteral("tolvane_labels_test"));
        const QString dataSource = m_service->Name();
        DemoPlant::Fill(m_db->Admin(),
                        {QFileInfo(ShippedLabel(QStringLiteral("StandardCase.btw"))).absolutePath(),
                         dataSource, QString()});
        ProductionSettings settings;
        settings.LoadWhere(QStringLiteral("ProductionSettingsId > 0"), 1);
        m_labelDataSource = settings.LabelDataSource();
        m_labelFolder = settings.LabelFolder();
    }

    // The case label job of the print parameters screen for a grade and a range.
    LabelJob CaseLabelJob(const QString& gradeCode, const QString& first, const QString& last,
                          const QString& copies) const {
        Grade grade;
        // SqlText quotes the code for the WHERE text.
        grade.LoadWhere(QStringLiteral("GradeCode = ") + SqlText(gradeCode));
        // The printer name holds "]", the character that closes each option in the "-x[...]"
        // option text, so the jobs built from it must survive such a name.
        return MakeCaseLabelJob(
            grade.LabelFormatFile(), copies, m_labelDataSource, QStringLiteral("Label ] Printer"),
            BuildCaseLabelQuery(grade.GradeId(), grade.PrizedGradeCode(), grade.PrizedCompanyCode(),
                                grade.GrowingYear(), first, last));
    }

    // Returns empty when the folder holds zero or several files, so a test does not read the wrong
    // PDF.
    QString OnlyPdf() const {
        const QStringList files = FilesIn(m_pdfFolder.path());
        return files.size() == 1 ? m_pdfFolder.filePath(files.first()) : QString();
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TestLabelDataSource> m_service;
    QString m_labelDataSource;
    QString m_labelFolder;
    QTemporaryDir m_pdfFolder;
};

TEST_P(QuillonEndToEnd, CaseLabelJobPrintsOnePagePerLabelAndCopyWithReadableBarcodes) {
    const ScopedEnv pdfFolder("QUILLON_PDF_DIR", m_pdfFolder.path());
    // "012100" with a leading zero to "12104" covers five cases, 12100 to 12104. At 2 copies each,
    // that makes the 10 pages checked below.
    const LabelJob job = CaseLabelJob(QStringLiteral("RBH-803-10"), QStringLiteral("012100"),
                                      QStringLiteral("12104"), QStringLiteral("2"));
    EXPECT_TRUE(job.FormatFile.endsWith(QStringLiteral("/RbhCase.btw")));
    // Runs the job in this process, unlike the other tests, which start the dispatcher.
    const LabelJobResult result = RunLabelJob(job);
    EXPECT_TRUE(result.printed) << result.reason.toStdString();

    const QString pdf = OnlyPdf();
    ASSERT_FALSE(pdf.isEmpty()) << FilesIn(m_pdfFolder.path()).join(u',').toStdString();
    EXPECT_EQ(PdfPageCount(pdf), 10);
    const QList<QStringList> pages = DecodeAsPrintedAt203Dpi(pdf);
    ASSERT_EQ(pages.size(), 10);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(pages[i].size(), 1) << "page " << i + 1;
        const QString& text = pages[i].first();
        EXPECT_EQ(CaseBarcode::DecodeFormat(text), CaseBarcode::Format1) << text.toStdString();
        EXPECT_EQ(CaseBarcode::CompanyCode(text), QStringLiteral("RBH"));
        EXPECT_EQ(CaseBarcode::GradeCode(text), QStringLiteral("803"));
        EXPECT_EQ(CaseBarcode::GrowingYear(text), 2010);
        // Page i belongs to case 12100 + i / 2, so pages 0 and 1 are both case 12100.
        EXPECT_EQ(CaseBarcode::CaseNumber(text), 12100 + i / 2);  // each case's copies together
        EXPECT_DOUBLE_EQ(CaseBarcode::NetWeight(text), 90.41);
    }
}

// The print command creates the range's cases first, then prints them; a company code
// with a quote goes through the query and onto the barcode.
TEST_P(QuillonEndToEnd, NewCasesOfAGradeWithAQuoteInItsCodePrint) {
    // The demo plant's grade whose prized company code holds a quote.
    Grade grade;
    grade.LoadWhere(QStringLiteral("GradeCode = 'ONL-B2O-11'"));
    ASSERT_EQ(grade.PrizedCompanyCode(), QStringLiteral("O'N"));
    const int station =
        m_db->Scalar(QStringLiteral("SELECT StationID FROM station WHERE StationCode = 'PACK2'"))
            .toInt();
    const int profile =
        m_db->Scalar(QStringLiteral("SELECT ContainerProfileId FROM gradecase WHERE GradeId = ?"),
                     {grade.GradeId()})
            .toInt();
    PrizedCase cases;
    // Two cases starting at number 7, matching the 7 to 8 range printed below.
    cases.CreateCases(grade.GradeId(), 7, 2, station, profile, 1, QDate(2011, 10, 5));
    const ScopedEnv pdfFolder("QUILLON_PDF_DIR", m_pdfFolder.path());

    const ToolRun run = RunQuillon(
        BuildLabelJobOptions(CaseLabelJob(QStringLiteral("ONL-B2O-11"), QStringLiteral("7"),
                                          QStringLiteral("8"), QStringLiteral("1"))));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // An empty path from OnlyPdf yields no pages, so the size check below catches a missing or
    // extra file.
    const QList<QStringList> pages = DecodeAsPrintedAt203Dpi(OnlyPdf());
    ASSERT_EQ(pages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(pages[i].size(), 1);
        EXPECT_EQ(CaseBarcode::CompanyCode(pages[i].first()), QStringLiteral("O'N"));
        EXPECT_EQ(CaseBarcode::GradeCode(pages[i].first()), QStringLiteral("B2O"));
        EXPECT_EQ(CaseBarcode::GrowingYear(pages[i].first()), 2011);
        EXPECT_EQ(CaseBarcode::CaseNumber(pages[i].first()), 7 + i);
    }
}

// The run-wide format lists every stem and by-product grade of the run and needs no grade or
// weights. The single-grade format gets one grade id and the profile's weights as extra options.
TEST_P(QuillonEndToEnd, StemLabelJobsPrintTheRunsStemAndByProductGrades) {
    const int run =
        m_db->Scalar(QStringLiteral(
                         "SELECT ProductionRunId FROM productionrun WHERE RunGradeCode = 'L3L-F'"))
            .toInt();
    Grade stem;
    stem.LoadWhere(QStringLiteral("GradeCode = 'FWK-STM-11'"));
    ContainerProfile profile;
    profile.LoadWhere(
        QStringLiteral("ContainerProfileId = ") +
        m_db->Scalar(QStringLiteral("SELECT ContainerProfileId FROM gradecase WHERE GradeId = ?"),
                     {stem.GradeId()})
            .toString());
    const ScopedEnv pdfFolder("QUILLON_PDF_DIR", m_pdfFolder.path());

    struct Case {
        const char* format;
        std::optional<int> grade;
        QString weights;
        QStringList expected;
    };
    const Case cases[] = {
        {"/PrizingGrades.btw", std::nullopt, QString(), {"FWK-BYP-11", "FWK-STM-11"}},
        {"/SingleStemPrizingGrade.btw",
         stem.GradeId(),
         BuildWeightOptions(profile.GrossWeight(), profile.TareWeight(), profile.NetWeight()),
         {"FWK-STM-11"}},
    };
    for (const Case& c : cases) {
        const LabelJob job =
            MakeStemListJob(m_labelFolder, m_labelDataSource, QStringLiteral("Stems"),
                            BuildStemGradeQuery(run, c.grade), c.weights);
        EXPECT_TRUE(job.FormatFile.endsWith(QString::fromLatin1(c.format)));
        const ToolRun result = RunQuillon(BuildLabelJobOptions(job));
        ASSERT_EQ(result.exitCode, 0) << c.format << ": " << result.err.toStdString();
        const QList<QStringList> pages = DecodeAsPrintedAt203Dpi(OnlyPdf());
        QStringList decoded;
        for (const QStringList& page : pages) {
            decoded << page;
        }
        // Sorted so that the comparison does not depend on the order in which pages come out.
        decoded.sort();
        EXPECT_EQ(decoded, c.expected) << c.format;
        // The PDF folder is emptied after each case, so OnlyPdf sees only the next job's file.
        for (const QString& file : FilesIn(m_pdfFolder.path())) {
            QFile::remove(m_pdfFolder.filePath(file));
        }
    }
}

// Names each instance after its engine instead of an index.
INSTANTIATE_TEST_SUITE_P(Engines, QuillonEndToEnd,
                         ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace

namespace {

// Jobs over the small plant of MakePlant on an embedded database: hostile texts, every way
// a job can fail, and printing through CUPS.
class QuillonSmallPlant : public ::testing::Test {
protected:
    // Three formats made to fail. The first lacks a height, so it breaks at its second line. The
    // second names a column the query does not return. The third puts the grade description into a
    // barcode.
    void SetUp() override {
        m_plant = MakePlant(m_db);
        m_badFormat =
            WriteFile(QStringLiteral("bad.btw"), "tolvane-label version=1\nlabel width=50\n");
        m_needsColumn = WriteFile(QStringLiteral("column.btw"),
                                  "tolvane-label version=1\nlabel width=50 height=30\n"
                                  "text x=1 y=1 value=\"{NoSuchColumn}\"\n");
        m_descriptionBarcode =
            WriteFile(QStringLiteral("description.btw"),
                      "tolvane-label version=1\nlabel width=80 height=30\n"
                      "barcode x=1 y=1 w=78 h=20 value=\"{GradeDescription}\"\n");
    }

    // Returns the full path that the option text needs.
    QString WriteFile(const QString& name, const QByteArray& content) {
        QFile file(m_files.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    }

    QString Options(const QString& format, const QString& dataSource, const QString& query,
                    const QString& copies = QStringLiteral("1"),
                    const QString& printer = QStringLiteral("Zebra")) const {
        return BuildLabelJobOptions(MakeCaseLabelJob(format, copies, dataSource, printer, query));
    }

    QString CaseQuery(const QString& first = QStringLiteral("12150"),
                      const QString& last = QStringLiteral("12152")) const {
        // Pins the grade id together with its codes and 2010, the three cases MakePlant created
        // from 12150.
        return BuildCaseLabelQuery(m_plant.grade, "803", "RBH", 2010, first, last);
    }

    // The container row count before and after shows that no run wrote, including the delete
    // attempts.
    int CaseCount() const {
        return m_db.Scalar(QStringLiteral("SELECT count(*) FROM container")).toInt();
    }

    TestDatabase m_db;
    Plant m_plant;
    QTemporaryDir m_files;
    QTemporaryDir m_pdfFolder;
    QString m_badFormat;
    QString m_needsColumn;
    QString m_descriptionBarcode;
};

// Each failure is one line on standard error, its own exit status, and no file in the
// PDF folder; no query writes anything.
TEST_F(QuillonSmallPlant, EachFailureIsOneLineAnExitStatusAndNothingPrinted) {
    // Only the quote grade gets text that Code 128 cannot carry, so only the description barcode
    // case fails at encoding.
    m_db.Exec(QStringLiteral("UPDATE grade SET GradeDescription = ? WHERE GradeId = ?"),
              {QStringLiteral("漢字 cannot be Code 128"), m_plant.quoteGrade});
    const QString standard = ShippedLabel(QStringLiteral("StandardCase.btw"));
    const QString db = m_db.Name();
    struct Case {
        const char* what;
        QString options;
        int exitCode;
        const char* messagePart;
    };
    // Per this table, the exit status grows with the stage that fails: 1 for options, 2 for the
    // format, 3 for the data source, 4 for the query, 5 for empty results and 7 for a barcode that
    // cannot be encoded. Status 6 belongs to the printer test further down.
    const Case cases[] = {
        {"no query option", QStringLiteral("-f[%1] -c[1] -d[%2] -p[Zebra]").arg(standard, db), 1,
         "-s[...] is missing"},
        {"copies zero", Options(standard, db, CaseQuery(), "0"), 1, "Copies"},
        {"copies not a number", Options(standard, db, CaseQuery(), "2; rm -rf /"), 1, "Copies"},
        {"missing format", Options(m_files.filePath("none.btw"), db, CaseQuery()), 2, "none.btw"},
        {"broken format", Options(m_badFormat, db, CaseQuery()), 2, "line 2"},
        {"column the query lacks", Options(m_needsColumn, db, CaseQuery()), 2, "{NOSUCHCOLUMN}"},
        {"missing database file", Options(standard, "/nonexistent/plant.db", CaseQuery()), 3,
         "does not exist"},
        {"no such service", Options(standard, "no_such_service", CaseQuery()), 3,
         "no_such_service"},
        {"service name carrying options", Options(standard, "x host=elsewhere", CaseQuery()), 3,
         "no valid service name"},
        {"not a database", Options(standard, standard, CaseQuery()), 3, "not a database"},
        {"unknown view", Options(standard, db, "select * from nosuchview"), 4, "failed"},
        {"second statement", Options(standard, db, CaseQuery() + "; delete from container"), 4,
         "refused"},
        {"a write", Options(standard, db, "delete from container"), 4, "not a select"},
        {"a write behind WITH", Options(standard, db, "with x as (select 1) delete from container"),
         4, "failed"},
        {"no rows", Options(standard, db, CaseQuery("500", "600")), 5, "no rows"},
        {"a barcode that cannot be encoded",
         Options(m_descriptionBarcode, db, "select * from vprizedcaselabel order by ContainerId"),
         7, "cannot be printed"},
    };
    const ScopedEnv pdfFolder("QUILLON_PDF_DIR", m_pdfFolder.path());
    const int cases_before = CaseCount();
    for (const Case& c : cases) {
        const ToolRun run = RunQuillon(c.options);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err.toStdString();
        const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
        // Empty lines are dropped, so exactly one non-empty line must remain on standard error.
        ASSERT_EQ(lines.size(), 1) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Quillon: "))) << c.what;
        EXPECT_TRUE(lines.first().contains(QString::fromUtf8(c.messagePart)))
            << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(FilesIn(m_pdfFolder.path()).isEmpty()) << c.what;
    }
    EXPECT_EQ(CaseCount(), cases_before);
}

// Texts as hostile as the office can type them print, and the query keeps to its grade
// and year (a twin grade of the next year has the same codes and case numbers).
TEST_F(QuillonSmallPlant, HostileTextsPrintAndOnlyTheGradesYearComesOut) {
    const ScopedEnv pdfFolder("QUILLON_PDF_DIR", m_pdfFolder.path());
    const ToolRun run = RunQuillon(
        Options(ShippedLabel(QStringLiteral("StandardCase.btw")), m_db.Name(), CaseQuery()));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList files = FilesIn(m_pdfFolder.path());
    ASSERT_EQ(files.size(), 1);
    const QList<QStringList> pages = DecodeAsPrintedAt203Dpi(m_pdfFolder.filePath(files.first()));
    // Three 2010 pages show that the 2011 twin's cases, with the same numbers, stayed out of the
    // query.
    ASSERT_EQ(pages.size(), 3);
    for (const QStringList& page : pages) {
        ASSERT_EQ(page.size(), 1);
        EXPECT_EQ(CaseBarcode::GrowingYear(page.first()), 2010);
    }
}

// A CUPS queue of the test daemon that does not accept jobs, for one scope; none when the
// tests run without the daemon.
class RejectingQueue {
public:
    // A queue is created only when the test CUPS daemon is configured. The pid in its name keeps
    // concurrent test processes apart. -E enables the queue and cupsreject then makes it refuse
    // jobs. m_name is set only when both steps succeed, so an empty Name means no queue and the
    // destructor removes nothing.
    RejectingQueue() {
        if (qEnvironmentVariableIsEmpty("TOLVANE_TEST_CUPS_QUEUE")) {
            return;
        }
        const QString name =
            QStringLiteral("TolvaneRejecting%1").arg(QCoreApplication::applicationPid());
        if (RunTool(QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), name, QStringLiteral("-v"),
                     QStringLiteral("file:/dev/null"), QStringLiteral("-E")})
                    .exitCode == 0 &&
            RunTool(QStringLiteral("cupsreject"), {name}).exitCode == 0) {
            m_name = name;
        }
    }
    ~RejectingQueue() {
        if (!m_name.isEmpty()) {
            RunTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), m_name});
        }
    }
    RejectingQueue(const RejectingQueue&) = delete;
    RejectingQueue& operator=(const RejectingQueue&) = delete;
    const QString& Name() const { return m_name; }

private:
    QString m_name;
};

// A printer CUPS does not know, or one that does not accept jobs, is refused before the first
// label is drawn: the job's rows here cannot even be laid out (a barcode Code 128 cannot
// carry), and still the printer is what the job ends with: status 6 and the printer's line.
TEST_F(QuillonSmallPlant, APrinterThatWouldRefuseTheJobIsRefusedBeforeALabelIsDrawn) {
    // Every grade gets the unencodable description, so whatever rows the query returns cannot be
    // laid out.
    m_db.Exec(QStringLiteral("UPDATE grade SET GradeDescription = ?"),
              {QStringLiteral("漢字 cannot be Code 128")});
    const QString unprintable =
        QStringLiteral("select * from vprizedcaselabel order by ContainerId");
    // An empty PDF folder sends the job to the named printer instead of a file.
    const ScopedEnv noPdfFolder("QUILLON_PDF_DIR", QString());
    const RejectingQueue rejecting;
    struct Case {
        const char* what;
        QString printer;
        const char* because;  // empty: any reason CUPS gives
    };
    // The missing printer is always tried; the rejecting queue is tried only when it could be
    // created.
    QList<Case> cases{
        {"a printer that does not exist", QStringLiteral("No-Such-Printer-4711"), ""}};
    if (!rejecting.Name().isEmpty()) {
        cases.append(
            {"a printer that does not accept jobs", rejecting.Name(), "not accepting jobs"});
    }
    for (const Case& c : cases) {
        const ToolRun run = RunQuillon(Options(m_descriptionBarcode, m_db.Name(), unprintable,
                                               QStringLiteral("1"), c.printer));
        EXPECT_EQ(run.exitCode, 6) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(
            QStringLiteral("Quillon: Printer \"%1\" did not take the job: ").arg(c.printer)))
            << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.because))) << run.err.toStdString();
        // One newline means the printer's message is the only line.
        EXPECT_EQ(run.err.count(u'\n'), 1) << c.what;
    }
    // The same printer with rows that print: the job still ends at the printer, as before.
    const ToolRun printable = RunQuillon(Options(ShippedLabel(QStringLiteral("StandardCase.btw")),
                                                 m_db.Name(), CaseQuery(), QStringLiteral("1"),
                                                 QStringLiteral("No-Such-Printer-4711")));
    EXPECT_EQ(printable.exitCode, 6) << printable.err.toStdString();
    // The skip comes after the checks, so the run is still tested but is reported as partial
    // without the daemon.
    if (rejecting.Name().isEmpty()) {
        GTEST_SKIP() << "no test CUPS daemon: only the printer that does not exist was tried";
    }
}

// The same case label job through a real CUPS daemon and its cups-pdf queue
// (scripts/cups-test.sh, started by scripts/test.sh).
TEST_F(QuillonSmallPlant, CaseLabelJobPrintsThroughCups) {
    const QString queue = qEnvironmentVariable("TOLVANE_TEST_CUPS_QUEUE");
    const QString out = qEnvironmentVariable("TOLVANE_TEST_CUPS_OUT");
    if (queue.isEmpty() || out.isEmpty()) {
        GTEST_SKIP() << "no test CUPS daemon (scripts/cups-test.sh start sets TOLVANE_TEST_CUPS_*)";
    }
    // PDFs already in the output folder are kept, so only this job's new file is picked up.
    const QStringList before = QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    const ScopedEnv noPdfFolder("QUILLON_PDF_DIR", QString());
    const ToolRun run = RunQuillon(Options(ShippedLabel(QStringLiteral("StandardCase.btw")),
                                           m_db.Name(), CaseQuery(), QStringLiteral("1"), queue));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The queue works on its own time: wait until cups-pdf has written its file.
    QStringList printed;
    // The same polling as PrintedByCups: up to 600 tries of 100 ms, accepting a file only once
    // lpstat shows the queue empty. The title filter uses "_" because cups-pdf writes blanks in
    // the job title that way.
    for (int tries = 0; tries < 600 && printed.isEmpty(); ++tries) {
        const QStringList now = QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        for (const QString& file : now) {
            // Other tests print on the same queue at the same time, other formats.
            if (!before.contains(file) && file.contains(QStringLiteral("Quillon_StandardCase"))) {
                printed << file;
            }
        }
        const bool pending = !RunTool(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue})
                                  .out.trimmed()
                                  .isEmpty();
        if (!printed.isEmpty() && pending) {
            printed.clear();  // the file is there but not finished yet
        }
        if (printed.isEmpty()) {
            QThread::msleep(100);
        }
    }
    ASSERT_EQ(printed.size(), 1);
    // Read at 300 dpi, because the driver redraws the label rather than keeping the dispatcher's
    // 203 dpi dots.
    const QList<QStringList> pages = DecodePdfBarcodes(QDir(out).filePath(printed.first()));
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(pages[i].size(), 1);
        EXPECT_EQ(CaseBarcode::GradeCode(pages[i].first()), QStringLiteral("803"));
        EXPECT_EQ(CaseBarcode::GrowingYear(pages[i].first()), 2010);
        EXPECT_EQ(CaseBarcode::CaseNumber(pages[i].first()), 12150 + i);
    }
}

}  // namespace
