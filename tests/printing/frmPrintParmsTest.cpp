/*
 * Tests the print parameters screen over the demo plant database in two modes: opened for a grade
 * stage (run mode) and opened for a bare grade (free mode). They cover what the screen shows in
 * each mode, its captions, focus and key handling, the grade values it saves, and the print path,
 * which creates cases, hands them to the label dispatcher, writes PDFs or queue jobs and logs each
 * job. The base fixture picks station PACK1 and a printer list whose default is the PDF entry. The
 * printing fixture points the PDF folder at a temporary directory and serves label data from the
 * test database, and the last fixture logs in an operator and reads the job log. Each test opens
 * the screen through the static helpers, queues message box answers before the click that asks,
 * then checks widgets, database rows and the decoded PDF pages; WhilePrinting lets the long-job
 * tests act on the progress window while Print is still running.
 */
#include "CaseBarcode.h"
#include "FileDialog.h"
#include "FormServices.h"
#include "MessageBox.h"
#include "MultiColumnCombo.h"
#include "MultiColumnList.h"
#include "PlantFixture.h"
#include "Platform.h"
#include "Printers.h"
#include "PrintingTestSupport.h"
#include "ScreenTest.h"
#include "Session.h"
#include "WhilePrinting.h"
#include "frmJobProgress.h"
#include "frmPrintHistory.h"
#include "frmPrintParms.h"
#include "frmPrintStemList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The printer list entry that sends a job into the PDF folder instead of a queue; the fixture
// makes it the default, so every run-mode print in these tests writes a PDF unless a test sets its
// own printer list.
const QString kPdfEntry = QStringLiteral("PDF Folder");

// The demo plant's grade stages (docs/admin.md), by what each one shows.
enum DemoStage {
    // Each value is a PrizedHeaderStageId row of the demo plant, passed as the screen's Id1 by
    // OpenStage and written into SQL parameters as int(value).
    kPrizingNow = 1,          // RBH-805-11, header currently prizing, cases 1-40 in the stage
    kReleasedWithHeader = 5,  // JTI-C2L-11, two profiles, sample suppressed, cases 5001-5020
    kReleasedNoFormat = 6,    // JTI-X3F-11, no format file, no profile, no header
    kPending = 8,             // ONL-B2O-11, run not released
    kMissing = 9,             // RBH-803-10, run with information missing, three profiles
    kJustFinished = 11,       // RBH-804-10, a STRIP grade, header just finished
};

// The print parameters screen over the demo plant, at station PACK1, with a printer list
// of one system printer and the PDF entry (the default).
class PrintParmsTest : public DemoPlantScreenTest {
protected:
    // The base SetUp may skip the test or fail fatally; returning then keeps the station lookup
    // and the printer list from running against a database that is not there.
    void SetUp() override {
        DemoPlantScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The station decides which retag record the screen shows and which StationId the new
        // cases get; PACK1 is found by its code rather than by a fixed id.
        Session::instance().StationID = StationId(QStringLiteral("PACK1"));
        // Two printers with the PDF entry as the default, so the printer combo opens on the second
        // row and Print writes into the PDF folder.
        Printers::setTestPrinters({QStringLiteral("Zebra"), kPdfEntry}, kPdfEntry);
    }

    // A code with no row gives a null scalar, which toInt turns into 0.
    int StationId(const QString& code) const {
        return db
            ->Scalar(QStringLiteral("SELECT StationID FROM station WHERE StationCode = ?"), {code})
            .toInt();
    }
    // Looked up by the grade's own code, which can differ from the code a stage shows for it.
    int GradeId(const QString& code) const {
        return db->Scalar(QStringLiteral("SELECT GradeId FROM grade WHERE GradeCode = ?"), {code})
            .toInt();
    }
    // Maps a stage to its grade; tests use it to query the container and grade rows that the
    // stage's prints write.
    int GradeOfStage(int stageId) const {
        return db
            ->Scalar(QStringLiteral(
                         "SELECT GradeId FROM prizedheaderstage WHERE PrizedHeaderStageId = ?"),
                     {stageId})
            .toInt();
    }
    // Counts the grade's containers in the closed range first..last, deleted ones included, since
    // the query has no DeletedFlag filter.
    int CaseCount(int gradeId, int first, int last) const {
        return db
            ->Scalar(QStringLiteral("SELECT COUNT(*) FROM container WHERE GradeId = ? AND "
                                    "ContainerNumber BETWEEN ? AND ?"),
                     {gradeId, first, last})
            .toInt();
    }
    // Every container of every grade: read before and after an action to prove the action created
    // no case at all.
    int AllCases() const {
        return db->Scalar(QStringLiteral("SELECT COUNT(*) FROM container")).toInt();
    }

    // Run mode: Id1 holds the stage and Text1 the given text; the first opening test passes the
    // text in lower case and still expects RunMode to be true.
    static frmPrintParms& OpenStage(int stageId,
                                    const QString& text1 = QStringLiteral("RESTRICTED")) {
        ScreenParms parms;
        parms.Text1 = text1;
        parms.Id1 = stageId;
        return Open<frmPrintParms>(parms);
    }
    // Free mode: only Id1 is set, to a grade id, and Text1 stays empty.
    static frmPrintParms& OpenGrade(int gradeId) {
        ScreenParms parms;
        parms.Id1 = gradeId;
        return Open<frmPrintParms>(parms);
    }

    static QString Text(const char* box) { return Find<QLineEdit>(box)->text(); }
    // isEnabled also reflects the parents, so a control inside the disabled parameters frame reads
    // as disabled here.
    static bool Enabled(const char* control) { return Find<QWidget>(control)->isEnabled(); }
    // Shown on the open screen (its own flag, whatever its parents show).
    static bool Shown(const char* control) { return !Find<QWidget>(control)->isHidden(); }
    static MultiColumnCombo* Profiles() { return Find<MultiColumnCombo>("fpcContainerProfile"); }
    // The profile combo's rows as shown text, row 0 first; where the screen offers a choice, row 0
    // is "SELECT" and the profiles follow it.
    static QStringList ProfileRows() {
        QStringList rows;
        for (int row = 0; row < Profiles()->RowCount(); ++row)
            rows << Profiles()->RowText(row);
        return rows;
    }
    // The box loses the focus to the next control, as the Tab key moves it.
    static void Leave(const char* box) {
        // The focus is set first so that the Tab press leaves this very box, which runs whatever
        // the screen does when the box loses the focus (the end case or the first case check).
        QLineEdit* edit = Find<QLineEdit>(box);
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
};

// --- Opening ---------------------------------------------------------------------------

class PrintParmsOpening : public PrintParmsTest {};

// Run mode on a released stage: the shown grade code, the format path, the last prized case with
// the start case one past it, the stage's profile chosen, and which commands the stage enables or
// hides.
TEST_P(PrintParmsOpening, RunModeShowsTheStageItsRunAndItsPrintValues) {
    // The format path stored for the grade is under the source tree named by the environment
    // variable; the test builds the same string to compare.
    const QString format = qEnvironmentVariable("TOLVANE_SOURCE_DIR") + "/labels/StandardCase.btw";
    frmPrintParms& screen = OpenStage(kReleasedWithHeader, QStringLiteral("restricted"));

    EXPECT_TRUE(screen.RunMode());
    EXPECT_EQ(screen.windowTitle(), "Print Case Labels");
    EXPECT_EQ(Text("txtGradeCode"), "JTI C2L LIGHT");  // the stage's shown grade code
    EXPECT_EQ(Find<QLabel>("lblGradeInfo")->text(), "JTI - 2011 - Cutters, light (LEAF)");
    EXPECT_EQ(Text("txtPrizedCompany"), "JTI");
    EXPECT_EQ(Text("txtPrizedGrade"), "C2L");
    EXPECT_EQ(Text("txtLabelFormat"), format);
    EXPECT_EQ(Text("txtFirstCaseNo"), "5001");
    EXPECT_EQ(Text("txtLastPrized"), "5020");
    EXPECT_FALSE(Find<QCheckBox>("chkInProgress")->isChecked());
    EXPECT_FALSE(Shown("txtFirstRunCase"));
    EXPECT_FALSE(Shown("lblFirstRunCase"));
    EXPECT_FALSE(Shown("txtSetLastRetag"));  // no retag record of PACK1 for the grade
    EXPECT_EQ(Find<QLabel>("lblStatus")->text(), "NOT Currently Prizing");
    EXPECT_EQ(Find<QDateEdit>("dtDatePacked")->date(), QDate(2011, 10, 4));  // the run's date
    EXPECT_EQ(Find<QDateEdit>("dtDatePacked")->displayFormat(), "yyyy/MM/dd");
    EXPECT_EQ(ProfileRows(), QStringList({"SELECT", "G=210.00 KG T=10.00 KG N=200.00 KG",
                                          "G=40.50 LB T=0.50 LB N=40.00 LB"}));
    // Index 1 because row 0 is "SELECT" and the stage's own profile is the first real row.
    EXPECT_EQ(Profiles()->SelectedIndex(), 1);  // the stage's profile
    EXPECT_EQ(Find<QComboBox>("cboPrinters")->currentText(), kPdfEntry);
    EXPECT_EQ(Text("txtCopies"), "2");
    // The last prized case is 5020, so the start case is 5020 + 1 = 5021.
    EXPECT_EQ(Text("txtStartCase"), "5021");      // the case after the last prized one
    EXPECT_EQ(Text("txtHowMany").trimmed(), "");  // the focus box shows selected blanks
    EXPECT_EQ(Text("txtEndCase"), "");

    EXPECT_FALSE(Enabled("cmdGradeLookup"));
    EXPECT_FALSE(Enabled("cmdSave"));
    EXPECT_TRUE(Enabled("cmdAdd"));
    EXPECT_TRUE(Enabled("cmdPrint"));
    EXPECT_TRUE(Enabled("cmdStemLabel"));
    EXPECT_FALSE(Shown("cmdSample"));  // the grade's samples are suppressed
    EXPECT_FALSE(Shown("cmdBarTender"));
    EXPECT_EQ(Find<QGroupBox>("frPrintParms")->title(), "Print Parameters");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(PrintParmsOpening, AStageInARunPrizingNowStartsAtItsFirstCase) {
    // The station is changed before the screen opens, so the screen reads PACK2's retag record of
    // the grade instead of PACK1's.
    Session::instance().StationID = StationId(QStringLiteral("PACK2"));
    OpenStage(kPrizingNow);

    EXPECT_EQ(Find<QLabel>("lblStatus")->text(), "Currently Prizing");
    EXPECT_TRUE(Shown("txtFirstRunCase"));
    EXPECT_TRUE(Shown("lblFirstRunCase"));
    EXPECT_EQ(Text("txtFirstRunCase"), "1");
    // With the run prizing now, the start case follows the run's first case (1) and not the last
    // prized case plus one.
    EXPECT_EQ(Text("txtStartCase"), "1");
    // The stage's cases belong to a run prizing now: counted only when asked for.
    EXPECT_EQ(Text("txtLastPrized"), "0");
    // Ticking the box counts the stage's cases of the run in progress (cases 1 to 40, so 40);
    // unticking it brings the count back to 0.
    Click("chkInProgress");
    EXPECT_EQ(Text("txtLastPrized"), "40");
    Click("chkInProgress");
    EXPECT_EQ(Text("txtLastPrized"), "0");
    // PACK2's retag record of the grade.
    for (const char* retag : {"lblLastRetagPrinted", "txtLastRetagPrinted", "lblSetLastRetag",
                              "txtSetLastRetag", "cmdSet"})
        EXPECT_TRUE(Shown(retag)) << retag;
    EXPECT_EQ(Text("txtLastRetagPrinted"), "12");
    // This grade has a single profile and the list has no "SELECT" row, so index 0 is already the
    // stage's profile.
    EXPECT_EQ(ProfileRows(), QStringList({"G=210.00 KG T=10.00 KG N=200.00 KG"}));
    EXPECT_EQ(Profiles()->SelectedIndex(), 0);
}

// Each stage gives its own status line and packed date; a stage whose run id matches no run gives
// "Scheduled For " with nothing after it and today's date, here the test's today.
TEST_P(PrintParmsOpening, TheStatusLineTellsTheStateOfTheRun) {
    PlantFixture plant{*db};
    // PlantFixture adds a stage of a real grade whose run id has no run row, the lost-run case at
    // the end of the table.
    const int lostRun = plant.Stage(987654, GradeId("RBH-803-10"), 1);
    const struct {
        int stage;
        const char* status;
        QDate date;
    } cases[] = {
        {kPrizingNow, "Currently Prizing", QDate(2011, 10, 3)},
        {kJustFinished, "Just Finished Prizing", QDate(2011, 9, 20)},
        {kReleasedWithHeader, "NOT Currently Prizing", QDate(2011, 10, 4)},
        {kReleasedNoFormat, "Released To Prizing, Scheduled For 2011/10/04", QDate(2011, 10, 4)},
        {kPending, "Scheduled For 2011/10/05, But Not Yet Released By Office", QDate(2011, 10, 5)},
        {kMissing, "Scheduled For 2011/10/06, But Some Information Not Yet Entered By Office",
         QDate(2011, 10, 6)},
        {lostRun, "Scheduled For ", QDate(2012, 2, 29)},  // no such run: today stands
    };
    // Today is set before any screen opens, since only the lost run's date comes from it.
    Platform::setTestToday(QDate(2012, 2, 29));
    for (const auto& c : cases) {
        OpenStage(c.stage);
        EXPECT_EQ(Find<QLabel>("lblStatus")->text(), c.status) << "stage " << c.stage;
        EXPECT_EQ(Find<QDateEdit>("dtDatePacked")->date(), c.date) << "stage " << c.stage;
    }
}

// Free mode: no status line, today's date, the grade lookup enabled, and Print, Sample and Stem
// Label waiting for copies and a real profile.
TEST_P(PrintParmsOpening, FreeModeShowsTheGradeForAnyRun) {
    Platform::setTestToday(QDate(2012, 2, 29));
    frmPrintParms& screen = OpenGrade(GradeId("RBH-803-10"));

    EXPECT_FALSE(screen.RunMode());
    EXPECT_EQ(Text("txtGradeCode"), "RBH-803-10");
    EXPECT_EQ(Find<QLabel>("lblGradeInfo")->text(), "RBH - 2010 - Lemon leaf, heavy body (LEAF)");
    EXPECT_EQ(Find<QLabel>("lblStatus")->text(), "");
    EXPECT_EQ(Find<QDateEdit>("dtDatePacked")->date(), QDate(2012, 2, 29));
    EXPECT_TRUE(Enabled("cmdGradeLookup"));
    EXPECT_FALSE(Shown("txtFirstRunCase"));
    EXPECT_FALSE(Shown("lblFirstRunCase"));
    EXPECT_EQ(Text("txtLastRetagPrinted"), "250");  // PACK1's retag record of the grade
    EXPECT_EQ(Text("txtStartCase"), "12161");
    EXPECT_EQ(Text("txtCopies").trimmed(), "");  // the focus box shows selected blanks

    // "SELECT" first among three profiles; Copies still empty.
    EXPECT_EQ(ProfileRows().size(), 4);
    EXPECT_EQ(ProfileRows().first(), "SELECT");
    EXPECT_EQ(Profiles()->SelectedIndex(), 0);
    EXPECT_FALSE(Enabled("cmdPrint"));
    EXPECT_FALSE(Enabled("cmdStemLabel"));
    EXPECT_FALSE(Enabled("cmdSample"));

    // Copies alone enable Stem Label; Print stays off because it also needs a real profile row.
    Type("txtCopies", QStringLiteral("1"));
    EXPECT_FALSE(Enabled("cmdPrint"));  // "SELECT" is still chosen
    EXPECT_TRUE(Enabled("cmdStemLabel"));
    EXPECT_FALSE(Enabled("cmdSample"));

    // A real profile with copies set enables Print; Sample is enabled by the profile alone.
    Profiles()->SelectRow(2);
    EXPECT_TRUE(Enabled("cmdPrint"));
    EXPECT_TRUE(Enabled("cmdSample"));

    // Emptying copies turns Print and Stem Label off again while Sample stays on, as the sample
    // prints without copies.
    Find<QLineEdit>("txtCopies")->clear();
    EXPECT_FALSE(Enabled("cmdPrint"));
    EXPECT_FALSE(Enabled("cmdStemLabel"));
    EXPECT_TRUE(Enabled("cmdSample"));
}

// Each opening test runs once on each database engine.
INSTANTIATE_ON_BOTH_ENGINES(PrintParmsOpening);

class PrintParmsScreen : public PrintParmsTest {};

// Captions with their accelerator ampersands, maximum lengths, read-only state with its grey
// background, and which boxes are tab stops.
TEST_P(PrintParmsScreen, ControlsCarryTheirCaptionsLimitsAndLook) {
    frmPrintParms& screen = OpenStage(kMissing);
    const struct {
        const char* name;
        const char* caption;
    } captions[] = {
        {"lblGradeCode", "Grade Code:"},
        {"lblPrizedCompany", "Prized Company:"},
        {"lblPrizedGrade", "Prized Grade:"},
        {"lblFormat", "Format:"},
        {"lblFirstCaseNo", "First Case No. This Season:"},
        {"lblLastPrizedCase", "Last Prized Case:"},
        {"lblFirstRunCase", "First Case In Run:"},
        {"lblLastRetagPrinted", "Last Retag Printed:"},
        {"lblSetLastRetag", "Set Last Retag:"},
        {"lblContainerProfile", "Case Profile:"},
        {"lblPrinter", "Print On:"},
        {"lblDatePacked", "Date Packed:"},
        {"lblCopies", "Copies:"},
        {"lblStartCase", "Start Case:"},
        {"lblHowMany", "How Many:"},
        {"lblEndCase", "End Case:"},
    };
    for (const auto& c : captions)
        EXPECT_EQ(Find<QLabel>(c.name)->text(), c.caption) << c.name;
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"cmdBrowse", "S&elect"},
                   {"cmdSet", "Se&t"},
                   {"cmdSave", "&Save"},
                   {"cmdAdd", "&Add"},
                   {"cmdPrint", "&Print"},
                   {"cmdSample", "Sa&mple"},
                   {"cmdStemLabel", "S&tem Label"},
                   {"cmdBarTender", "&BarTender"},
                   {"cmdHistory", "&History"},
                   {"cmdClose", "&Close"},
                   {"chkInProgress", "Include Runs In Progress"}};
    for (const auto& c : buttons)
        EXPECT_EQ(Find<QAbstractButton>(c.name)->text(), c.caption) << c.name;
    // The lookup button has no text and shows only its icon.
    EXPECT_EQ(Find<QAbstractButton>("cmdGradeLookup")->text(), "");
    EXPECT_FALSE(Find<QAbstractButton>("cmdGradeLookup")->icon().isNull());
    EXPECT_EQ(Find<QGroupBox>("frGradeInfo")->title(), "Grade Information");

    const struct {
        const char* name;
        int maxLength;
        bool readOnly;
        bool tabStop;
    } boxes[] = {
        {"txtGradeCode", 15, true, false},      {"txtPrizedCompany", 3, true, true},
        {"txtPrizedGrade", 15, true, true},     {"txtLabelFormat", 128, true, true},
        {"txtFirstCaseNo", 6, false, true},     {"txtLastPrized", 32767, true, false},
        {"txtFirstRunCase", 32767, true, true}, {"txtLastRetagPrinted", 32767, true, true},
        {"txtSetLastRetag", 6, false, true},    {"txtCopies", 5, false, true},
        {"txtStartCase", 6, false, true},       {"txtHowMany", 6, false, true},
        {"txtEndCase", 32767, true, false},
    };
    // The two colours are read from a known read-only box and a known editable box, so the test
    // does not depend on the style's actual colours; the inequality check makes sure the two
    // differ at all.
    const QColor grey = Find<QLineEdit>("txtGradeCode")->palette().color(QPalette::Base);
    const QColor white = Find<QLineEdit>("txtHowMany")->palette().color(QPalette::Base);
    EXPECT_NE(grey, white);
    // A maximum length of 32767 is QLineEdit's default, so those boxes have no limit of their own.
    for (const auto& b : boxes) {
        QLineEdit* box = Find<QLineEdit>(b.name);
        EXPECT_EQ(box->maxLength(), b.maxLength) << b.name;
        EXPECT_EQ(box->isReadOnly(), b.readOnly) << b.name;
        EXPECT_EQ(box->palette().color(QPalette::Base), b.readOnly ? grey : white) << b.name;
        // A tab stop is a focus policy that includes Qt::TabFocus; a box that takes focus by click
        // only fails this check.
        EXPECT_EQ((box->focusPolicy() & Qt::TabFocus) != 0, b.tabStop) << b.name;
    }
    EXPECT_TRUE(Find<QDateEdit>("dtDatePacked")->calendarPopup());
    EXPECT_EQ(Find<QLabel>("lblFormat")->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_FALSE(screen.isHidden());
}

// Starting on the lookup button, each Tab press records the named control holding the focus, once
// per run of presses, until the order comes round to the lookup button again.
TEST_P(PrintParmsScreen, TabMovesThroughTheScreenInReadingOrder) {
    frmPrintParms& screen = OpenGrade(GradeId("RBH-803-10"));
    // The window must be active for focus changes and key events to reach it; without that the
    // walk means nothing, so the test stops.
    ASSERT_TRUE(Activate(&screen));
    // Hidden and disabled controls are passed over (here: the first case in run, Set,
    // Save, Print with Copies empty, Sample and Stem Label while "SELECT" is chosen,
    // BarTender); the grey boxes of the screen's own numbers are not stops.
    const QStringList expected = {"cmdGradeLookup",  "txtPrizedCompany",
                                  "txtPrizedGrade",  "txtLabelFormat",
                                  "cmdBrowse",       "txtFirstCaseNo",
                                  "chkInProgress",   "txtLastRetagPrinted",
                                  "txtSetLastRetag", "fpcContainerProfile",
                                  "cmdAdd",          "cboPrinters",
                                  "dtDatePacked",    "txtCopies",
                                  "txtStartCase",    "txtHowMany",
                                  "cmdHistory",      "cmdClose",
                                  "cmdGradeLookup"};
    Find<QWidget>("cmdGradeLookup")->setFocus(Qt::TabFocusReason);
    QStringList visited;
    // The size check ends the walk when the list is full, its last entry being the lookup button
    // reached a second time; the cap of 40 presses ends it if the focus never gets there.
    for (int presses = 0; presses < 40 && visited.size() < expected.size(); ++presses) {
        // The named control that holds the focus (a date edit's is its inner line edit).
        QWidget* focus = QApplication::focusWidget();
        // The focus widget can be an inner child (the date edit's line edit), so the walk climbs
        // to the nearest ancestor whose name is expected.
        while (focus && !expected.contains(focus->objectName()))
            focus = focus->parentWidget();
        // No expected ancestor means the focus went to a control not in the list; the test stops
        // and names that control.
        ASSERT_NE(focus, nullptr) << QApplication::focusWidget()->objectName().toStdString();
        // The date edit's Tab first walks its year, month and day.
        if (visited.isEmpty() || visited.last() != focus->objectName())
            visited << focus->objectName();
        // The key goes to the actual focus widget, so inside the date edit it moves through the
        // sections as a real Tab would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, expected);
}

TEST_P(PrintParmsScreen, TheFocusWaitsWhereTheOperatorGoesOn) {
    const struct {
        int stage;  // 0: free mode
        const char* focus;
    } cases[] = {{kReleasedWithHeader, "txtHowMany"},  // copies from the stage
                 {0, "txtCopies"},
                 {kReleasedNoFormat, "cmdBrowse"}};
    // A stage of 0 stands for free mode: the conditional opens a bare grade instead of a stage.
    for (const auto& c : cases) {
        frmPrintParms& screen =
            c.stage ? OpenStage(c.stage) : OpenGrade(GradeId(QStringLiteral("RBH-805-11")));
        ASSERT_TRUE(Activate(&screen));
        EXPECT_TRUE(Find<QWidget>(c.focus)->hasFocus()) << c.focus;
    }
}

// Return and Enter in the three boxes neither close the screen, create cases nor show a message,
// even with How Many holding 5.
TEST_P(PrintParmsScreen, EnterPressesNoButton) {
    frmPrintParms& screen = OpenStage(kReleasedWithHeader);
    ASSERT_TRUE(Activate(&screen));
    const int cases = AllCases();
    Type("txtHowMany", QStringLiteral("5"));
    for (const char* box : {"txtHowMany", "txtCopies", "txtStartCase"}) {
        QTest::keyClick(Find<QLineEdit>(box), Qt::Key_Return);
        QTest::keyClick(Find<QLineEdit>(box), Qt::Key_Enter);
    }
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(AllCases(), cases);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// A STRIP grade hides Stem Label and, without administrator rights, the administrator-only button;
// with the session flag set, a released stage shows both.
TEST_P(PrintParmsScreen, AStripGradeHasNoStemLabelAndOnlySaSeesBarTender) {
    OpenStage(kJustFinished);
    EXPECT_EQ(Find<QLabel>("lblStatus")->text(), "Just Finished Prizing");
    EXPECT_FALSE(Shown("cmdStemLabel"));
    EXPECT_FALSE(Shown("cmdBarTender"));

    Session::instance().SystemAdministrator = true;  // what the login leaves for "sa"
    OpenStage(kReleasedWithHeader);
    EXPECT_TRUE(Shown("cmdStemLabel"));
    EXPECT_TRUE(Shown("cmdBarTender"));
}

TEST_P(PrintParmsScreen, StemLabelOpensTheStemListOfThisGradeWithTheChosenProfile) {
    const int stage = kReleasedWithHeader;
    const QVariant run = db->Scalar(
        "SELECT ProductionRunId FROM prizedheaderstage WHERE PrizedHeaderStageId = ?", {stage});
    // The run's shift is set to 3 so that the shift in the stem list's title comes from the
    // database.
    db->Exec("UPDATE productionrun SET ShiftNumber = 3 WHERE ProductionRunId = ?", {run});
    OpenStage(stage);
    // The chosen profile's item data is the id the stem list is expected to receive as Id2.
    const int chosenProfile = Profiles()->RowItemData(Profiles()->SelectedIndex());
    ScreenParms received;
    QString title;
    // The handler runs on the stem list once it shows: it keeps the parameters the list received
    // and its title, then closes the list so the click on Stem Label can return.
    OnModal<frmPrintStemList>([&](frmPrintStemList& list) {
        GetScreenParms(received, 0);
        title = Find<QLabel>(&list, "lblRunInfo")->text();
        Click(&list, "cmdClose");
    });

    Click("cmdStemLabel");

    EXPECT_EQ(received.Id1, run.toInt());
    EXPECT_EQ(received.Id2, chosenProfile);
    EXPECT_EQ(received.Id3, GradeOfStage(stage));
    const QString gradeCode =  // the grade's own code, not the stage's shown one
        db->Scalar("SELECT GradeCode FROM grade WHERE GradeId = ?", {GradeOfStage(stage)})
            .toString();
    EXPECT_EQ(
        title.toStdString(),
        ("Stem/Byproduct Grade " + gradeCode + " To Run On 2011/10/04 Shift 3").toStdString());
}

// Without a format file the parameters frame is disabled with a warning title, the format caption
// turns red and the commands are off; choosing a file undoes all of it and enables Save.
TEST_P(PrintParmsScreen, AGradeWithoutFormatFileCannotPrintUntilOneIsSelected) {
    Platform::setTestToday(QDate(2012, 2, 29));
    OpenStage(kReleasedNoFormat);
    QGroupBox* frame = Find<QGroupBox>("frPrintParms");
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_EQ(frame->title(), "YOU MUST SELECT A FORMAT FILE (ABOVE) BEFORE PRINTING LABELS");
    EXPECT_EQ(Find<QLabel>("lblFormat")->palette().color(QPalette::WindowText), QColor(Qt::red));
    for (const char* command : {"cmdPrint", "cmdSample", "cmdStemLabel"})
        EXPECT_FALSE(Enabled(command)) << command;
    EXPECT_FALSE(Find<QLineEdit>("txtHowMany")->isEnabled());
    EXPECT_EQ(Profiles()->RowCount(), 0);  // no profile for the grade

    const QString format = qEnvironmentVariable("TOLVANE_SOURCE_DIR") + "/labels/StandardCase.btw";
    // The next Browse receives this name as the chosen file.
    FileDialog::setNextFileName(format);
    Click("cmdBrowse");
    EXPECT_EQ(Text("txtLabelFormat"), format);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(frame->title(), "Print Parameters");
    EXPECT_EQ(Find<QLabel>("lblFormat")->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(Enabled("cmdSave"));
    // In a run the print commands need no profile row of their own.
    EXPECT_TRUE(Enabled("cmdPrint"));
    EXPECT_TRUE(Enabled("cmdSample"));
}

// With an empty printer list, free mode and a stage missing information disable Print; any other
// stage keeps it enabled and refuses at click time with a message, creating nothing.
TEST_P(PrintParmsScreen, NoPrinterInstalled) {
    Printers::setTestPrinters({}, QString());
    // Free mode: nothing can print.
    OpenGrade(GradeId("ONL-B2O-11"));
    Type("txtCopies", QStringLiteral("1"));
    EXPECT_EQ(Find<QComboBox>("cboPrinters")->count(), 0);
    EXPECT_FALSE(Enabled("cmdPrint"));
    EXPECT_FALSE(Enabled("cmdSample"));
    // A stage whose run misses information: the same.
    OpenStage(kMissing);
    Profiles()->SelectRow(1);
    EXPECT_FALSE(Enabled("cmdPrint"));
    // Any other stage follows the other rules; Print then says there is no printer and
    // creates nothing.
    OpenStage(kReleasedWithHeader);
    EXPECT_TRUE(Enabled("cmdPrint"));
    const int cases = AllCases();
    Type("txtHowMany", QStringLiteral("5"));
    Click("cmdPrint");
    EXPECT_EQ(LastMessage().text, "There Is No Printer To Print On!");
    EXPECT_EQ(LastMessage().title, "Can't Print!");
    EXPECT_EQ(AllCases(), cases);
}

TEST_P(PrintParmsScreen, ThePrinterListSelectsTheDefaultPrinter) {
    const struct {
        QStringList names;
        QString defaultName;
        int selected;
    } cases[] = {
        {{"Zebra", "Laser", "PDF Folder"}, "Laser", 1},
        {{"Zebra", "Laser"}, "", 0},
        {{"Zebra", "Laser"}, "laser", 0},  // names compare exactly
        {{}, "Laser", -1},
    };
    // Each case reopens the stage with a new list: the default is matched by exact name ("laser"
    // does not match "Laser", so row 0 is chosen), an empty default also chooses row 0, and an
    // empty list chooses -1.
    for (const auto& c : cases) {
        Printers::setTestPrinters(c.names, c.defaultName);
        OpenStage(kReleasedWithHeader);
        QComboBox* printers = Find<QComboBox>("cboPrinters");
        QStringList listed;
        for (int i = 0; i < printers->count(); ++i)
            listed << printers->itemText(i);
        EXPECT_EQ(listed, c.names);
        EXPECT_EQ(printers->currentIndex(), c.selected) << c.defaultName.toStdString();
    }
}

// The boxes of the screen that take digits only, and one of them emptied, with the focus.
const char* const kDigitBoxes[] = {"txtCopies", "txtStartCase", "txtHowMany", "txtFirstCaseNo",
                                   "txtSetLastRetag"};

// A free function, so it reaches Find through ScreenTest; the box is emptied and given the focus
// so that the keys typed next land in an empty box.
QLineEdit* EmptiedWithFocus(const char* box) {
    QLineEdit* edit = ScreenTest::Find<QLineEdit>(box);
    edit->clear();
    edit->setFocus(Qt::TabFocusReason);
    return edit;
}

// From the mixed text only the digits 1234 stay, cut to the box's maximum length; a long run of
// nines fills the box to exactly its maximum length and no further.
TEST_P(PrintParmsScreen, TheCaseNumberBoxesTakeDigitsOnly) {
    frmPrintParms& screen = OpenStage(kReleasedWithHeader);
    ASSERT_TRUE(Activate(&screen));
    for (const char* box : kDigitBoxes) {
        QLineEdit* edit = EmptiedWithFocus(box);
        Type(box, QStringLiteral("a1-b2 .3%;'\"4"));
        EXPECT_EQ(edit->text(), QStringLiteral("1234").left(edit->maxLength())) << box;
        Type(box, QStringLiteral("99999999"));
        EXPECT_EQ(edit->text().size(), edit->maxLength()) << box;
    }
}

// Alt+x, Alt+s and Alt+q in How Many gave "7xsq": a letter typed with a modifier is a
// shortcut, and only the screen's own shortcuts act on it (Alt+P presses Print).
TEST_P(PrintParmsScreen, LettersTypedWithAModifierGoIntoNoCaseNumberBox) {
    frmPrintParms& screen = OpenStage(kReleasedWithHeader);
    ASSERT_TRUE(Activate(&screen));
    for (const char* box : kDigitBoxes) {
        QLineEdit* edit = EmptiedWithFocus(box);
        Type(box, QStringLiteral("7"));
        // Alt with x, s and q, Meta with x and Control with 4 each leave the box at "7".
        for (const char key : {'x', 's', 'q'})
            QTest::keyClick(edit, key, Qt::AltModifier);
        QTest::keyClick(edit, 'x', Qt::MetaModifier);
        QTest::keyClick(edit, '4', Qt::ControlModifier);
        EXPECT_EQ(edit->text(), "7") << box;
    }
    // How Many is emptied again so that the Print which Alt+P triggers is refused with the
    // empty-count message instead of printing.
    QLineEdit* howMany = Find<QLineEdit>("txtHowMany");
    howMany->clear();
    howMany->setFocus(Qt::TabFocusReason);
    QTest::keyClick(howMany, 'p', Qt::AltModifier);  // the button's click follows its shortcut
    // The click arrives some time after the shortcut, so the test waits (up to qWaitFor's default
    // timeout) for the message to be shown.
    EXPECT_TRUE(QTest::qWaitFor([] { return !MessageBox::shown().isEmpty(); }));
    EXPECT_EQ(LastMessage().text, "Please Specify The Number Of Labels To Print!");
    EXPECT_EQ(howMany->text().trimmed(), "");
}

// The end case is start + how many - 1, worked out when either box is left: 5021 + 10 - 1 = 5030,
// and start typed as 000123 reads as 123, giving 123 + 10 - 1 = 132.
TEST_P(PrintParmsScreen, EndCaseFollowsStartCaseAndHowManyWhenTheyAreLeft) {
    frmPrintParms& screen = OpenStage(kReleasedWithHeader);
    ASSERT_TRUE(Activate(&screen));
    // Set directly, so that leaving Start Case while How Many is blank can be seen to leave the
    // end case as it is.
    Find<QLineEdit>("txtEndCase")->setText(QStringLiteral("7"));
    Leave("txtStartCase");  // How Many blank: End Case stays
    EXPECT_EQ(Text("txtEndCase"), "7");

    Type("txtHowMany", QStringLiteral("10"));
    Leave("txtHowMany");
    EXPECT_EQ(Text("txtEndCase"), "5030");

    QLineEdit* start = Find<QLineEdit>("txtStartCase");
    start->setFocus(Qt::TabFocusReason);  // all of it selected: typing replaces it
    Type("txtStartCase", QStringLiteral("000123"));
    Leave("txtStartCase");
    EXPECT_EQ(Text("txtEndCase"), "132");
}

// A blank box, text that is no number, or the stored number do not enable Save; a new number does,
// Save stores it and turns itself off, and a later change is asked about on closing.
TEST_P(PrintParmsScreen, FirstCaseNumberOfTheSeasonIsSavedOrAskedAboutOnClosing) {
    const int grade = GradeOfStage(kReleasedWithHeader);
    frmPrintParms& screen = OpenStage(kReleasedWithHeader);
    ASSERT_TRUE(Activate(&screen));
    QLineEdit* first = Find<QLineEdit>("txtFirstCaseNo");

    first->clear();
    Leave("txtFirstCaseNo");  // blank: the stored number stands
    EXPECT_FALSE(Enabled("cmdSave"));
    first->setText(QStringLiteral("5;1"));  // pasted text is no number
    Leave("txtFirstCaseNo");
    // The non-number is replaced by the stored 5001.
    EXPECT_EQ(first->text(), "5001");
    EXPECT_FALSE(Enabled("cmdSave"));
    first->setText(QStringLiteral("5001"));
    Leave("txtFirstCaseNo");
    EXPECT_FALSE(Enabled("cmdSave"));

    first->setText(QStringLiteral("6001"));
    Leave("txtFirstCaseNo");
    EXPECT_TRUE(Enabled("cmdSave"));
    Click("cmdSave");
    EXPECT_FALSE(Enabled("cmdSave"));
    EXPECT_EQ(db->Scalar("SELECT FirstCaseNo FROM grade WHERE GradeId = ?", {grade}).toInt(), 6001);

    // Changed again and closed: No keeps the database as it is.
    first->setText(QStringLiteral("7001"));
    Leave("txtFirstCaseNo");
    // The answer is queued before the click that asks; the question shows while Close runs.
    AnswerNext(MsgAnswer::No);
    Click("cmdClose");
    EXPECT_FALSE(screen.isVisible());
    const ShownMessage asked = LastMessage();
    EXPECT_EQ(asked.text, "You have made changes.  Would you like to save them?");
    EXPECT_EQ(asked.title, "Save Changes?");
    EXPECT_EQ(asked.buttons, MsgButtons::YesNo);
    EXPECT_EQ(asked.icon, MsgIcon::Question);
    EXPECT_EQ(db->Scalar("SELECT FirstCaseNo FROM grade WHERE GradeId = ?", {grade}).toInt(), 6001);
}

// A cancelled dialog changes nothing; a name typed without ".btw" comes back with it; Escape asks
// about the change and Yes stores the full path in the grade.
TEST_P(PrintParmsScreen, EscapeClosesAndYesSavesTheChosenFormatFile) {
    const int grade = GradeOfStage(kReleasedNoFormat);
    // The temporary folder and the copied format in it are removed when the test ends.
    QTemporaryDir folder;
    // A hostile file name: quotes, %, ;, brackets and blanks.
    const QString chosen = folder.filePath("Lemon's \"100%\"; [A] label.btw");
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + "/labels/StandardCase.btw",
                            chosen));
    frmPrintParms& screen = OpenStage(kReleasedNoFormat);
    ASSERT_TRUE(Activate(&screen));

    FileDialog::setNextFileName(QString());  // cancelled: nothing changes
    Click("cmdBrowse");
    EXPECT_EQ(Text("txtLabelFormat"), "");
    EXPECT_FALSE(Enabled("cmdSave"));

    // chopped(4) drops ".btw" from the chosen path.
    FileDialog::setNextFileName(chosen.chopped(4));  // typed without its extension
    Click("cmdBrowse");
    EXPECT_EQ(Text("txtLabelFormat"), chosen);

    AnswerNext(MsgAnswer::Yes);
    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(LastMessage().title, "Save Changes?");
    EXPECT_EQ(db->Scalar("SELECT LabelFormatFile FROM grade WHERE GradeId = ?", {grade}).toString(),
              chosen);
}

TEST_P(PrintParmsScreen, AFormatFilePathLongerThanTheBoxIsRefused) {
    OpenStage(kReleasedNoFormat);
    // "/labels/" is 8 characters, the x's 121 and ".btw" 4, so 133 in all, past the 128 the format
    // box holds.
    const QString tooLong = "/labels/" + QString(121, u'x') + ".btw";  // 133 characters
    FileDialog::setNextFileName(tooLong);
    Click("cmdBrowse");
    EXPECT_EQ(LastMessage().title, "Select Case Label Format File");
    // The refused path is not put in the box and Save stays off.
    EXPECT_EQ(Text("txtLabelFormat"), "");
    EXPECT_FALSE(Enabled("cmdSave"));
}

TEST_P(PrintParmsScreen, ClosingWithoutChangesAsksNothing) {
    frmPrintParms& screen = OpenStage(kReleasedWithHeader);
    Click("cmdClose");
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// Set is enabled only when the typed value differs from the stored last retag; it stores the value
// at once, empties its box and shows the new value.
TEST_P(PrintParmsScreen, SetStoresTheStationsLastRetag) {
    OpenStage(kMissing);  // RBH-803-10: PACK1's last retag is 250
    const int grade = GradeOfStage(kMissing);
    EXPECT_EQ(Text("txtLastRetagPrinted"), "250");
    EXPECT_FALSE(Enabled("cmdSet"));
    Type("txtSetLastRetag", QStringLiteral("250"));
    EXPECT_FALSE(Enabled("cmdSet"));
    // Cleared first so that the typed digits are the box's whole value.
    Find<QLineEdit>("txtSetLastRetag")->clear();
    Type("txtSetLastRetag", QStringLiteral("300"));
    EXPECT_TRUE(Enabled("cmdSet"));

    Click("cmdSet");
    EXPECT_EQ(Text("txtSetLastRetag"), "");
    EXPECT_EQ(Text("txtLastRetagPrinted"), "300");
    EXPECT_FALSE(Enabled("cmdSet"));
    EXPECT_EQ(db->Scalar("SELECT LastRetag FROM stationretag WHERE GradeId = ? AND StationId = ?",
                         {grade, StationId(QStringLiteral("PACK1"))})
                  .toInt(),
              300);
    EXPECT_FALSE(Enabled("cmdSave"));  // the retag is stored at once, not by Save
}

// Print on a real CUPS queue (the cups-pdf queue of scripts/cups-test.sh, which
// scripts/test.sh starts), as a station with a label printer does.
TEST_P(PrintParmsScreen, PrintGoesThroughARealCupsQueue) {
    // Both variables must name the test queue and the folder its PDFs go to; without them the test
    // skips rather than fails.
    const QString queue = qEnvironmentVariable("TOLVANE_TEST_CUPS_QUEUE");
    const QString out = qEnvironmentVariable("TOLVANE_TEST_CUPS_OUT");
    if (queue.isEmpty() || out.isEmpty())
        GTEST_SKIP() << "no test CUPS daemon (scripts/cups-test.sh start sets TOLVANE_TEST_CUPS_*)";
    // The PDF folder variable is emptied while the test runs, so the job goes to the queue and not
    // into a folder.
    const ScopedEnv noPdfFolder("QUILLON_PDF_DIR", QString());
    // The label data comes from the test database through its name.
    Session::instance().LabelDataSource = db->Name();
    Printers::setTestPrinters({queue}, queue);
    // A format of its own name, so that the queue's file is told from other tests' files.
    QTemporaryDir folder;
    const QString format = folder.filePath("ParmsCupsCase.btw");
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + "/labels/StandardCase.btw",
                            format));
    const int grade = GradeOfStage(kReleasedWithHeader);
    OpenStage(kReleasedWithHeader);
    FileDialog::setNextFileName(format);
    Click("cmdBrowse");
    // The PDFs the queue had written before this job, so the job's own file can be told from them.
    const QStringList before = QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files);

    Type("txtHowMany", QStringLiteral("2"));
    Click("cmdPrint");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    const QStringList printed =
        PrintedByCups(queue, out, before, QStringLiteral("Quillon_ParmsCupsCase"));
    // Exactly one new file of this job is expected.
    ASSERT_EQ(printed.size(), 1);
    QStringList barcodes;
    QSqlQuery query(db->Admin());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT CaseBarcode FROM vprizedcaselabel WHERE "
                                          "GradeId = %1 AND ContainerNumber BETWEEN 5021 AND "
                                          "5022 ORDER BY ContainerNumber")
                               .arg(grade)));
    // The barcodes come back in case order, 5021 and then 5022.
    while (query.next())
        barcodes << query.value(0).toString();
    ASSERT_EQ(barcodes.size(), 2);
    // Two copies each: every case's barcode on two pages in a row, in case order.
    EXPECT_EQ(DecodePdfBarcodes(QDir(out).filePath(printed.first())),
              QList<QStringList>({{barcodes[0]}, {barcodes[0]}, {barcodes[1]}, {barcodes[1]}}));
}

// The screen tests run on SQLite only.
INSTANTIATE_ON_SQLITE(PrintParmsScreen);

// --- Printing --------------------------------------------------------------------------

// Printing into a PDF folder with the real dispatcher, from this test's database.
class PrintParmsPrinting : public PrintParmsTest {
protected:
    // The PDF folder variable points at this test's temporary folder, and a label data source over
    // the test database is registered and named in the session, so the dispatcher reads this
    // test's cases.
    void SetUp() override {
        PrintParmsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pdfFolderEnv = std::make_unique<ScopedEnv>("QUILLON_PDF_DIR", m_pdfFolder.path());
        m_service =
            std::make_unique<TestLabelDataSource>(*db, QStringLiteral("tolvane_parms_test"));
        const QString dataSource = m_service->Name();
        Session::instance().LabelDataSource = dataSource;
    }
    // The data source and the variable go first, in the reverse of SetUp's order, before the base
    // fixture tears down the database they use.
    void TearDown() override {
        m_service.reset();
        m_pdfFolderEnv.reset();
        PrintParmsTest::TearDown();
    }

    // Each print that reaches the PDF folder adds one file, so the count of files is the count of
    // finished jobs.
    QStringList Pdfs() const { return FilesIn(m_pdfFolder.path()); }
    QString LastPdf() const {
        const QStringList files = Pdfs();
        return files.isEmpty() ? QString() : m_pdfFolder.filePath(files.last());
    }
    // The barcodes the label view gives the grade's cases of a range, in case order.
    QStringList ViewBarcodes(int gradeId, int first, int last) const {
        return db->Strings(QStringLiteral("SELECT CaseBarcode FROM vprizedcaselabel WHERE "
                                          "GradeId = ? AND ContainerNumber BETWEEN ? AND ? "
                                          "ORDER BY ContainerNumber"),
                           {gradeId, first, last});
    }
    // Each barcode as often as the copies: what the pages of a job decode to.
    static QList<QStringList> Pages(const QStringList& barcodes, int copies) {
        QList<QStringList> pages;
        for (const QString& barcode : barcodes)
            for (int i = 0; i < copies; ++i)
                pages << QStringList{barcode};
        return pages;
    }

    // Declared before the pointers, so the folder is destroyed after the variable naming it and
    // the service.
    QTemporaryDir m_pdfFolder;
    std::unique_ptr<ScopedEnv> m_pdfFolderEnv;
    std::unique_ptr<TestLabelDataSource> m_service;
};

// Five cases from 5021 end at 5025 and print twice each (ten pages) with their own barcodes;
// printing the same range again asks first, and Yes creates nothing new and prints the same
// labels.
TEST_P(PrintParmsPrinting, PrintCreatesTheRangeOnceAndPrintsEachCaseTwice) {
    const int grade = GradeOfStage(kReleasedWithHeader);
    const int stationId = StationId(QStringLiteral("PACK1"));
    OpenStage(kReleasedWithHeader);
    Type("txtHowMany", QStringLiteral("5"));
    Click("cmdPrint");

    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    EXPECT_EQ(Text("txtEndCase"), "5025");
    EXPECT_EQ(CaseCount(grade, 5021, 5025), 5);
    // Cases of the run's grade stage, at this station.
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM container WHERE GradeId = ? AND ContainerNumber "
                         "BETWEEN 5021 AND 5025 AND PrizedHeaderStageId = ? AND StationId = ?",
                         {grade, int(kReleasedWithHeader), stationId})
                  .toInt(),
              5);
    ASSERT_EQ(Pdfs().size(), 1);
    const QString pdf = LastPdf();
    // Five cases at two copies each give 5 × 2 = 10 pages.
    EXPECT_EQ(PdfPageCount(pdf), 10);
    const QStringList barcodes = ViewBarcodes(grade, 5021, 5025);
    ASSERT_EQ(barcodes.size(), 5);
    EXPECT_EQ(DecodePdfBarcodes(pdf), Pages(barcodes, 2));
    // Each barcode carries its own case number, 5021 to 5025 in order.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CaseBarcode::CaseNumber(barcodes[i]), 5021 + i);
    // The fields keep their values; the line under them says what printed where.
    EXPECT_EQ(Text("txtStartCase"), "5021");
    EXPECT_EQ(Text("txtHowMany"), "5");
    EXPECT_EQ(Find<QLabel>("lblPrinted")->text(),
              "Printed cases 5021 to 5025 (10 labels) into the PDF folder " + m_pdfFolder.path() +
                  ", file " + QFileInfo(pdf).fileName());

    // The same range again: asked first (its labels were printed before); no case is
    // created, the same labels print.
    const int before = AllCases();
    AnswerNext(MsgAnswer::Yes);
    Click("cmdPrint");
    // Exactly one message: the question about labels printed before.
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(LastMessage().text.startsWith("Cases 5021-5025 Were Printed Before (Last: "))
        << LastMessage().text.toStdString();
    EXPECT_EQ(AllCases(), before);
    EXPECT_EQ(CaseCount(grade, 5021, 5025), 5);
    ASSERT_EQ(Pdfs().size(), 2);
    EXPECT_EQ(DecodePdfBarcodes(LastPdf()), Pages(barcodes, 2));
}

// Free mode creates cases with no stage (0), the chosen packed date and copies; the company code
// with a quote comes back unchanged out of the barcode; a stage missing information also creates
// cases with stage 0.
TEST_P(PrintParmsPrinting, FreeModeAndARunMissingInformationCreateCasesOfTheGrade) {
    Platform::setTestToday(QDate(2012, 2, 29));
    // The quote in this grade's prized company code must survive the insert and the barcode.
    const int grade = GradeId("ONL-B2O-11");  // a quote in its prized company code
    OpenGrade(grade);
    Find<QDateEdit>("dtDatePacked")->setDate(QDate(2012, 3, 1));
    Type("txtCopies", QStringLiteral("1"));
    Type("txtHowMany", QStringLiteral("2"));
    Click("cmdPrint");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM container WHERE GradeId = ? AND "
                         "PrizedHeaderStageId = 0 AND Copies = 1 AND DatePacked = '2012-03-01'",
                         {grade})
                  .toInt(),
              2);
    ASSERT_EQ(Pdfs().size(), 1);
    const QList<QStringList> pages = DecodePdfBarcodes(LastPdf());
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(CaseBarcode::CompanyCode(pages[0].value(0)), "O'N");

    const int missingGrade = GradeOfStage(kMissing);
    OpenStage(kMissing);
    Profiles()->SelectRow(1);
    // A start case far from the other cases, so the created case can be found on its own.
    Find<QLineEdit>("txtStartCase")->setText(QStringLiteral("20001"));
    Type("txtHowMany", QStringLiteral("1"));
    Click("cmdPrint");
    EXPECT_EQ(db->Scalar("SELECT PrizedHeaderStageId FROM container WHERE GradeId = ? AND "
                         "ContainerNumber = 20001",
                         {missingGrade})
                  .toInt(),
              0);
    EXPECT_EQ(Pdfs().size(), 2);
}

// Up to six copies print without a question; seven ask, with No as the default, and No creates no
// case; Yes creates the case and prints seven pages.
TEST_P(PrintParmsPrinting, SixCopiesPrintAtOnceAndSevenAreAskedAbout) {
    const int grade = GradeOfStage(kReleasedWithHeader);
    OpenStage(kReleasedWithHeader);
    Type("txtHowMany", QStringLiteral("1"));
    QLineEdit* copies = Find<QLineEdit>("txtCopies");

    copies->setText(QStringLiteral("6"));
    Click("cmdPrint");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    ASSERT_EQ(Pdfs().size(), 1);
    EXPECT_EQ(PdfPageCount(LastPdf()), 6);

    copies->setText(QStringLiteral("7"));
    // A new start case, so that the second job's case cannot be the first job's case 5021.
    Find<QLineEdit>("txtStartCase")->setText(QStringLiteral("5030"));
    Click("cmdPrint");  // No is the default answer
    const ShownMessage asked = LastMessage();
    EXPECT_EQ(asked.text, "Number Of Copies Is Higher Than 6, Are You Sure?");
    EXPECT_EQ(asked.title, "Confirm Copies");
    EXPECT_EQ(asked.buttons, MsgButtons::YesNo);
    EXPECT_EQ(asked.icon, MsgIcon::Question);
    EXPECT_EQ(asked.defaultButton, MsgAnswer::No);
    EXPECT_EQ(CaseCount(grade, 5030, 5030), 0);
    EXPECT_EQ(Pdfs().size(), 1);

    AnswerNext(MsgAnswer::Yes);
    Click("cmdPrint");
    EXPECT_EQ(CaseCount(grade, 5030, 5030), 1);
    ASSERT_EQ(Pdfs().size(), 2);
    EXPECT_EQ(PdfPageCount(LastPdf()), 7);
}

// Each pasted combination shows exactly one Can't Print message and moves the focus to the box at
// fault; overall no case is created and no PDF is written.
TEST_P(PrintParmsPrinting, RefusedEntriesCreateAndPrintNothing) {
    frmPrintParms& screen = OpenStage(kReleasedWithHeader);
    ASSERT_TRUE(Activate(&screen));
    const struct {
        const char* startCase;
        const char* howMany;
        const char* copies;
        const char* message;
        const char* focus;
    } cases[] = {
        {"5021", "", "2", "Please Specify The Number Of Labels To Print!", "txtHowMany"},
        {"5021", "      ", "2", "Please Specify The Number Of Labels To Print!", "txtHowMany"},
        {"5021", "0", "2", "Please Specify A Valid Number Of Labels To Print!", "txtHowMany"},
        {"5021", "000", "2", "Please Specify A Valid Number Of Labels To Print!", "txtHowMany"},
        {"5021", "5x", "2", "Please Specify A Valid Number Of Labels To Print!", "txtHowMany"},
        {"5021", "-5", "2", "Please Specify A Valid Number Of Labels To Print!", "txtHowMany"},
        {"", "5", "2", "Please Specify A Valid Start Case!", "txtStartCase"},
        {"0", "5", "2", "Please Specify A Valid Start Case!", "txtStartCase"},
        {"1 or 1=1", "5", "2", "Please Specify A Valid Start Case!", "txtStartCase"},
        {"5021'; DROP TABLE container; --", "5", "2", "Please Specify A Valid Start Case!",
         "txtStartCase"},
        {"999999", "2", "2", "Case Numbers Stop At 999999, Please Print Fewer Labels!",
         "txtHowMany"},
        {"5021", "5", "0", "Please Specify A Valid Number Of Copies!", "txtCopies"},
        {"5021", "5", "1000", "Copies Must Be A Whole Number From 1 To 999!", "txtCopies"},
        {"5021", "5", "99999", "Copies Must Be A Whole Number From 1 To 999!", "txtCopies"},
        {"5021", "5", "2.5", "Please Specify A Valid Number Of Copies!", "txtCopies"},
        {"5021", "5", "%2", "Please Specify A Valid Number Of Copies!", "txtCopies"},
    };
    // Read once: every refusal in the loop must leave the total unchanged.
    const int before = AllCases();
    for (const auto& c : cases) {
        // As pasted: the key filter is not in the way.
        Find<QLineEdit>("txtStartCase")->setText(QString::fromUtf8(c.startCase));
        Find<QLineEdit>("txtHowMany")->setText(QString::fromUtf8(c.howMany));
        Find<QLineEdit>("txtCopies")->setText(QString::fromUtf8(c.copies));
        // The focus is taken off the three boxes, so the focus check proves that the screen moved
        // it.
        Find<QWidget>("fpcContainerProfile")->setFocus();
        // Cleared so that the size check counts only this click's messages.
        MessageBox::clearShown();
        Click("cmdPrint");
        ASSERT_EQ(MessageBox::shown().size(), 1) << c.message;
        const ShownMessage shown = LastMessage();
        EXPECT_EQ(shown.text, c.message);
        EXPECT_EQ(shown.title, "Can't Print!");
        EXPECT_EQ(shown.buttons, MsgButtons::Ok);
        EXPECT_EQ(shown.icon, MsgIcon::Exclamation);
        EXPECT_TRUE(Find<QLineEdit>(c.focus)->hasFocus()) << c.message;
    }
    EXPECT_EQ(AllCases(), before);
    EXPECT_TRUE(Pdfs().isEmpty());
}

// Three of the eight cases from 5001 are deleted: the question lists 5003 and the run 5005-5006,
// and 5 cases at 2 copies make 10 labels; Yes prints only those five and leaves the three deleted.
TEST_P(PrintParmsPrinting, DeletedCasesInTheRangeAreToldBeforePrinting) {
    const int grade = GradeOfStage(kReleasedWithHeader);
    db->Exec(
        "UPDATE container SET DeletedFlag = 'Y' WHERE GradeId = ? AND ContainerNumber IN "
        "(5003, 5005, 5006)",
        {grade});
    OpenStage(kReleasedWithHeader);
    Find<QLineEdit>("txtStartCase")->setText(QStringLiteral("5001"));
    Type("txtHowMany", QStringLiteral("8"));
    Click("cmdPrint");  // No is the default answer
    ShownMessage asked = LastMessage();
    EXPECT_EQ(asked.text,
              "3 Cases Of This Range Are Deleted And Will Not Be Printed: 5003, 5005-5006.\n"
              "5 Of The 8 Cases Will Print, 10 Labels In All. Print Them?");
    EXPECT_EQ(asked.title, "Deleted Cases");
    EXPECT_EQ(asked.buttons, MsgButtons::YesNo);
    EXPECT_EQ(asked.defaultButton, MsgAnswer::No);
    EXPECT_TRUE(Pdfs().isEmpty());

    AnswerNext(MsgAnswer::Yes);
    Click("cmdPrint");
    ASSERT_EQ(Pdfs().size(), 1);
    const QStringList barcodes = ViewBarcodes(grade, 5001, 5008);
    ASSERT_EQ(barcodes.size(), 5);
    EXPECT_EQ(DecodePdfBarcodes(LastPdf()), Pages(barcodes, 2));
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM container WHERE GradeId = ? AND DeletedFlag = 'Y'",
                         {grade})
                  .toInt(),
              3);  // still deleted

    // A range of deleted cases only.
    Find<QLineEdit>("txtStartCase")->setText(QStringLiteral("5005"));
    Find<QLineEdit>("txtHowMany")->setText(QStringLiteral("2"));
    Click("cmdPrint");
    EXPECT_EQ(LastMessage().text, "All 2 Cases Of This Range Are Deleted, No Label Would Print!");
    EXPECT_EQ(LastMessage().title, "Can't Print!");
    EXPECT_EQ(Pdfs().size(), 1);
}

// A format file that does not exist makes the job fail; the message names the range and the
// missing path, and the three created cases stay for a later print.
TEST_P(PrintParmsPrinting, AJobThatDoesNotPrintSaysWhyAndKeepsTheCases) {
    const int grade = GradeOfStage(kReleasedWithHeader);
    db->Exec("UPDATE grade SET LabelFormatFile = '/nowhere/Gone.btw' WHERE GradeId = ?", {grade});
    OpenStage(kReleasedWithHeader);
    Type("txtHowMany", QStringLiteral("3"));
    Click("cmdPrint");
    const ShownMessage shown = LastMessage();
    EXPECT_TRUE(
        shown.text.startsWith("The Labels Of Cases 5021 To 5023 Were Not Printed!\n"
                              "Quillon: "))
        << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains("/nowhere/Gone.btw")) << shown.text.toStdString();
    EXPECT_TRUE(shown.text.endsWith(
        "The Cases Are Saved: Print The Same Range Again Once The Printer Is Ready."));
    EXPECT_EQ(shown.title, "Labels Not Printed");
    EXPECT_EQ(shown.icon, MsgIcon::Exclamation);
    EXPECT_EQ(CaseCount(grade, 5021, 5023), 3);
    EXPECT_TRUE(Pdfs().isEmpty());
}

// A format path with quotes, %, ;, $(...) and brackets prints normally; the PDF's name ends with
// the format's base name, "label".
TEST_P(PrintParmsPrinting, AFormatFileChosenUnderAHostileNamePrints) {
    const int grade = GradeOfStage(kReleasedWithHeader);
    QTemporaryDir folder;
    const QString chosen = folder.filePath("Lemon's \"100%\"; $(x) [A] label.btw");
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + "/labels/StandardCase.btw",
                            chosen));
    OpenStage(kReleasedWithHeader);
    FileDialog::setNextFileName(chosen);
    Click("cmdBrowse");
    Type("txtHowMany", QStringLiteral("1"));
    Click("cmdPrint");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    ASSERT_EQ(Pdfs().size(), 1);
    EXPECT_TRUE(Pdfs().first().endsWith("label.pdf")) << Pdfs().first().toStdString();
    EXPECT_EQ(DecodePdfBarcodes(LastPdf()), Pages(ViewBarcodes(grade, 5021, 5021), 2));
}

// Sample creates cases 999 and 1000 and prints each twice, without copies, a start case or a
// count; in free mode the cases have no stage, and in a run they belong to the stage, giving 4
// pages again.
TEST_P(PrintParmsPrinting, SamplePrintsCases999And1000TwiceEach) {
    const int grade = GradeId("RBH-805-11");
    OpenGrade(grade);
    EXPECT_TRUE(Shown("cmdSample"));
    EXPECT_EQ(Text("txtCopies").trimmed(), "");  // the sample needs no copies, start or count
    // Start Case is emptied to show that the sample does not read it.
    Find<QLineEdit>("txtStartCase")->clear();
    Click("cmdSample");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    EXPECT_EQ(CaseCount(grade, 999, 1000), 2);
    ASSERT_EQ(Pdfs().size(), 1);
    EXPECT_EQ(DecodePdfBarcodes(LastPdf()), Pages(ViewBarcodes(grade, 999, 1000), 2));

    // In a run the samples are cases of the stage.
    const int pendingGrade = GradeOfStage(kPending);
    OpenStage(kPending);
    Click("cmdSample");
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM container WHERE GradeId = ? AND ContainerNumber "
                         "BETWEEN 999 AND 1000 AND PrizedHeaderStageId = ?",
                         {pendingGrade, int(kPending)})
                  .toInt(),
              2);
    ASSERT_EQ(Pdfs().size(), 2);
    EXPECT_EQ(PdfPageCount(LastPdf()), 4);
}

// --- Printing beside the screen ------------------------------------------------------------

class PrintParmsBesideTheScreen : public PrintParmsPrinting {
protected:
    // Station code and login are set before the screen opens, so the job log records carry PACK1
    // and operator.
    void Arrange() override {
        Session::instance().StationCode = QStringLiteral("PACK1");
        LogIn(QStringLiteral("operator"));
    }
    // The job records of the grade, oldest first: "<first>-<last> <labels> <result> <station>
    // <login> <printed before>".
    QStringList Records(int grade) const {
        return db->Strings(QStringLiteral("SELECT FirstCase || '-' || LastCase || ' ' || Labels || "
                                          "' ' || Result || ' ' || StationCode || ' ' || "
                                          "LoginName || ' ' || PrintedBefore FROM labeljoblog "
                                          "WHERE GradeId = ? ORDER BY LabelJobLogId"),
                           {grade});
    }
};

// A click on Print, a tick and typing while a job runs are not acted on, then or afterwards:
// one PDF, one record. The progress window shows what prints and the dispatcher's count.
TEST_P(PrintParmsBesideTheScreen, NothingDoneAtTheScreenDuringAJobIsActedOn) {
    // 5000 cases at two copies make 10,000 labels, a job long enough for the progress window to
    // show.
    const int grade = GradeOfStage(kReleasedWithHeader);
    frmPrintParms& screen = OpenStage(kReleasedWithHeader);
    ASSERT_TRUE(Activate(&screen));
    // 10,000 labels: the job runs long enough for its window to show.
    Type("txtHowMany", QStringLiteral("5000"));
    // Before the progress window shows, and while it shows.
    WhilePrinting started(WhilePrinting::When::Started, [&screen](frmJobProgress&) {
        QTest::mouseClick(Find<QPushButton>(&screen, "cmdPrint"), Qt::LeftButton);
        QTest::keyClicks(Find<QLineEdit>(&screen, "txtHowMany"), QStringLiteral("5"));
    });
    QStringList seen;
    // The drawing window's title, what it prints and its count are kept; it must be modal with
    // Cancel enabled, and a click on Print, a tick, typing and Alt+P are tried at the screen.
    WhilePrinting drawing(WhilePrinting::When::Drawing, [&seen, &screen](frmJobProgress& progress) {
        seen << progress.windowTitle() << Find<QLabel>(&progress, "lblWhat")->text()
             << Find<QLabel>(&progress, "lblCount")->text();
        EXPECT_TRUE(progress.isModal());
        EXPECT_TRUE(Find<QPushButton>(&progress, "cmdCancel")->isEnabled());
        QTest::mouseClick(Find<QPushButton>(&screen, "cmdPrint"), Qt::LeftButton);
        QTest::mouseClick(Find<QCheckBox>(&screen, "chkInProgress"), Qt::LeftButton);
        QTest::keyClicks(Find<QLineEdit>(&screen, "txtHowMany"), QStringLiteral("99"));
        QTest::keyClick(&screen, 'p', Qt::AltModifier);
    });

    // Both pollers act while this click's job runs, which their Acted checks below require.
    Click("cmdPrint");
    // After the job, the test waits out the window's show delay, so a shortcut replayed once the
    // job ends would have clicked by the checks.
    QTest::qWait(frmJobProgress::kShowAfterMs);  // a replayed shortcut would click by now

    ASSERT_TRUE(started.Acted());
    ASSERT_TRUE(drawing.Acted());
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], "Printing Labels");
    EXPECT_EQ(seen[1], "Cases 5021 To 10020 On PDF Folder");
    // The count line reads "N Of 10000 Labels Drawn", and N must be above zero.
    const QRegularExpression count(QStringLiteral("^(\\d+) Of 10000 Labels Drawn$"));
    const QRegularExpressionMatch drawn = count.match(seen[2]);
    ASSERT_TRUE(drawn.hasMatch()) << seen[2].toStdString();
    EXPECT_GT(drawn.captured(1).toInt(), 0);  // a count the dispatcher gave
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    ASSERT_EQ(Pdfs().size(), 1);
    EXPECT_EQ(PdfPageCount(LastPdf()), 10000);
    // A single PRINTED record for the whole range with no earlier prints: the clicks during the
    // job started no second job.
    EXPECT_EQ(Records(grade), QStringList{"5021-10020 10000 PRINTED PACK1 operator 0"});
    EXPECT_FALSE(Find<QCheckBox>("chkInProgress")->isChecked());
    EXPECT_EQ(Text("txtHowMany"), "5000");
    EXPECT_TRUE(Find<QLabel>("lblPrinted")
                    ->text()
                    .startsWith("Printed cases 5021 to 10020 (10000 labels) into the PDF folder "));
    EXPECT_EQ(BusyCount(), 0);
}

// Cancel mid-job: nothing prints, the cases stay, the record says cancelled, and the message
// names the range that did not print.
TEST_P(PrintParmsBesideTheScreen, CancelLeavesTheCasesARecordAndTheMessage) {
    // Cancel once the drawing shows: no PDF and no child program left running, the 5000 cases
    // stay, the record says CANCELLED with 0 labels, and one message names the range.
    const int grade = GradeOfStage(kReleasedWithHeader);
    OpenStage(kReleasedWithHeader);
    Type("txtHowMany", QStringLiteral("5000"));  // long enough for its window to show
    WhilePrinting during(WhilePrinting::When::Drawing,
                         [](frmJobProgress& progress) { Click(&progress, "cmdCancel"); });

    Click("cmdPrint");

    ASSERT_TRUE(during.Acted());
    EXPECT_TRUE(Pdfs().isEmpty());
    EXPECT_FALSE(ChildProgramRuns(QStringLiteral("Quillon")));
    EXPECT_EQ(CaseCount(grade, 5021, 10020), 5000);
    EXPECT_EQ(Records(grade), QStringList{"5021-10020 0 CANCELLED PACK1 operator 0"});
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(LastMessage().title, "Print Cancelled");
    EXPECT_EQ(LastMessage().text,
              "The Labels Of Cases 5021 To 10020 Were Not Printed: The Print Was Cancelled.\n"
              "The Cases Are Saved: Print The Same Range Again When Their Labels Are Wanted.");
    EXPECT_EQ(Find<QLabel>("lblPrinted")->text(), "");

    // Printed again, the range asks nothing: its labels never printed.
    Find<QLineEdit>("txtHowMany")->setText(QStringLiteral("2"));
    Click("cmdPrint");
    // Still only the one cancel message: the range's labels never printed, so no reprint question
    // is asked.
    EXPECT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(Pdfs().size(), 1);
}

// Print Again on cases printed before asks, naming how many, when, where and by whom; No (the
// default) creates and prints nothing.
TEST_P(PrintParmsBesideTheScreen, TheReprintQuestionAndBothAnswers) {
    // After five cases print, ten from the same start overlap five of them; the question gives
    // both counts and the last print's time, station and login, No creates nothing, and Yes logs a
    // record with five printed before.
    const int grade = GradeOfStage(kReleasedWithHeader);
    OpenStage(kReleasedWithHeader);
    Type("txtHowMany", QStringLiteral("5"));
    Click("cmdPrint");
    ASSERT_EQ(Pdfs().size(), 1);
    // The time shown in the question is read from the job log and formatted the same way, so the
    // test needs no clock.
    const QString last =
        db->Scalar(QStringLiteral("SELECT EndedTime FROM labeljoblog WHERE GradeId = ?"), {grade})
            .toDateTime()
            .toString(QStringLiteral("yyyy/MM/dd HH:mm"));

    Find<QLineEdit>("txtHowMany")->setText(QStringLiteral("10"));
    Click("cmdPrint");  // No is the default answer
    const ShownMessage asked = LastMessage();
    EXPECT_EQ(asked.text, "Of Cases 5021-5030, 5 Were Printed Before (Last: " + last +
                              " At PACK1 By operator) And 5 Were Never Printed. Print Them All?");
    EXPECT_EQ(asked.title, "Printed Before");
    EXPECT_EQ(asked.buttons, MsgButtons::YesNo);
    EXPECT_EQ(asked.icon, MsgIcon::Question);
    EXPECT_EQ(asked.defaultButton, MsgAnswer::No);
    // Still the first five only: No created none of the five new cases.
    EXPECT_EQ(CaseCount(grade, 5021, 5030), 5);
    EXPECT_EQ(Pdfs().size(), 1);
    EXPECT_EQ(Records(grade).size(), 1);

    AnswerNext(MsgAnswer::Yes);
    Click("cmdPrint");
    EXPECT_EQ(CaseCount(grade, 5021, 5030), 10);
    ASSERT_EQ(Pdfs().size(), 2);
    // Ten cases at two copies each give 20 pages.
    EXPECT_EQ(PdfPageCount(LastPdf()), 20);
    EXPECT_EQ(Records(grade), QStringList({"5021-5025 10 PRINTED PACK1 operator 0",
                                           "5021-5030 20 PRINTED PACK1 operator 5"}));
}

// History lists the grade's jobs, newest first, each with its result; the selected job's PDF
// file or reason shows under the list.
TEST_P(PrintParmsBesideTheScreen, HistoryListsTheGradesJobsNewestFirst) {
    const int grade = GradeOfStage(kReleasedWithHeader);
    // Inserts a finished job record of the given grade at the given hour, with PACK2, supervisor
    // and the named printer as its station, login and printer.
    const auto logJob = [this](int gradeId, const char* kind, int first, int last, int labels,
                               const char* result, const char* reason, int hour) {
        const QDateTime when(QDate(2011, 10, 4), QTime(hour, 12));
        db->Insert(QStringLiteral("labeljoblog"), QStringLiteral("LabelJobLogId"),
                   QStringLiteral("JobKind, GradeId, FirstCase, LastCase, Labels, Result, "
                                  "Reason, StartedTime, EndedTime, StationCode, LoginName, "
                                  "PrinterName, PrintedBefore"),
                   {kind, gradeId, first, last, labels, result, reason, when, when, "PACK2",
                    "supervisor", "Zebra", 0});
    };
    logJob(grade, "CASES", 5001, 5010, 20, "PRINTED", "", 8);
    logJob(grade, "CASES", 5011, 5020, 0, "FAILED", "Quillon: The printer \"Zebra\" is gone.", 9);
    logJob(grade, "SAMPLE", 999, 1000, 0, "CANCELLED", "the print was cancelled", 10);
    // A record of another grade, which the history of this grade must not list.
    logJob(grade + 1, "CASES", 1, 5, 5, "PRINTED", "", 11);  // another grade's
    OpenStage(kReleasedWithHeader);
    Type("txtHowMany", QStringLiteral("2"));
    Click("cmdPrint");
    const QString pdf = LastPdf();
    // The newest start time of the grade is this test's own print, which is the first row listed.
    const QString now =
        db->Scalar(QStringLiteral("SELECT MAX(StartedTime) FROM labeljoblog WHERE GradeId = ?"),
                   {grade})
            .toDateTime()
            .toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    QStringList rows;
    QStringList colours;
    QStringList details;
    // For each row the handler keeps its text and background, clicks it and keeps the detail line
    // under the list; Escape then closes the history.
    OnModal<frmPrintHistory>([&](frmPrintHistory& history) {
        EXPECT_EQ(history.windowTitle(), "Label Print History");
        EXPECT_EQ(Find<QLabel>(&history, "lblGrade")->text(), "Label Jobs Of JTI C2L LIGHT");
        auto* jobs = Find<MultiColumnList>(&history, "fplJobs");
        for (int row = 0; row < jobs->RowCount(); ++row) {
            rows << jobs->RowText(row);
            colours << jobs->RowBackground(row).name();
            ClickRow(jobs, row);
            details << Find<QLabel>(&history, "lblDetail")->text();
        }
        QTest::keyClick(&history, Qt::Key_Escape);
    });
    Click("cmdHistory");
    EXPECT_EQ(rows,
              QStringList({now + "\tPACK1\toperator\tPDF Folder\t5021-5022\t4\tPrinted",
                           "2011/10/04 10:12\tPACK2\tsupervisor\tZebra\t999-1000 "
                           "(Sample)\t0\tCancelled",
                           "2011/10/04 09:12\tPACK2\tsupervisor\tZebra\t5011-5020\t0\tFailed",
                           "2011/10/04 08:12\tPACK2\tsupervisor\tZebra\t5001-5010\t20\tPrinted"}));
    // The two printed rows share one background, and the cancelled and failed rows each have their
    // own.
    EXPECT_EQ(colours, QStringList({"#000000", "#fff0be", "#ffd2d2", "#000000"}));
    EXPECT_EQ(details, QStringList({"PDF File: " + pdf, "Why: the print was cancelled",
                                    "Why: Quillon: The printer \"Zebra\" is gone.", ""}));
    // Looking at the history leaves the line of the last print as it was.
    EXPECT_TRUE(Find<QLabel>("lblPrinted")->text().startsWith("Printed cases 5021 to 5022"));
}

// The printing tests and the beside-the-screen tests each run once on each database engine.
INSTANTIATE_ON_BOTH_ENGINES(PrintParmsPrinting);
INSTANTIATE_ON_BOTH_ENGINES(PrintParmsBesideTheScreen);

}  // namespace
