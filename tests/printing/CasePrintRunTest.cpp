#include "CasePrintRun.h"
#include "EngineTest.h"
#include "Grade.h"
#include "PdfFolder.h"
#include "PlantFixture.h"
#include "PrintingTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// How a failed expectation shows an outcome.
static void PrintTo(CasePrintOutcome outcome, std::ostream* out) {
    switch (outcome) {
        case CasePrintOutcome::Refused:
            *out << "Refused";
            return;
        case CasePrintOutcome::Stopped:
            *out << "Stopped";
            return;
        case CasePrintOutcome::NotPrinted:
            *out << "NotPrinted";
            return;
        case CasePrintOutcome::Printed:
            *out << "Printed";
            return;
    }
}

namespace {

// What the print run said through its steps, one line each, in order:
//   "end <case>"                          showEndCase
//   "focus StartCase|HowMany|Copies"      focus
//   "tell <title>: <text>"                tell
//   "ask <title>: <text> [Yes|No]"        ask, with its default answer
// The questions are answered from a queue; a question beyond it fails the test.
class HeardSteps {
public:
    explicit HeardSteps(const std::vector<bool>& answers)
        : m_answers(answers.begin(), answers.end()) {}

    CasePrintSteps Steps() {
        return {.ask =
                    [this](const CasePrintQuestion& question) {
                        Hear("ask " + question.title + ": " + question.text +
                             (question.defaultYes ? " [Yes]" : " [No]"));
                        if (m_answers.empty()) {
                            ADD_FAILURE()
                                << "a question nobody expected: " << question.text.toStdString();
                            return question.defaultYes;
                        }
                        const bool answer = m_answers.front();
                        m_answers.pop_front();
                        return answer;
                    },
                .tell = [this](const QString& text,
                               const QString& title) { Hear("tell " + title + ": " + text); },
                .focus = [this](CasePrintField field) { Hear("focus " + FieldName(field)); },
                .showEndCase = [this](const QString& endCase) { Hear("end " + endCase); }};
    }

    const std::vector<std::string>& Heard() const { return m_heard; }
    std::size_t UnusedAnswers() const { return m_answers.size(); }

private:
    static QString FieldName(CasePrintField field) {
        switch (field) {
            case CasePrintField::StartCase:
                return QStringLiteral("StartCase");
            case CasePrintField::HowMany:
                return QStringLiteral("HowMany");
            case CasePrintField::Copies:
                return QStringLiteral("Copies");
        }
        return QString();
    }
    void Hear(const QString& line) { m_heard.push_back(line.toStdString()); }

    std::deque<bool> m_answers;
    std::vector<std::string> m_heard;
};

// A line heard: exactly `expected`, or, when it ends in "*", a line starting with the rest
// (the dispatcher's own reason follows).
testing::Matcher<const std::string&> HeardLine(const std::string& expected) {
    if (!expected.empty() && expected.back() == '*')
        return testing::StartsWith(expected.substr(0, expected.size() - 1));
    return testing::Eq(expected);
}

std::vector<testing::Matcher<const std::string&>> HeardLines(
    const std::vector<std::string>& expected) {
    std::vector<testing::Matcher<const std::string&>> lines;
    for (const std::string& line : expected)
        lines.push_back(HeardLine(line));
    return lines;
}

// One press of Print (or Sample) with the boxes as given, on an empty case table apart from
// the deleted cases arranged, and what must follow.
struct PrintCase {
    const char* name = "";
    bool sample = false;
    const char* startCase = "5001";
    const char* howMany = "1";
    const char* copies = "2";
    bool printerListed = true;
    bool formatMissing = false;      // a format file that is not there: the job does not print
    std::vector<int> deleted = {};   // the grade's cases marked deleted beforehand
    std::vector<bool> answers = {};  // to the questions, in the order they are asked
    CasePrintOutcome outcome = CasePrintOutcome::Printed;
    std::vector<std::string> heard = {};
    int cases = 0;  // the grade's case records afterwards, the deleted ones counted
    int pages = 0;  // label pages printed
};

const std::string kCantPrint = "tell Can't Print!: ";
const std::string kManyCopies =
    "ask Confirm Copies: Number Of Copies Is Higher Than 6, Are You Sure? [No]";
const std::string kDeletedCases =
    "ask Deleted Cases: 3 Cases Of This Range Are Deleted And Will Not Be Printed: 5003, "
    "5005-5006.\n5 Of The 8 Cases Will Print, 10 Labels In All. Print Them? [No]";

const std::vector<PrintCase>& PrintCases() {
    using enum CasePrintOutcome;
    static const std::vector<PrintCase> cases = {
        // How Many, Start Case and the range, in that order.
        {.name = "How Many empty",
         .howMany = "",
         .outcome = Refused,
         .heard = {kCantPrint + "Please Specify The Number Of Labels To Print!", "focus HowMany"}},
        {.name = "How Many blanks",
         .howMany = "   ",
         .outcome = Refused,
         .heard = {kCantPrint + "Please Specify The Number Of Labels To Print!", "focus HowMany"}},
        {.name = "How Many 0",
         .howMany = "000",
         .outcome = Refused,
         .heard = {kCantPrint + "Please Specify A Valid Number Of Labels To Print!",
                   "focus HowMany"}},
        {.name = "How Many not a whole number",
         .howMany = "-5",
         .outcome = Refused,
         .heard = {kCantPrint + "Please Specify A Valid Number Of Labels To Print!",
                   "focus HowMany"}},
        {.name = "Start Case empty",
         .startCase = "",
         .outcome = Refused,
         .heard = {kCantPrint + "Please Specify A Valid Start Case!", "focus StartCase"}},
        {.name = "Start Case 0",
         .startCase = "0",
         .outcome = Refused,
         .heard = {kCantPrint + "Please Specify A Valid Start Case!", "focus StartCase"}},
        {.name = "Start Case past the last case number",
         .startCase = "1000000",
         .outcome = Refused,
         .heard = {kCantPrint + "Please Specify A Valid Start Case!", "focus StartCase"}},
        {.name = "Start Case that is no number",
         .startCase = "5001 or 1=1",
         .outcome = Refused,
         .heard = {kCantPrint + "Please Specify A Valid Start Case!", "focus StartCase"}},
        {.name = "a range past case 999999",
         .startCase = "999999",
         .howMany = "2",
         .outcome = Refused,
         .heard = {"end 1000000",
                   kCantPrint + "Case Numbers Stop At 999999, Please Print Fewer Labels!",
                   "focus HowMany"}},
        // The printer, then Copies.
        {.name = "no printer",
         .printerListed = false,
         .outcome = Refused,
         .heard = {"end 5001", kCantPrint + "There Is No Printer To Print On!"}},
        {.name = "Copies empty",
         .copies = "",
         .outcome = Refused,
         .heard = {"end 5001", kCantPrint + "Please Specify A Valid Number Of Copies!",
                   "focus Copies"}},
        {.name = "Copies 0",
         .copies = "0",
         .outcome = Refused,
         .heard = {"end 5001", kCantPrint + "Please Specify A Valid Number Of Copies!",
                   "focus Copies"}},
        {.name = "Copies not a whole number",
         .copies = "2.5",
         .outcome = Refused,
         .heard = {"end 5001", kCantPrint + "Please Specify A Valid Number Of Copies!",
                   "focus Copies"}},
        {.name = "Copies above 999",
         .copies = "1000",
         .outcome = Refused,
         .heard = {"end 5001", kCantPrint + "Copies Must Be A Whole Number From 1 To 999!",
                   "focus Copies"}},
        {.name = "Copies beyond any count",
         .copies = "99999999999",
         .outcome = Refused,
         .heard = {"end 5001", kCantPrint + "Copies Must Be A Whole Number From 1 To 999!",
                   "focus Copies"}},
        // The questions.
        {.name = "6 copies are not asked about",
         .copies = "6",
         .heard = {"end 5001"},
         .cases = 1,
         .pages = 6},
        {.name = "7 copies answered No",
         .copies = "7",
         .answers = {false},
         .outcome = Stopped,
         .heard = {"end 5001", kManyCopies}},
        {.name = "7 copies answered Yes",
         .copies = "7",
         .answers = {true},
         .heard = {"end 5001", kManyCopies},
         .cases = 1,
         .pages = 7},
        {.name = "deleted cases answered No",
         .howMany = "8",
         .deleted = {5003, 5005, 5006},
         .answers = {false},
         .outcome = Stopped,
         .heard = {"end 5008", kDeletedCases},
         .cases = 3},
        {.name = "deleted cases answered Yes",
         .howMany = "8",
         .deleted = {5003, 5005, 5006},
         .answers = {true},
         .heard = {"end 5008", kDeletedCases},
         .cases = 8,
         .pages = 10},
        {.name = "many copies asked first, then the deleted cases",
         .howMany = "8",
         .copies = "7",
         .deleted = {5003, 5005, 5006},
         .answers = {true, false},
         .outcome = Stopped,
         .heard = {"end 5008", kManyCopies,
                   "ask Deleted Cases: 3 Cases Of This Range Are Deleted And Will Not Be "
                   "Printed: 5003, 5005-5006.\n5 Of The 8 Cases Will Print, 35 Labels In All. "
                   "Print Them? [No]"},
         .cases = 3},
        {.name = "every case of the range deleted",
         .startCase = "5005",
         .howMany = "2",
         .deleted = {5005, 5006},
         .outcome = Refused,
         .heard = {"end 5006",
                   kCantPrint + "All 2 Cases Of This Range Are Deleted, No Label Would Print!",
                   "focus StartCase"},
         .cases = 2},
        // The label job.
        {.name = "a range printed", .howMany = "3", .heard = {"end 5003"}, .cases = 3, .pages = 6},
        {.name = "a range typed with blanks and leading zeros",
         .startCase = " 005001 ",
         .howMany = " 3",
         .copies = "1 ",
         .heard = {"end 5003"},
         .cases = 3,
         .pages = 3},
        {.name = "a job that does not print keeps the cases",
         .howMany = "3",
         .formatMissing = true,
         .outcome = NotPrinted,
         .heard = {"end 5003",
                   "tell Labels Not Printed: The Labels Of Cases 5001 To 5003 Were Not "
                   "Printed!\nQuillon: *"},
         .cases = 3},
        // Sample: the cases 999 and 1000, twice each; only the printer is checked.
        {.name = "sample",
         .sample = true,
         .startCase = "",
         .howMany = "",
         .copies = "",
         .cases = 2,
         .pages = 4},
        {.name = "sample without a printer",
         .sample = true,
         .printerListed = false,
         .outcome = Refused,
         .heard = {kCantPrint + "There Is No Printer To Print On!"}},
        {.name = "sample that does not print keeps the cases",
         .sample = true,
         .formatMissing = true,
         .outcome = NotPrinted,
         .heard = {"tell Labels Not Printed: The Sample Labels Were Not Printed!\nQuillon: *"},
         .cases = 2},
    };
    return cases;
}

// The print run over a small plant (a grade with a default case profile, a station, a run
// with a stage of the grade), printing through the real dispatcher into a PDF folder.
class CasePrintRunTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        PlantFixture plant{*db};
        const int kg = plant.Uom(QStringLiteral("KG"));
        const int company = plant.Company(QStringLiteral("FWK"), QStringLiteral("Ferrowick"));
        m_profile = plant.Profile(92.41, 2.0, 90.41, kg);
        m_gradeId = plant.Grade(QStringLiteral("C803"), company, 2010, QStringLiteral("FWK"),
                                QStringLiteral("803"));
        plant.Assign(m_gradeId, m_profile, QStringLiteral("Y"));
        m_stage = plant.Stage(plant.Run(QStringLiteral("RL"), 1), m_gradeId, m_profile, 3);
        m_station =
            db->Insert(QStringLiteral("station"), QStringLiteral("StationID"),
                       QStringLiteral("StationCode, StationDescription"), {"ST01", "Line 1"});
        m_grade = std::make_unique<Grade>();  // on the test database's connection
        m_grade->LoadWhere(QStringLiteral("GradeId = %1").arg(m_gradeId));
        m_dataSource =
            std::make_unique<TestLabelDataSource>(*db, QStringLiteral("tolvane_print_run_test"));
        m_pdfFolderEnv = std::make_unique<ScopedEnv>("QUILLON_PDF_DIR", m_pdfFolder.path());
    }
    void TearDown() override {
        m_grade.reset();
        m_pdfFolderEnv.reset();
        m_dataSource.reset();
        EngineTest::TearDown();
    }

    CasePrintEntries Entries(const PrintCase& c) const {
        CasePrintEntries entries;
        entries.startCase = QString::fromUtf8(c.startCase);
        entries.howMany = QString::fromUtf8(c.howMany);
        entries.copies = QString::fromUtf8(c.copies);
        entries.formatFile = c.formatMissing ? m_pdfFolder.filePath(QStringLiteral("Gone.btw"))
                                             : ShippedLabel(QStringLiteral("StandardCase.btw"));
        entries.printerName = PdfFolder::EntryName();
        entries.printerListed = c.printerListed;
        entries.containerProfileId = m_profile;
        entries.datePacked = QDate(2010, 10, 5);
        entries.dataSource = m_dataSource->Name();
        return entries;
    }

    CasePrintTarget GradeTarget() const { return {.stationId = m_station}; }
    CasePrintTarget StageTarget() const {
        return {.stageCases = true, .stageId = m_stage, .stationId = m_station};
    }

    void MarkDeleted(const std::vector<int>& numbers) const {
        for (const int number : numbers) {
            db->Insert(QStringLiteral("container"), QStringLiteral("ContainerId"),
                       QStringLiteral("GradeId, ContainerNumber, ContainerStatus, DeletedFlag"),
                       {m_gradeId, number, "PR", "Y"});
        }
    }

    int Cases(const QString& where = QString()) const {
        return db
            ->Scalar(QStringLiteral("SELECT COUNT(*) FROM container WHERE GradeId = ?") + where,
                     {m_gradeId})
            .toInt();
    }

    // The label pages of every PDF the dispatcher wrote since the folder was last emptied.
    int PagesPrinted() const {
        int pages = 0;
        for (const QString& file : FilesIn(m_pdfFolder.path()))
            pages += PdfPageCount(m_pdfFolder.filePath(file));
        return pages;
    }
    void EmptyPdfFolder() const {
        for (const QString& file : FilesIn(m_pdfFolder.path()))
            QFile::remove(m_pdfFolder.filePath(file));
    }

    int m_profile = 0;
    int m_gradeId = 0;
    int m_stage = 0;
    int m_station = 0;
    std::unique_ptr<Grade> m_grade;
    QTemporaryDir m_pdfFolder;
    std::unique_ptr<TestLabelDataSource> m_dataSource;
    std::unique_ptr<ScopedEnv> m_pdfFolderEnv;
};

TEST_P(CasePrintRunTest, EveryCheckQuestionAndAnswer) {
    for (const PrintCase& c : PrintCases()) {
        SCOPED_TRACE(c.name);
        db->Exec(QStringLiteral("DELETE FROM container"));
        EmptyPdfFolder();
        MarkDeleted(c.deleted);
        HeardSteps steps(c.answers);
        CasePrintRun run(steps.Steps());

        const CasePrintOutcome outcome = c.sample ? run.Sample(*m_grade, GradeTarget(), Entries(c))
                                                  : run.Print(*m_grade, GradeTarget(), Entries(c));

        EXPECT_EQ(outcome, c.outcome);
        EXPECT_THAT(steps.Heard(), testing::ElementsAreArray(HeardLines(c.heard)));
        EXPECT_EQ(steps.UnusedAnswers(), 0u);
        EXPECT_EQ(Cases(), c.cases);
        EXPECT_EQ(PagesPrinted(), c.pages);
    }
}

// In a run the cases belong to the grade stage and take its copies; the samples too.
TEST_P(CasePrintRunTest, InARunTheCasesAreTheStagesAtThisStation) {
    HeardSteps steps({});
    CasePrintRun run(steps.Steps());
    const PrintCase print{.name = "stage", .howMany = "2", .copies = "3"};

    EXPECT_EQ(run.Print(*m_grade, StageTarget(), Entries(print)), CasePrintOutcome::Printed);
    EXPECT_EQ(run.Sample(*m_grade, StageTarget(), Entries(print)), CasePrintOutcome::Printed);

    EXPECT_THAT(steps.Heard(), testing::ElementsAre("end 5002"));
    EXPECT_EQ(Cases(QStringLiteral(" AND PrizedHeaderStageId = %1 AND StationId = %2 AND "
                                   "Copies = 3 AND ContainerNumber IN (999, 1000, 5001, 5002)")
                        .arg(m_stage)
                        .arg(m_station)),
              4);
    EXPECT_EQ(PagesPrinted(), 2 * 3 + 2 * 2);
}

// A caller that sets no steps (a station nobody sits at) hears nothing, and each question
// takes its default answer: No.
TEST_P(CasePrintRunTest, WithoutStepsAQuestionTakesItsDefaultAnswer) {
    CasePrintRun run({});
    const PrintCase manyCopies{.name = "many copies", .copies = "7"};

    EXPECT_EQ(run.Print(*m_grade, GradeTarget(), Entries(manyCopies)), CasePrintOutcome::Stopped);

    EXPECT_EQ(Cases(), 0);
    EXPECT_EQ(PagesPrinted(), 0);
}

INSTANTIATE_ON_BOTH_ENGINES(CasePrintRunTest);

// The print run is meant for stations and threads without widgets: its test program loads
// no widget library.
TEST(CasePrintRunProgram, LoadsNoWidgetLibrary) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libQt6Widgets"));
}

}  // namespace
