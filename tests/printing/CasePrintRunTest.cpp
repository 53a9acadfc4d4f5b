/*
 * Tests the case label print run end to end against a small plant in the test database. Each
 * PrintCase row arranges deleted cases and earlier job log rows, then presses Print or Sample
 * through CasePrintRun. HeardSteps records every message and answers the run's questions from a
 * queue, and the test checks the outcome, the heard lines, the case count, the PDF pages the
 * dispatcher wrote and the new job log record. CasePrintRunTest builds the grade, profile, stage,
 * station, data source and PDF folder in SetUp, and LabelJobRunTest reuses it to drive LabelJobRun
 * through an event loop. A last test checks the process maps no widget library.
 */
#include "CasePrintRun.h"
#include "EngineTest.h"
#include "Grade.h"
#include "LabelJobRun.h"
#include "LabelQueries.h"
#include "PdfFolder.h"
#include "PlantFixture.h"
#include "PrintingTestSupport.h"
#include "PrizedCase.h"
#include "ProcessRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// How a failed expectation shows an outcome.
static void PrintTo(CasePrintOutcome outcome, std::ostream* out) {
    // Each enumerator writes its name and returns; a value outside the four writes nothing, so the
    // failure message then shows an empty outcome.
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
//   "printed <line>"                      showPrinted
// The questions are answered from a queue; a question beyond it fails the test.
class HeardSteps {
public:
    // The answers are copied into a deque so that ask can take them front first, in the order the
    // run asks its questions.
    explicit HeardSteps(const std::vector<bool>& answers)
        : m_answers(answers.begin(), answers.end()) {}

    // Each lambda captures this, so the HeardSteps must outlive any CasePrintRun given these
    // steps; every call appends one line to m_heard in the format listed above.
    CasePrintSteps Steps() {
        return {.ask =
                    [this](const CasePrintQuestion& question) {
                        Hear("ask " + question.title + ": " + question.text +
                             (question.defaultYes ? " [Yes]" : " [No]"));
                        // With the queue used up the test fails, but the run still gets the
                        // question's default answer, so it goes on and the remaining heard lines
                        // can still be compared.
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
                .showEndCase = [this](const QString& endCase) { Hear("end " + endCase); },
                .showPrinted = [this](const QString& printed) { Hear("printed " + printed); }};
    }

    const std::vector<std::string>& Heard() const { return m_heard; }
    // Above zero when a row queued more answers than the run asked questions; the table test
    // expects zero.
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
        // Reached only for a value outside the three fields, which makes the heard line "focus "
        // with nothing after it.
        return QString();
    }
    void Hear(const QString& line) { m_heard.push_back(line.toStdString()); }

    // Answers not yet taken, front first.
    std::deque<bool> m_answers;
    // Every line heard so far, in the order the callbacks were called.
    std::vector<std::string> m_heard;
};

// A line heard: exactly `expected`, or, when it ends in "*", a line starting with the rest
// (the dispatcher's own reason follows).
testing::Matcher<const std::string&> HeardLine(const std::string& expected) {
    // Example: "tell Labels Not Printed: ...: *" becomes StartsWith on everything before the "*",
    // so any dispatcher reason may follow. An empty expectation, or one with a "*" anywhere else,
    // is matched exactly.
    if (!expected.empty() && expected.back() == '*')
        return testing::StartsWith(expected.substr(0, expected.size() - 1));
    return testing::Eq(expected);
}

// One matcher per expected line, in order, for ElementsAreArray, so both the count and the order
// of heard lines must agree.
std::vector<testing::Matcher<const std::string&>> HeardLines(
    const std::vector<std::string>& expected) {
    std::vector<testing::Matcher<const std::string&>> lines;
    for (const std::string& line : expected)
        lines.push_back(HeardLine(line));
    return lines;
}

// A job in the log before the press: its kind, range, result and end.
struct EarlierJob {
    // The defaults describe a case-label job that printed at PACK2 by operator and ended at 08:12;
    // rows override only the fields they need.
    const char* kind = "CASES";
    int first = 0;
    int last = 0;
    const char* result = "PRINTED";
    const char* station = "PACK2";
    const char* login = "operator";
    int hour = 8;  // on 2011/10/04, at minute 12
};

// One press of Print (or Sample) with the boxes as given, on an empty case table and job log
// apart from the deleted cases and earlier jobs arranged, and what must follow.
struct PrintCase {
    // The defaults press Print for case 5001, one label, two copies, on a listed printer with the
    // shipped format. They expect Printed with nothing heard, no cases, no pages and no record, so
    // each row states every result it expects.
    const char* name = "";
    bool sample = false;
    const char* startCase = "5001";
    const char* howMany = "1";
    const char* copies = "2";
    bool printerListed = true;
    bool formatMissing = false;     // a format file that is not there: the job does not print
    std::vector<int> deleted = {};  // the grade's cases marked deleted beforehand
    std::vector<EarlierJob> earlier = {};  // the grade's jobs in the log beforehand
    std::vector<bool> answers = {};        // to the questions, in the order they are asked
    CasePrintOutcome outcome = CasePrintOutcome::Printed;
    std::vector<std::string> heard = {};
    int cases = 0;  // the grade's case records afterwards, the deleted ones counted
    int pages = 0;  // label pages printed
    // The job's record: "<kind> <first>-<last> copies <n> labels <n> before <n> <result>
    // at <station> by <login>"; empty: no job, no record.
    std::string record = "";
};

// Prefix of every refusal; the reason text follows it.
const std::string kCantPrint = "tell Can't Print!: ";
// Asked only when Copies is above 6; the row "6 copies are not asked about" shows that 6 itself
// passes without it.
const std::string kManyCopies =
    "ask Confirm Copies: Number Of Copies Is Higher Than 6, Are You Sure? [No]";
// Worked example: start 5001 and How Many 8 give 5001-5008. With 5003, 5005 and 5006 deleted, 5
// cases remain, and 5 at the default 2 copies is 10 labels; the adjacent 5005 and 5006 are shown
// joined.
const std::string kDeletedCases =
    "ask Deleted Cases: 3 Cases Of This Range Are Deleted And Will Not Be Printed: 5003, "
    "5005-5006.\n5 Of The 8 Cases Will Print, 10 Labels In All. Print Them? [No]";
// Both earlier jobs cover 5001-5003; the one ending at 09:12 is quoted, so the question names the
// latest printed job.
const std::string kPrintedBefore3 =
    "ask Printed Before: Cases 5001-5003 Were Printed Before (Last: 2011/10/04 09:12 At PACK2 By "
    "operator). Print Their Labels Again? [No]";

// Rows for the table test, each expectation worked out from its inputs. In "a range past case
// 999999", start 999999 with How Many 2 ends at 1000000, shown before the refusal. In "many copies
// asked first", 5 printable cases at 7 copies make the 35 labels of the second question. In
// "printed and never printed", 4990-5002 covers 5001-5002 and 5004 is logged alone, so 3 of
// 5001-5010 were printed and 7 were not; the latest end, 10:12 by supervisor, is the one quoted.
const std::vector<PrintCase>& PrintCases() {
    using enum CasePrintOutcome;
    // Built once, grouped in the order the run makes its checks. In "deleted cases answered Yes",
    // the 3 deleted and 5 created cases make 8 records, and 5 × 2 gives 10 pages. In "deleted
    // cases printed before", 5003 and 5005 of the logged 5001-5005 are deleted, leaving 3 printed
    // before and 5 − 3 = 2 never printed. "Copies beyond any count" is too big for an int yet gets
    // the same 1-to-999 message as 1000.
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
         .heard = {"end 5001", "printed Printed case 5001 (6 labels) on PDF Folder"},
         .cases = 1,
         .pages = 6,
         .record = "CASES 5001-5001 copies 6 labels 6 before 0 PRINTED at ST01 by operator"},
        {.name = "7 copies answered No",
         .copies = "7",
         .answers = {false},
         .outcome = Stopped,
         .heard = {"end 5001", kManyCopies}},
        {.name = "7 copies answered Yes",
         .copies = "7",
         .answers = {true},
         .heard = {"end 5001", kManyCopies, "printed Printed case 5001 (7 labels) on PDF Folder"},
         .cases = 1,
         .pages = 7,
         .record = "CASES 5001-5001 copies 7 labels 7 before 0 PRINTED at ST01 by operator"},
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
         .heard = {"end 5008", kDeletedCases,
                   "printed Printed cases 5001 to 5008 (10 labels) on PDF Folder"},
         .cases = 8,
         .pages = 10,
         .record = "CASES 5001-5008 copies 2 labels 10 before 0 PRINTED at ST01 by operator"},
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
        {.name = "a range printed",
         .howMany = "3",
         .heard = {"end 5003", "printed Printed cases 5001 to 5003 (6 labels) on PDF Folder"},
         .cases = 3,
         .pages = 6,
         .record = "CASES 5001-5003 copies 2 labels 6 before 0 PRINTED at ST01 by operator"},
        {.name = "a range typed with blanks and leading zeros",
         .startCase = " 005001 ",
         .howMany = " 3",
         .copies = "1 ",
         .heard = {"end 5003", "printed Printed cases 5001 to 5003 (3 labels) on PDF Folder"},
         .cases = 3,
         .pages = 3,
         .record = "CASES 5001-5003 copies 1 labels 3 before 0 PRINTED at ST01 by operator"},
        {.name = "a job that does not print keeps the cases",
         .howMany = "3",
         .formatMissing = true,
         .outcome = NotPrinted,
         .heard = {"end 5003",
                   "tell Labels Not Printed: The Labels Of Cases 5001 To 5003 Were Not "
                   "Printed!\nQuillon: *"},
         .cases = 3,
         .record = "CASES 5001-5003 copies 2 labels 0 before 0 FAILED at ST01 by operator"},
        // Labels printed before: the log's printed jobs of case and sample labels count.
        {.name = "a range printed before answered No",
         .howMany = "3",
         .earlier = {{.first = 5001, .last = 5003}, {.first = 5001, .last = 5010, .hour = 9}},
         .answers = {false},
         .outcome = Stopped,
         .heard = {"end 5003", kPrintedBefore3}},
        {.name = "a range printed before answered Yes",
         .howMany = "3",
         .earlier = {{.first = 5001, .last = 5003}, {.first = 5001, .last = 5010, .hour = 9}},
         .answers = {true},
         .heard = {"end 5003", kPrintedBefore3,
                   "printed Printed cases 5001 to 5003 (6 labels) on PDF Folder"},
         .cases = 3,
         .pages = 6,
         .record = "CASES 5001-5003 copies 2 labels 6 before 3 PRINTED at ST01 by operator"},
        {.name = "one case printed before",
         .earlier = {{.kind = "SAMPLE", .first = 4999, .last = 5001, .station = "", .login = ""}},
         .answers = {false},
         .outcome = Stopped,
         .heard = {"end 5001",
                   "ask Printed Before: Case 5001 Was Printed Before (Last: 2011/10/04 08:12). "
                   "Print Its Label Again? [No]"}},
        {.name = "printed and never printed cases in one range",
         .howMany = "10",
         .earlier = {{.first = 4990, .last = 5002, .station = "PACK1", .hour = 7},
                     {.first = 5004, .last = 5004, .login = "supervisor", .hour = 10}},
         .answers = {false},
         .outcome = Stopped,
         .heard = {"end 5010",
                   "ask Printed Before: Of Cases 5001-5010, 3 Were Printed Before (Last: "
                   "2011/10/04 10:12 At PACK2 By supervisor) And 7 Were Never Printed. Print "
                   "Them All? [No]"}},
        {.name = "deleted cases printed before are not counted",
         .howMany = "8",
         .deleted = {5003, 5005, 5006},
         .earlier = {{.first = 5001, .last = 5005}},
         .answers = {true, false},
         .outcome = Stopped,
         .heard = {"end 5008", kDeletedCases,
                   "ask Printed Before: Of Cases 5001-5008, 3 Were Printed Before (Last: "
                   "2011/10/04 08:12 At PACK2 By operator) And 2 Were Never Printed. Print Them "
                   "All? [No]"},
         .cases = 3},
        {.name = "jobs that did not print, other ranges and stem labels do not count",
         .howMany = "3",
         .earlier = {{.first = 5001, .last = 5003, .result = "FAILED"},
                     {.first = 5001, .last = 5003, .result = "CANCELLED"},
                     {.first = 4001, .last = 5000},
                     {.first = 5004, .last = 6000},
                     {.kind = "STEMLIST"}},
         .heard = {"end 5003", "printed Printed cases 5001 to 5003 (6 labels) on PDF Folder"},
         .cases = 3,
         .pages = 6,
         .record = "CASES 5001-5003 copies 2 labels 6 before 0 PRINTED at ST01 by operator"},
        // Sample: the cases 999 and 1000, twice each; only the printer is checked.
        {.name = "sample",
         .sample = true,
         .startCase = "",
         .howMany = "",
         .copies = "",
         .heard = {"printed Printed cases 999 to 1000 (4 labels) on PDF Folder"},
         .cases = 2,
         .pages = 4,
         .record = "SAMPLE 999-1000 copies 2 labels 4 before 0 PRINTED at ST01 by operator"},
        {.name = "a sample printed again asks nothing, its record counts it",
         .sample = true,
         .earlier = {{.kind = "SAMPLE", .first = 999, .last = 1000}},
         .heard = {"printed Printed cases 999 to 1000 (4 labels) on PDF Folder"},
         .cases = 2,
         .pages = 4,
         .record = "SAMPLE 999-1000 copies 2 labels 4 before 2 PRINTED at ST01 by operator"},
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
         .cases = 2,
         .record = "SAMPLE 999-1000 copies 2 labels 0 before 0 FAILED at ST01 by operator"},
    };
    return cases;
}

// The print run over a small plant (a grade with a default case profile, a station, a run
// with a stage of the grade), printing through the real dispatcher into a PDF folder.
class CasePrintRunTest : public EngineTest {
protected:
    // A test skipped by the base in SetUp builds nothing here, and gtest then does not run its
    // body.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        // PlantFixture inserts the plant rows through the test database; the ids it returns feed
        // the entries, the targets and the count queries below.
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
        // Loads the grade row the fixture just inserted, by its id, so Print and Sample work on
        // that grade.
        m_grade->LoadWhere(QStringLiteral("GradeId = %1").arg(m_gradeId));
        m_dataSource =
            std::make_unique<TestLabelDataSource>(*db, QStringLiteral("tolvane_print_run_test"));
        // Points the PDF folder printer at this test's temporary directory while m_pdfFolderEnv
        // lives, so FilesIn and PagesPrinted see exactly what the dispatcher writes.
        m_pdfFolderEnv = std::make_unique<ScopedEnv>("QUILLON_PDF_DIR", m_pdfFolder.path());
    }
    // The grade and the data source were made on the test database, so they are released before
    // EngineTest::TearDown.
    void TearDown() override {
        m_grade.reset();
        m_pdfFolderEnv.reset();
        m_dataSource.reset();
        EngineTest::TearDown();
    }

    // The three boxes are passed as typed, untrimmed, so the blanks and leading zeros rows test
    // the run's own parsing; every other field is the same for all rows.
    CasePrintEntries Entries(const PrintCase& c) const {
        CasePrintEntries entries;
        entries.startCase = QString::fromUtf8(c.startCase);
        entries.howMany = QString::fromUtf8(c.howMany);
        entries.copies = QString::fromUtf8(c.copies);
        // A missing format is a path in this test's folder that names no file, which is how the
        // NotPrinted rows make the job end without printing.
        entries.formatFile = c.formatMissing ? m_pdfFolder.filePath(QStringLiteral("Gone.btw"))
                                             : ShippedLabel(QStringLiteral("StandardCase.btw"));
        entries.printerName = PdfFolder::EntryName();
        entries.printerListed = c.printerListed;
        entries.containerProfileId = m_profile;
        entries.datePacked = QDate(2010, 10, 5);
        entries.dataSource = m_dataSource->Name();
        entries.stationCode = QStringLiteral("ST01");
        entries.loginName = QStringLiteral("operator");
        return entries;
    }

    // Every earlier job starts and ends together on 2011/10/04 at job.hour:12, the time the
    // Printed Before question quotes as Last; hour 9 reads 09:12.
    void LogEarlier(const std::vector<EarlierJob>& jobs) const {
        for (const EarlierJob& job : jobs) {
            const QDateTime ended(QDate(2011, 10, 4), QTime(job.hour, 12));
            db->Insert(QStringLiteral("labeljoblog"), QStringLiteral("LabelJobLogId"),
                       QStringLiteral("JobKind, GradeId, FirstCase, LastCase, Result, "
                                      "StartedTime, EndedTime, StationCode, LoginName"),
                       {job.kind, m_gradeId, job.first, job.last, job.result, ended, ended,
                        job.station, job.login});
        }
    }

    // The records the press wrote (those after the `earlier` ones), as PrintCase::record
    // reads.
    std::vector<std::string> RecordsAfter(std::size_t earlier) const {
        // The SQL concatenation builds each row in the PrintCase::record format, ordered by
        // LabelJobLogId. Skipping the first `earlier` rows drops what LogEarlier wrote and leaves
        // what the press wrote.
        const QStringList rows = db->Strings(
            QStringLiteral("SELECT JobKind || ' ' || FirstCase || '-' || LastCase || ' copies ' "
                           "|| Copies || ' labels ' || Labels || ' before ' || PrintedBefore || "
                           "' ' || Result || ' at ' || StationCode || ' by ' || LoginName FROM "
                           "labeljoblog WHERE GradeId = ? ORDER BY LabelJobLogId"),
            {m_gradeId});
        std::vector<std::string> records;
        // When `earlier` is at least the row count, nothing is added and the result is empty,
        // which a row with no record expects.
        for (qsizetype i = static_cast<qsizetype>(earlier); i < rows.size(); ++i)
            records.push_back(rows[i].toStdString());
        return records;
    }

    // With only the station set, the cases belong to the grade alone; StageTarget also sets
    // stageCases and the stage id, which the run test finds on the created cases.
    CasePrintTarget GradeTarget() const { return {.stationId = m_station}; }
    CasePrintTarget StageTarget() const {
        return {.stageCases = true, .stageId = m_stage, .stationId = m_station};
    }

    // Inserts the case rows directly with DeletedFlag Y before the press. They still count in
    // Cases() afterwards, which is why a row answered No expects 3.
    void MarkDeleted(const std::vector<int>& numbers) const {
        for (const int number : numbers) {
            db->Insert(QStringLiteral("container"), QStringLiteral("ContainerId"),
                       QStringLiteral("GradeId, ContainerNumber, ContainerStatus, DeletedFlag"),
                       {m_gradeId, number, "PR", "Y"});
        }
    }

    // `where` is appended raw after the grade condition, so it must begin with " AND". Empty
    // counts every case of the grade, deleted ones included.
    int Cases(const QString& where = QString()) const {
        return db
            ->Scalar(QStringLiteral("SELECT COUNT(*) FROM container WHERE GradeId = ?") + where,
                     {m_gradeId})
            .toInt();
    }

    // The label pages of every PDF the dispatcher wrote since the folder was last emptied.
    int PagesPrinted() const {
        int pages = 0;
        // Every file in the folder is counted as a PDF. EmptyPdfFolder runs before each row, so
        // one row's pages never reach the next.
        for (const QString& file : FilesIn(m_pdfFolder.path()))
            pages += PdfPageCount(m_pdfFolder.filePath(file));
        return pages;
    }
    // Removes the files but keeps the folder, which the environment variable still names.
    void EmptyPdfFolder() const {
        for (const QString& file : FilesIn(m_pdfFolder.path()))
            QFile::remove(m_pdfFolder.filePath(file));
    }

    // Ids of the rows SetUp inserted, zero until then.
    int m_profile = 0;
    int m_gradeId = 0;
    int m_stage = 0;
    int m_station = 0;
    std::unique_ptr<Grade> m_grade;
    // Temporary folder that receives the dispatcher's PDFs; a missing format file is also named
    // inside it.
    QTemporaryDir m_pdfFolder;
    std::unique_ptr<TestLabelDataSource> m_dataSource;
    std::unique_ptr<ScopedEnv> m_pdfFolderEnv;
};

// All rows share one test, so each row first clears both tables and the folder, then arranges its
// own deleted cases and earlier jobs.
TEST_P(CasePrintRunTest, EveryCheckQuestionAndAnswer) {
    for (const PrintCase& c : PrintCases()) {
        SCOPED_TRACE(c.name);
        db->Exec(QStringLiteral("DELETE FROM container"));
        db->Exec(QStringLiteral("DELETE FROM labeljoblog"));
        EmptyPdfFolder();
        MarkDeleted(c.deleted);
        LogEarlier(c.earlier);
        // A fresh HeardSteps and run per row, with the row's answers queued. steps is declared
        // first, so it outlives run, whose callbacks point into it.
        HeardSteps steps(c.answers);
        CasePrintRun run(steps.Steps());

        // Sample uses no box but the printer, as the sample rows with empty boxes show; both
        // presses get the grade target.
        const CasePrintOutcome outcome = c.sample ? run.Sample(*m_grade, GradeTarget(), Entries(c))
                                                  : run.Print(*m_grade, GradeTarget(), Entries(c));

        EXPECT_EQ(outcome, c.outcome);
        EXPECT_THAT(steps.Heard(), testing::ElementsAreArray(HeardLines(c.heard)));
        // A leftover answer means the row expected a question that never came.
        EXPECT_EQ(steps.UnusedAnswers(), 0u);
        // Counts deleted cases too, so a stopped or refused row expects exactly its deleted ones.
        EXPECT_EQ(Cases(), c.cases);
        EXPECT_EQ(PagesPrinted(), c.pages);
        std::vector<std::string> record;
        if (!c.record.empty())
            record.push_back(c.record);
        // Compared as a list: empty when no job is expected, one line otherwise, so a press that
        // wrote two records fails.
        EXPECT_EQ(RecordsAfter(c.earlier.size()), record);
    }
}

// In a run the cases belong to the grade stage and take its copies; the samples too.
TEST_P(CasePrintRunTest, InARunTheCasesAreTheStagesAtThisStation) {
    // No answers are queued, since 3 copies and new cases raise no question in either press.
    HeardSteps steps({});
    CasePrintRun run(steps.Steps());
    const PrintCase print{.name = "stage", .howMany = "2", .copies = "3"};

    // Print and then Sample in the same run and database. Sample's line has no end line because it
    // does not use Start Case or How Many.
    EXPECT_EQ(run.Print(*m_grade, StageTarget(), Entries(print)), CasePrintOutcome::Printed);
    EXPECT_EQ(run.Sample(*m_grade, StageTarget(), Entries(print)), CasePrintOutcome::Printed);

    EXPECT_THAT(steps.Heard(),
                testing::ElementsAre("end 5002",
                                     "printed Printed cases 5001 to 5002 (6 labels) on PDF Folder",
                                     "printed Printed cases 999 to 1000 (4 labels) on PDF Folder"));
    // All four created cases carry the stage, the station and the entry's 3 copies, the sample's
    // 999 and 1000 included.
    EXPECT_EQ(Cases(QStringLiteral(" AND PrizedHeaderStageId = %1 AND StationId = %2 AND "
                                   "Copies = 3 AND ContainerNumber IN (999, 1000, 5001, 5002)")
                        .arg(m_stage)
                        .arg(m_station)),
              4);
    // Six pages for 5001-5002 at 3 copies, plus four for the sample's two cases, which print twice
    // each, as its heard line shows.
    EXPECT_EQ(PagesPrinted(), 2 * 3 + 2 * 2);
}

// A caller that sets no steps (a station nobody sits at) hears nothing, and each question
// takes its default answer: No.
TEST_P(CasePrintRunTest, WithoutStepsAQuestionTakesItsDefaultAnswer) {
    // Empty steps: nothing is recorded, and the 7-copies question takes its default No, so the
    // press stops.
    CasePrintRun run({});
    const PrintCase manyCopies{.name = "many copies", .copies = "7"};

    EXPECT_EQ(run.Print(*m_grade, GradeTarget(), Entries(manyCopies)), CasePrintOutcome::Stopped);

    // No case and no page: the question comes before any case is created or any label is drawn.
    EXPECT_EQ(Cases(), 0);
    EXPECT_EQ(PagesPrinted(), 0);
}

// Instantiates the parameterized tests above once for each engine the macro covers.
INSTANTIATE_ON_BOTH_ENGINES(CasePrintRunTest);

// --- A label job beside the caller (LabelJobRun) ------------------------------------------

class LabelJobRunTest : public CasePrintRunTest {
protected:
    // Creates `count` cases from `first` for the grade, station and profile, so the label query
    // has rows to draw.
    void CreateCases(int first, int count) const {
        PrizedCase().CreateCases(m_gradeId, first, count, m_station, m_profile, 1,
                                 QDate(2010, 10, 5));
    }
    // The final argument is last - first + 1, which is 100 for 5001-5100.
    LabelJob CaseJob(int first, int last, int copies) const {
        return MakeCaseLabelJob(
            ShippedLabel(QStringLiteral("StandardCase.btw")), QString::number(copies),
            m_dataSource->Name(), PdfFolder::EntryName(),
            BuildCaseLabelQuery(m_gradeId, QStringLiteral("803"), QStringLiteral("FWK"), 2010,
                                QString::number(first), QString::number(last)),
            last - first + 1);
    }
    // Starts the job and lets the event loop go until it has ended; `heard` is told each
    // count as it comes.
    static void RunToEnd(LabelJobRun& run,
                         const std::function<void(qint64, qint64)>& heard = nullptr) {
        // The loop is entered only when Start has not already finished, as with a program that
        // cannot start. A quit sent before exec would be lost, and exec would then never return.
        QEventLoop loop;
        // Counts are forwarded only when a callback was given; `heard` is captured by reference,
        // which holds because the loop ends before RunToEnd returns.
        QObject::connect(&run, &LabelJobRun::progressed, &loop,
                         [&heard](qint64 drawn, qint64 total) {
                             if (heard)
                                 heard(drawn, total);
                         });
        QObject::connect(&run, &LabelJobRun::finished, &loop, &QEventLoop::quit);
        run.Start();
        if (!run.IsFinished())
            loop.exec();
    }
};

TEST_P(LabelJobRunTest, TheDispatchersCountsArriveAndThePdfFileIsTold) {
    // 100 cases at 2 copies: 200 labels expected.
    CreateCases(5001, 100);
    LabelJobRun run(CaseJob(5001, 5100, 2));
    std::vector<std::pair<qint64, qint64>> counts;
    // Empties ProcessRunner's list of started processes, so only this job's start is counted
    // below.
    ProcessRunner::clearStarted();

    RunToEnd(run, [&counts](qint64 drawn, qint64 total) { counts.emplace_back(drawn, total); });

    const LabelJobResult& result = run.Result();
    EXPECT_TRUE(result.printed) << result.reason.toStdString();
    EXPECT_EQ(result.labels, 200);
    // Exactly one PDF was written, and the result names it by its full path.
    ASSERT_EQ(FilesIn(m_pdfFolder.path()).size(), 1);
    EXPECT_EQ(result.pdfFile, m_pdfFolder.filePath(FilesIn(m_pdfFolder.path()).first()));
    EXPECT_TRUE(result.started.isValid() && result.ended >= result.started);
    // A count each time another 25 pages are drawn (the job's pages not known before the
    // last row), then all 200 of 200; none goes back.
    ASSERT_GE(counts.size(), 200u / 25);
    for (std::size_t i = 0; i + 1 < counts.size(); ++i) {
        EXPECT_EQ(counts[i].second, 0);
        EXPECT_LE(counts[i + 1].first - counts[i].first, 25 + 2);
        EXPECT_GE(counts[i + 1].first, counts[i].first);
    }
    EXPECT_EQ(counts.back(), std::make_pair(qint64(200), qint64(200)));
    // Started as RunLabelJob starts the dispatcher: its path and the one option text.
    const QList<StartedProcess> started = ProcessRunner::started();
    ASSERT_EQ(started.size(), 1);
    // The one argument must equal BuildLabelJobOptions for the same job, built again from the same
    // inputs.
    EXPECT_EQ(started.first().arguments, QStringList{BuildLabelJobOptions(CaseJob(5001, 5100, 2))});
}

// Cancel while the labels are drawn: the dispatcher and what it started are gone when
// Cancel returns, and nothing was written.
TEST_P(LabelJobRunTest, CancelEndsTheDispatcherWithItsGroupAndNothingPrints) {
    // 1000 cases at 3 copies make a job that is still drawing when the first count arrives.
    CreateCases(5001, 1000);
    LabelJobRun run(CaseJob(5001, 6000, 3));
    bool cancelled = false;
    // Cancel is called from inside the first progress callback with a nonzero drawn count; the
    // flag keeps it to a single call.
    RunToEnd(run, [&run, &cancelled](qint64 drawn, qint64) {
        if (drawn > 0 && !cancelled) {
            cancelled = true;
            run.Cancel();
        }
    });

    ASSERT_TRUE(cancelled);
    const LabelJobResult& result = run.Result();
    EXPECT_FALSE(result.printed);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.reason, QStringLiteral("the print was cancelled"));
    EXPECT_TRUE(result.pdfFile.isEmpty());
    // No process with the data source's name among its arguments is left running.
    EXPECT_FALSE(ProcessWithArgumentRuns(m_dataSource->Name()));
    EXPECT_TRUE(FilesIn(m_pdfFolder.path()).isEmpty());
}

TEST_P(LabelJobRunTest, AJobPastItsTimeOutIsStoppedAndOneThatCannotStartSaysWhy) {
    // The marker holds this process's id, so the running-process check finds only this test's
    // label program.
    const QString marker = QStringLiteral("endless-run-%1").arg(QCoreApplication::applicationPid());
    LabelJob endless = CaseJob(5001, 5001, 1);
    // The recursive query has no end, so the label program never finishes; the marker is selected
    // as a column so that it appears among the process's arguments.
    endless.Query = QStringLiteral(
                        "with recursive r(n) as (select 1 union all select n + 1 "
                        "from r) select count(*) as CompanyCode, '%1' as x from r")
                        .arg(marker);
    // A 250 ms time-out, which the reason quotes back.
    endless.TimeoutMs = 250;
    LabelJobRun timedOut(endless);
    RunToEnd(timedOut);
    EXPECT_FALSE(timedOut.Result().printed);
    EXPECT_FALSE(timedOut.Result().cancelled);
    EXPECT_EQ(timedOut.Result().reason,
              "the label program did not finish within 250 milliseconds and was stopped");
    // The stopped program must no longer be running.
    EXPECT_FALSE(ProcessWithArgumentRuns(marker));

    const QString missing = m_pdfFolder.filePath(QStringLiteral("NoQuillonHere"));
    // A program path that names nothing in the temporary folder, so starting it fails.
    LabelJobRun notStarted(CaseJob(5001, 5001, 1), missing);
    notStarted.Start();
    EXPECT_TRUE(notStarted.IsFinished());  // at once, without an event loop
    // The reason joins the missing path with the system's text for ENOENT.
    EXPECT_EQ(notStarted.Result().reason,
              QStringLiteral("the label program could not be started: %1: %2")
                  .arg(missing, qt_error_string(ENOENT)));
    EXPECT_TRUE(FilesIn(m_pdfFolder.path()).isEmpty());
}

// Instantiates LabelJobRunTest for SQLite only.
INSTANTIATE_ON_SQLITE(LabelJobRunTest);

// The print run is meant for stations and threads without widgets: its test program loads
// no widget library.
TEST(CasePrintRunProgram, LoadsNoWidgetLibrary) {
    // Reads this process's memory map on Linux; any mapped path containing the widget library's
    // name fails the test.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libQt6Widgets"));
}

}  // namespace
