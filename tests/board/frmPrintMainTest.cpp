/*
 * Exercises the print board (frmPrintMain) against a fresh database filled by a fixture. BoardTest
 * inserts runs, grades and stages, opens the board, and reads its two lists by object name. Most
 * tests then click rows, buttons or call the timer slot directly and check the rows, selection,
 * captions and timer state. Screens the board opens are answered through OnModal callbacks that
 * run while the modal is up. BoardTest runs on both engines; the BoardScreenTest alias repeats the
 * fixture for layout, focus, closing and load-failure checks on SQLite only.
 */
#include <gtest/gtest.h>

#include "FormServices.h"
#include "MessageBox.h"
#include "ModalRunner.h"
#include "MultiColumnList.h"
#include "PrizingRun.h"
#include "ScreenTest.h"
#include "frmPrintMain.h"
#include "frmPrintParms.h"
#include "frmPrintStemList.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Background the board gives run rows with status MI and grade rows without a label file; other
// rows have no valid background.
const QColor kYellow(255, 255, 0);
// Background of the run row whose status is PR ("Prizing Now").
const QColor kCyan(0, 255, 255);

// The board over a fresh database whose runs and grade stages a test arranges.
class BoardTest : public ScreenTest {
protected:
    // Runs once per test before the board opens; the two ids feed every AddStage, so each listed
    // weight ends in "KG" and each grade type reads "LEAF".
    void Arrange() override {
        m_uomId = db->Insert("unitofmeasure", "UomId", "UomCode", {"KG"});
        m_typeId = db->Insert("gradetype", "GradeTypeId", "GradeTypeCode", {"LEAF"});
    }

    // Codes follow the sequence, so sequence 2 gives run grade "R2" and pack grade "P2", which
    // lets the expectations read rows back by sequence.
    int AddRun(int sequence, const QString& status, const QDate& date = QDate(2004, 3, 5),
               const QString& customer = "CUS") {
        return db->Insert("productionrun", "ProductionRunId",
                          "RunDate, RunSequence, CustomerCode, RunGradeCode, PackGradeCode, "
                          "PrizingStatus",
                          {date, sequence, customer, QStringLiteral("R%1").arg(sequence),
                           QStringLiteral("P%1").arg(sequence), status});
    }

    // Defaults make a one-copy, included stage; an include of "N" keeps the stage out of the
    // board's grade list.
    struct Stage {
        QString gradeCode;
        int copies = 1;
        double gross = 0, tare = 0, net = 0;
        QString labelFile;
        QString include = "Y";
    };
    // Each stage gets its own container profile and grade row, so two stages never share a grade
    // and a grade code needs to be unique only for readability.
    int AddStage(int runId, const Stage& s) {
        const int profileId = db->Insert("containerprofile", "ContainerProfileId",
                                         "GrossWeight, TareWeight, NetWeight, WeightUomId",
                                         {s.gross, s.tare, s.net, m_uomId});
        const int gradeId =
            db->Insert("grade", "GradeId", "GradeCode, GradeTypeId, GrowingYear, LabelFormatFile",
                       {s.gradeCode, m_typeId, 2010, s.labelFile});
        return db->Insert("prizedheaderstage", "PrizedHeaderStageId",
                          "ProductionRunId, GradeId, ContainerProfileId, Copies, IncludeFlag",
                          {runId, gradeId, profileId, s.copies, s.include});
    }

    // Opens the board at a fixed size so the relative column widths checked later are stable.
    static frmPrintMain& Board() { return Open<frmPrintMain>(QSize(900, 640)); }

    static MultiColumnList* Runs() { return Find<MultiColumnList>("fplRun"); }
    static MultiColumnList* Grades() { return Find<MultiColumnList>("fplGrades"); }

    int m_uomId = 0;
    int m_typeId = 0;
};

// The default filter lists only RL and PR runs; "Show All" adds UN, MI and unknown statuses but
// still leaves CL out, all sorted by RunSequence rather than insert order.
TEST_P(BoardTest, FiltersListRunsInSequenceOrderWithStatusCaptionsAndColours) {
    const int prizing = AddRun(1, "PR", QDate(2010, 9, 14));
    AddRun(5, "RL");
    AddRun(3, "MI");
    AddRun(2, "UN");
    AddRun(4, "CL");
    AddRun(6, "ZZ");
    frmPrintMain& board = Board();
    MultiColumnList* runs = Runs();

    EXPECT_EQ(Column(runs, 4), QStringList({"1", "5"}));
    EXPECT_EQ(Column(runs, 5), QStringList({"Prizing Now", "Released"}));
    EXPECT_EQ(runs->RowText(0), "CUS\tR1\tP1\t2010/09/14\t1\tPrizing Now");
    EXPECT_EQ(runs->RowItemData(0), prizing);
    // The PR row is cyan; the RL row at index 1 has no background set.
    EXPECT_EQ(runs->RowBackground(0), kCyan);
    EXPECT_FALSE(runs->RowBackground(1).isValid());
    EXPECT_EQ(runs->SelectedIndex(), 0);  // the first run is picked at load

    Click("optShowAll");

    EXPECT_EQ(Column(runs, 4), QStringList({"1", "2", "3", "5", "6"}));
    // An unknown status such as ZZ shows an empty caption instead of being dropped.
    EXPECT_EQ(Column(runs, 5), QStringList({"Prizing Now", "Pending", "MISSING!", "Released", ""}));
    EXPECT_EQ(Column(runs, 3)[2], "2004/03/05");
    // Row 2 under Show All is sequence 3, the MI run, painted yellow.
    EXPECT_EQ(runs->RowBackground(2), kYellow);
    EXPECT_FALSE(runs->RowBackground(4).isValid());
    EXPECT_EQ(runs->SelectedIndex(), 0);
    // Switching the filter keeps the first row picked, which is still the PR run.
    EXPECT_EQ(board.CurrentRun()->ProductionRunId(), prizing);

    Click("optShowReleased");
    EXPECT_EQ(Column(runs, 4), QStringList({"1", "5"}));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// Only the UN, RL and PR statuses open the run and enable the stem list button; MI and unknown
// statuses do not.
TEST_P(BoardTest, PickingARunSetsTheRunOpenFlagAndTheStemListButton) {
    struct Case {
        const char* status;
        bool open;
    };
    const Case cases[] = {{"UN", true}, {"RL", true}, {"PR", true}, {"MI", false}, {"ZZ", false}};
    for (const Case& c : cases)
        AddRun(static_cast<int>(&c - cases) + 1, c.status);
    AddRun(0, "RL");  // picked at load
    frmPrintMain& board = Board();
    Click("optShowAll");
    auto* printList = Find<QPushButton>("cmdPrintList");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const int row = static_cast<int>(&c - cases) + 1;
        ClickRow(Runs(), row);
        EXPECT_EQ(Runs()->SelectedIndex(), row);
        EXPECT_EQ(board.RunOpen(), c.open);
        EXPECT_EQ(printList->isEnabled(), c.open);
        EXPECT_EQ(board.CurrentRun()->ProductionRunId(), Runs()->RowItemData(row));
        EXPECT_EQ(board.CurrentRun()->PrizingStatus(), c.status);
    }
}

// Grades of the picked run are listed in insert order with copies, weights, label file flag and a
// count caption; excluded stages and other runs' stages are left out.
TEST_P(BoardTest, GradesOfThePickedRunWithWeightsFileFlagAndCount) {
    const int run = AddRun(1, "RL");
    const int first = AddStage(run, {"B2F", 3, 210, 10, 200, ""});
    AddStage(run, {"C3L", 1, 45.5, 0.25, 45.25, "c3l.btw"});
    // A grade code holding a quote and a percent sign must still come back unchanged from the
    // query.
    AddStage(run, {"X9'%", 12, 100, 0, 100, "x.btw"});
    AddStage(run, {"OUT", 1, 1, 1, 0, "", "N"});
    const int other = AddRun(2, "PR");
    AddStage(other, {"ZZZ", 1, 2, 1, 1, ""});
    frmPrintMain& board = Board();
    MultiColumnList* grades = Grades();

    EXPECT_EQ(Column(grades, 0), QStringList({"B2F", "C3L", "X9'%"}));
    // The weight column joins gross, tare and net with " / " and adds the unit code; an empty
    // label file shows "NO", a filled one "Yes".
    EXPECT_EQ(grades->RowText(0), "B2F\tLEAF\t3\t210 / 10 / 200 KG\tNO");
    EXPECT_EQ(grades->RowText(1), "C3L\tLEAF\t1\t45.5 / 0.25 / 45.25 KG\tYes");
    EXPECT_EQ(grades->RowBackground(0), kYellow);
    EXPECT_FALSE(grades->RowBackground(1).isValid());
    EXPECT_EQ(grades->RowItemData(0), first);
    EXPECT_EQ(Find<QLabel>("lblRunDetails")->text(), "3 Grade(s) In This Run");

    // "&Zoom" is enabled only while a grade row is selected.
    auto* zoom = Find<QPushButton>("cmdLabels");
    EXPECT_FALSE(zoom->isEnabled());
    ClickRow(grades, 1);
    EXPECT_TRUE(zoom->isEnabled());
    // Zoom follows the selection however it changes: cleared, then chosen with the keyboard.
    grades->clearSelection();
    EXPECT_FALSE(zoom->isEnabled());
    grades->setFocus();
    QTest::keyClick(grades, Qt::Key_Down);
    EXPECT_EQ(grades->SelectedCount(), 1);
    EXPECT_TRUE(zoom->isEnabled());

    // Picking another run reloads the grades, recounts the caption and disables Zoom because the
    // new list has no selection.
    ClickRow(Runs(), 1);
    EXPECT_EQ(Column(grades, 0), QStringList({"ZZZ"}));
    EXPECT_EQ(Find<QLabel>("lblRunDetails")->text(), "1 Grade(s) In This Run");
    EXPECT_FALSE(zoom->isEnabled());
    EXPECT_TRUE(board.RunOpen());
}

// The timer fires each 60000 ms but only every third call to the tick slot rebuilds the run list;
// a rebuild resets the counter to 0 and picks row 0.
TEST_P(BoardTest, EveryThirdTimerTickRebuildsTheListAndPicksTheFirstRun) {
    AddRun(1, "RL");
    const int second = AddRun(2, "RL");
    AddStage(second, {"B2F", 1, 2, 1, 1, "b.btw"});
    frmPrintMain& board = Board();
    EXPECT_EQ(board.tmrRefresh->interval(), 60000);
    EXPECT_TRUE(board.tmrRefresh->isActive());
    ClickRow(Runs(), 1);
    // Added before the ticks so only a rebuild can show it; with sequence 0 it lands at row 0.
    const int added = AddRun(0, "PR");

    board.tmrRefresh_Timer();
    board.tmrRefresh_Timer();
    EXPECT_EQ(board.TickCount(), 2);
    EXPECT_EQ(Runs()->RowCount(), 2);
    // The first two ticks change nothing: the second run stays picked and its grade stays listed.
    EXPECT_EQ(Runs()->SelectedIndex(), 1);
    EXPECT_EQ(Column(Grades(), 0), QStringList({"B2F"}));

    board.tmrRefresh_Timer();
    EXPECT_EQ(board.TickCount(), 0);
    EXPECT_EQ(Column(Runs(), 4), QStringList({"0", "1", "2"}));
    EXPECT_EQ(Runs()->SelectedIndex(), 0);
    EXPECT_EQ(board.CurrentRun()->ProductionRunId(), added);
    // The new run at row 0 has no stages, so the grades list empties and the caption reads 0.
    EXPECT_EQ(Grades()->RowCount(), 0);
    EXPECT_EQ(Find<QLabel>("lblRunDetails")->text(), "0 Grade(s) In This Run");

    // The commands do not reset the counter.
    board.tmrRefresh_Timer();
    // One timer tick then a refresh leaves the count at 1, so a manual refresh neither resets nor
    // advances it.
    Find<QPushButton>("cmdRefresh")->click();
    EXPECT_EQ(board.TickCount(), 1);
}

// Once every run is closed, the timer rebuild leaves the old grades on screen, while the refresh
// button clears them.
TEST_P(BoardTest, WithoutRunsTheGradesListIsEmptiedByRefreshButKeptByTheTimer) {
    const int run = AddRun(1, "RL");
    AddStage(run, {"B2F", 1, 2, 1, 1, "b.btw"});
    AddStage(run, {"C3L", 1, 2, 1, 1, "c.btw"});
    frmPrintMain& board = Board();
    ASSERT_EQ(Grades()->RowCount(), 2);
    // Closing every run makes the released filter return no rows on the next rebuild.
    db->Exec("UPDATE productionrun SET PrizingStatus = 'CL'");

    for (int tick = 0; tick < 3; ++tick)
        board.tmrRefresh_Timer();
    EXPECT_EQ(Runs()->RowCount(), 0);
    EXPECT_EQ(Grades()->RowCount(), 2);

    Find<QPushButton>("cmdRefresh")->click();
    EXPECT_EQ(Grades()->RowCount(), 0);
    // The caption keeps the count of the last run listed.
    EXPECT_EQ(Find<QLabel>("lblRunDetails")->text(), "2 Grade(s) In This Run");
    EXPECT_TRUE(board.RunOpen());  // the flag survives a rebuild
}

// A rebuild on its own (as the commands of the board make it) picks nothing: no run row is
// selected afterwards, also while the list has the focus, and the grades stay as they were.
TEST_P(BoardTest, ARebuildAloneSelectsNoRunAndLeavesTheGrades) {
    // The run is picked by click first so the list holds the focus, which is the case where a
    // rebuild could otherwise select a row.
    const int run = AddRun(1, "RL");
    AddStage(run, {"B2F", 1, 2, 1, 1, "b.btw"});
    AddRun(2, "PR");
    frmPrintMain& board = Board();
    ClickRow(Runs(), 0);
    ASSERT_TRUE(Runs()->hasFocus());

    board.PopulateRuns();

    EXPECT_EQ(Runs()->RowCount(), 2);
    EXPECT_EQ(Runs()->SelectedCount(), 0);
    EXPECT_EQ(Runs()->SelectedIndex(), -1);
    EXPECT_EQ(Column(Grades(), 0), QStringList({"B2F"}));
    // The current run is still the one picked before the rebuild.
    EXPECT_EQ(board.CurrentRun()->ProductionRunId(), run);
    EXPECT_TRUE(Find<QPushButton>("cmdPrintList")->isEnabled());  // the run-open flag stays
}

// A board with no listed run shows the "No Run Selected" caption and keeps both the stem list and
// Zoom buttons disabled.
TEST_P(BoardTest, AnEmptyBoardShowsNoRunSelected) {
    AddRun(1, "CL");
    Board();
    EXPECT_EQ(Runs()->RowCount(), 0);
    EXPECT_EQ(Grades()->RowCount(), 0);
    EXPECT_EQ(Find<QLabel>("lblRunDetails")->text(), "No Run Selected");
    EXPECT_FALSE(Find<QPushButton>("cmdPrintList")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("cmdLabels")->isEnabled());
}

// A screen opened from the board: it reads its parameters on load, notes whether the
// board's timer ran while it was open, and answers.
class HandOffScreen : public QDialog {
    Q_OBJECT
public:
    // Reads the parameters the board handed over at construction, the point where the board's
    // OpenScreen must already have set them.
    explicit HandOffScreen(QWidget* parent = nullptr) : QDialog(parent) {
        GetScreenParms(s_received, 0);
    }
    // Static so the test can read what was received after the dialog is gone.
    static inline ScreenParms s_received;
};

// OpenScreen stops the timer while the screen is modal, returns the screen's answer, restarts the
// timer and puts back the picked run and grade without touching the tick count.
TEST_P(BoardTest, AScreenOpenedFromTheBoardRunsWithTheTimerOffAndAnswers) {
    const int run = AddRun(1, "RL");
    AddStage(run, {"A1", 1, 2, 1, 1, "a.btw"});
    AddStage(run, {"A2", 1, 2, 1, 1, "a.btw"});
    frmPrintMain& board = Board();
    board.tmrRefresh_Timer();  // one tick counted: neither reset nor advanced meanwhile
    ClickRow(Grades(), 1);
    bool tickingWhileOpen = true;
    // Runs while the modal is up, so the timer state read here is the one during the screen's
    // life.
    OnModal<HandOffScreen>([&](HandOffScreen& screen) {
        tickingWhileOpen = board.tmrRefresh->isActive();
        AnswerScreen(kResultConfirmed, 77);
        screen.accept();
    });
    ScreenParms parms;
    parms.Id1 = 5;
    parms.Text1 = "RESTRICTED";

    const ScreenParms answer =
        board.OpenScreen<HandOffScreen>(parms, frmPrintMain::AfterScreen::RestoreRunAndGrade);

    // The screen received exactly the parameters passed to OpenScreen.
    EXPECT_EQ(HandOffScreen::s_received, parms);
    EXPECT_FALSE(tickingWhileOpen);
    EXPECT_EQ(answer.Result, kResultConfirmed);
    EXPECT_EQ(answer.ResultId, 77);
    EXPECT_TRUE(board.tmrRefresh->isActive());
    EXPECT_EQ(board.TickCount(), 1);
    EXPECT_EQ(Runs()->SelectedIndex(), 0);
    EXPECT_EQ(Grades()->SelectedIndex(), 1);
}

// Where the board comes back to after a screen it opened has closed, whatever the screen
// changed meanwhile (another station's runs, grades taken out of the run).
TEST_P(BoardTest, RestoreBoardGoesBackToTheRunAndGradeOrTheFirstRun) {
    struct Case {
        const char* what;
        std::function<void(int run, int otherRun, int lastStage)> meanwhile;
        int runRow;    // expected selected run row
        int gradeRow;  // expected selected grade row
        // Expected grade codes listed after the board comes back.
        QStringList grades;
    } cases[] = {
        {"nothing changed", [](int, int, int) {}, 1, 2, {"B1", "B2", "B3"}},
        {"a run added before it",
         [this](int, int, int) { AddRun(0, "RL"); },
         2,
         2,
         {"B1", "B2", "B3"}},
        {"its last grade left the run",
         [this](int, int, int stage) {
             // Excluding the picked grade means it can no longer be found, so no grade row is
             // selected and Zoom is disabled.
             db->Exec(
                 "UPDATE prizedheaderstage SET IncludeFlag = 'N' WHERE PrizedHeaderStageId = ?",
                 {stage});
         },
         1,
         -1,
         {"B1", "B2"}},
        {"the run is done",
         [this](int run, int, int) {
             // Closing the picked run drops it from the released list, so the board falls back to
             // row 0, the other run, and lists its grade.
             db->Exec("UPDATE productionrun SET PrizingStatus = 'CL' WHERE ProductionRunId = ?",
                      {run});
         },
         0,
         -1,
         {"A1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stages go before runs, so no stage is left pointing at a deleted run.
        db->Exec("DELETE FROM prizedheaderstage");
        db->Exec("DELETE FROM productionrun");
        const int other = AddRun(1, "RL");
        AddStage(other, {"A1", 1, 2, 1, 1, "a.btw"});
        const int run = AddRun(2, "PR");
        AddStage(run, {"B1", 1, 2, 1, 1, "b.btw"});
        AddStage(run, {"B2", 1, 2, 1, 1, "b.btw"});
        const int last = AddStage(run, {"B3", 1, 2, 1, 1, "b.btw"});
        frmPrintMain& board = Board();
        // Run row 1 is the second run by sequence; a sequence-0 run added in a case shifts it to
        // row 2.
        ClickRow(Runs(), 1);
        ClickRow(Grades(), 2);
        OnModal<HandOffScreen>([&](HandOffScreen& screen) {
            c.meanwhile(run, other, last);
            screen.reject();
        });

        board.OpenScreen<HandOffScreen>(ScreenParms{},
                                        frmPrintMain::AfterScreen::RestoreRunAndGrade);

        EXPECT_EQ(Runs()->SelectedIndex(), c.runRow);
        EXPECT_EQ(Grades()->SelectedIndex(), c.gradeRow);
        EXPECT_EQ(Column(Grades(), 0), c.grades);
        EXPECT_EQ(Find<QPushButton>("cmdLabels")->isEnabled(), c.gradeRow >= 0);
    }
}

// After a rebuild that leaves no run row selected, or arrow keys that moved the run
// selection without a pick, the grades listed still belong to the last picked run: that
// is the run the board comes back to.
TEST_P(BoardTest, TheBoardComesBackToTheRunWhoseGradesAreListed) {
    const int first = AddRun(1, "RL");
    AddStage(first, {"A1", 1, 2, 1, 1, "a.btw"});
    const int second = AddRun(2, "RL");
    AddStage(second, {"B1", 1, 2, 1, 1, "b.btw"});
    AddStage(second, {"B2", 1, 2, 1, 1, "b.btw"});
    frmPrintMain& board = Board();
    ClickRow(Runs(), 1);
    board.PopulateRuns();  // as after the stem list: no run row selected
    ClickRow(Grades(), 1);
    OnModal<HandOffScreen>([](HandOffScreen& screen) { screen.reject(); });

    board.OpenScreen<HandOffScreen>(ScreenParms{}, frmPrintMain::AfterScreen::RestoreRunAndGrade);

    EXPECT_EQ(Runs()->SelectedIndex(), 1);
    EXPECT_EQ(Grades()->SelectedIndex(), 1);
    EXPECT_EQ(board.CurrentRun()->ProductionRunId(), second);
}

// With RebuildRunList the board rebuilds the run list after the screen instead of restoring, so no
// run row is selected, though the grades and the timer come back.
TEST_P(BoardTest, RebuildingTheRunListAfterAScreenSelectsNoRun) {
    const int run = AddRun(1, "RL");
    AddStage(run, {"A1", 1, 2, 1, 1, "a.btw"});
    frmPrintMain& board = Board();
    OnModal<HandOffScreen>([](HandOffScreen& screen) { screen.reject(); });

    board.OpenScreen<HandOffScreen>(ScreenParms{}, frmPrintMain::AfterScreen::RebuildRunList);

    EXPECT_EQ(Runs()->SelectedCount(), 0);
    EXPECT_EQ(Column(Grades(), 0), QStringList({"A1"}));
    EXPECT_TRUE(board.tmrRefresh->isActive());
}

// Double-click and Zoom both open the print parameters for the selected stage, showing its grade
// code and copies, with grade lookup disabled, the timer stopped and the selection restored
// afterwards.
TEST_P(BoardTest, AGradeOpensItsPrintParametersForItsStageAndTheBoardComesBack) {
    const int run = AddRun(1, "RL");
    AddStage(run, {"A1", 2, 2, 1, 1, "a.btw"});
    AddStage(run, {"A2", 3, 2, 1, 1, "a.btw"});
    frmPrintMain& board = Board();
    // The same board runs both paths in turn, so the second pass also checks that the first left
    // the board usable.
    for (const bool doubleClick : {true, false}) {
        SCOPED_TRACE(doubleClick ? "double-click" : "Zoom");
        QString gradeShown, copiesShown;
        bool tickingWhileOpen = true;
        bool lookupEnabled = true;
        OnModal<frmPrintParms>([&](frmPrintParms& screen) {
            gradeShown = Find<QLineEdit>(&screen, "txtGradeCode")->text();
            copiesShown = Find<QLineEdit>(&screen, "txtCopies")->text();
            lookupEnabled = Find<QWidget>(&screen, "cmdGradeLookup")->isEnabled();
            tickingWhileOpen = board.tmrRefresh->isActive();
            Click(&screen, "cmdClose");
        });
        if (doubleClick) {
            DoubleClickRow(Grades(), 1);
        } else {
            ClickRow(Grades(), 1);
            Click("cmdLabels");
        }
        EXPECT_EQ(gradeShown, "A2");
        EXPECT_EQ(copiesShown, "3");
        EXPECT_FALSE(lookupEnabled);  // run mode
        EXPECT_FALSE(tickingWhileOpen);
        EXPECT_TRUE(board.tmrRefresh->isActive());
        EXPECT_EQ(Runs()->SelectedIndex(), 0);
        EXPECT_EQ(Grades()->SelectedIndex(), 1);
    }
}

// The stem list title is built from the picked run's run grade code, date as yyyy/MM/dd and shift
// number; closing it rebuilds the runs with none selected.
TEST_P(BoardTest, TheStemListOpensWithTheTitleOfTheLastPickedRun) {
    const int first = AddRun(1, "RL", QDate(2004, 3, 5));
    const int second = AddRun(2, "PR", QDate(2004, 3, 6));
    // Sets the shift on every run so the title shows "Shift 2".
    db->Exec("UPDATE productionrun SET ShiftNumber = 2");
    AddStage(first, {"A1", 1, 2, 1, 1, "a.btw"});
    AddStage(second, {"B1", 1, 2, 1, 1, "b.btw"});
    frmPrintMain& board = Board();
    ClickRow(Runs(), 1);
    QString title;
    OnModal<frmPrintStemList>([&](frmPrintStemList& screen) {
        title = Find<QLabel>(&screen, "lblRunInfo")->text();
        Click(&screen, "cmdClose");
    });

    Click("cmdPrintList");

    // Run row 1 is the second run, so the title shows R2 and its date of 2004/03/06.
    EXPECT_EQ(title, "Grade R2 To Run On 2004/03/06 Shift 2");
    EXPECT_EQ(Runs()->SelectedCount(), 0);  // rebuilt without a selected run
    EXPECT_EQ(Column(Grades(), 0), QStringList({"B1"}));
    EXPECT_TRUE(board.tmrRefresh->isActive());
}

INSTANTIATE_ON_BOTH_ENGINES(BoardTest);

using BoardScreenTest = BoardTest;

// Checks fixed texts: the window title, button and option captions with their accelerators, the
// list headings, the read-only hint, and the relative column widths.
TEST_P(BoardScreenTest, CaptionsColumnsAndTheFixedHint) {
    frmPrintMain& board = Board();
    EXPECT_EQ(board.windowTitle(), "Cratemark");
    const std::pair<const char*, const char*> captions[] = {
        {"cmdRefresh", "R&efresh"},
        {"cmdPrintList", "Print Stem Grade List"},
        {"cmdLabels", "&Zoom"},
        {"cmdReprint", "&Print Other Grade"},
        {"cmdScanTest", "&Scan Test"},
        {"cmdClose", "&Close"},
        {"optShowReleased", "Show Released"},
        {"optShowAll", "Show All"},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(Find<QAbstractButton>(name)->text(), caption) << name;
    EXPECT_TRUE(Find<QRadioButton>("optShowReleased")->isChecked());
    EXPECT_EQ(Find<QLabel>("lblRunList")->text(), "Current Run List");
    auto* hint = Find<QPlainTextEdit>("txtComments");
    // The hint keeps its embedded line breaks and trailing newline exactly.
    EXPECT_EQ(hint->toPlainText(), "Select a prizing \nrun to view label \ndetails below\n");
    EXPECT_TRUE(hint->isReadOnly());

    auto headings = [](MultiColumnList* list) {
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts << list->headerItem()->text(c);
        return texts;
    };
    EXPECT_EQ(headings(Runs()),
              QStringList({"Cust", "Run Grade", "Pack Grade", "Run Date", "Seq.", "Run Status"}));
    EXPECT_EQ(headings(Grades()), QStringList({"Grade", "Type", "Copies", "Case G/T/N", "File"}));
    // Relative widths: "Run Status" (18.33) is wider than "Cust" (6.83), "Seq." the narrowest.
    EXPECT_GT(Runs()->columnWidth(5), 2 * Runs()->columnWidth(0));
    EXPECT_LT(Runs()->columnWidth(4), Runs()->columnWidth(0));
    EXPECT_GT(Grades()->columnWidth(3), 4 * Grades()->columnWidth(4));
}

// The Tab key goes through the board as the operator reads it: the filters (one stop, the
// chosen option) and the run list, the run commands, the grades and their commands, then the
// bottom row.
TEST_P(BoardScreenTest, TabOrder) {
    const int run = AddRun(1, "RL");
    AddStage(run, {"B2F", 1, 2, 1, 1, "b.btw"});
    frmPrintMain& board = Board();
    // The board must be the active window or key clicks would not move the focus.
    ASSERT_TRUE(Activate(&board));
    ClickRow(Grades(), 0);  // "&Zoom" takes the focus only when enabled
    Find<QRadioButton>("optShowReleased")->setFocus();

    const QStringList order{"optShowReleased", "fplRun",         "cmdRefresh", "cmdPrintList",
                            "fplGrades",       "cmdLabels",      "cmdReprint", "cmdScanTest",
                            "cmdClose",        "optShowReleased"};
    // Starts from whatever holds the focus; each Tab adds the next focused widget's object name.
    QStringList seen{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(seen, order);
}

// Close emits BoardClosed once, hides the board, stops the timer and releases the current run
// record.
TEST_P(BoardScreenTest, ClosingTheBoardEndsTheProgram) {
    AddRun(1, "RL");
    frmPrintMain& board = Board();
    QSignalSpy closed(&board, &frmPrintMain::BoardClosed);

    Find<QPushButton>("cmdClose")->click();

    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(board.isVisible());
    EXPECT_FALSE(board.tmrRefresh->isActive());
    EXPECT_EQ(board.CurrentRun(), nullptr);  // the board's records are released
}

// Dropping the run list view makes every load fail; each failure shows one message, leaves the
// board open and empty, and brings the busy count back to 0.
TEST_P(BoardScreenTest, AFailingFirstLoadIsShownAndTheBoardStillOpens) {
    AddRun(1, "RL");
    db->Exec("DROP VIEW vrunlist");
    frmPrintMain& board = Board();

    EXPECT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(board.isVisible());
    EXPECT_EQ(Runs()->RowCount(), 0);
    EXPECT_EQ(BusyCount(), 0);

    Find<QPushButton>("cmdRefresh")->click();  // fails again, and the board stays
    EXPECT_EQ(MessageBox::shown().size(), 2);
    EXPECT_TRUE(board.isVisible());
    EXPECT_EQ(BusyCount(), 0);
}

// Left alone while the database is away, the board shows one message per failing rebuild:
// no tick comes while that message is open, and the ticks go on once it is answered.
TEST_P(BoardScreenTest, AFailingTimerRebuildStopsTheTimerWhileItsMessageIsOpen) {
    AddRun(1, "RL");
    frmPrintMain& board = Board();
    db->Exec("DROP VIEW vrunlist");
    // Two ticks bring the counter to 2, so the timeout below is the rebuilding third.
    board.tmrRefresh_Timer();
    board.tmrRefresh_Timer();  // the next tick rebuilds

    // Test mode is switched off so the message box really blocks; the guard turns it back on on
    // every exit from the test body.
    MessageBox::setTestMode(false);
    auto restoreTestMode = qScopeGuard([] { MessageBox::setTestMode(true); });
    int messages = 0;
    bool tickingDuringMessage = true;
    // Polls every 10 ms until the message box is the active modal widget, then notes the timer
    // state and accepts it.
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, answer);
            return;
        }
        ++messages;
        tickingDuringMessage = board.tmrRefresh->isActive();
        box->accept();
    };
    QTimer::singleShot(0, answer);
    // Emitting timeout directly runs the board's connected slot synchronously, so the message loop
    // and the answer callback run before the next line.
    QMetaObject::invokeMethod(board.tmrRefresh, "timeout", Qt::DirectConnection);

    EXPECT_EQ(messages, 1);
    EXPECT_FALSE(tickingDuringMessage);
    EXPECT_TRUE(board.tmrRefresh->isActive());
    EXPECT_EQ(board.tmrRefresh->interval(), 60000);
    EXPECT_EQ(BusyCount(), 0);

    // After the board has closed, a tick that was under way does not start the timer again.
    board.close();
    // A timeout that still reaches the closed board must not restart the timer.
    QMetaObject::invokeMethod(board.tmrRefresh, "timeout", Qt::DirectConnection);
    EXPECT_FALSE(board.tmrRefresh->isActive());
}

// The layout, focus, close and failure tests run on SQLite only.
INSTANTIATE_ON_SQLITE(BoardScreenTest);

}  // namespace

#include "frmPrintMainTest.moc"
