// Run Planning through real widgets over the demo plant on both engines, and the board's
// commands of the two rights of run planning.
#include "MessageBox.h"
#include "PlanningScreenTest.h"
#include "RunPlan.h"
#include "frmPrintMain.h"
#include "frmRunPlanning.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidgetItem>

namespace {

// Fixture for the Run Planning screen, built on PlanningScreenTest. Its tests are TEST_P and are
// instantiated at the end of this group on both engines, so each one runs twice. The helpers read
// either the screen or the database by object name and run key.
class RunPlanningScreen : public PlanningScreenTest {
protected:
    // Opens the screen at 900x720. Tests that drop the returned reference reach the same window
    // again through Opened().
    frmRunPlanning& OpenPlanning() { return Open<frmRunPlanning>(QSize(900, 720)); }
    // Gives the enabled state of a control found by its object name. The tests use it to check
    // which controls a run's status locks or unlocks.
    static bool Enabled(const char* control) { return Find<QWidget>(control)->isEnabled(); }
    // Gives the codes in the first column of the grade list for the run on screen, in the order
    // shown there.
    static QStringList GradeCodes() { return Column(Find<MultiColumnList>("fplGrades"), 0); }
    // Counts the grade rows stored for the run with this date and sequence, straight from the
    // database. This is how a refused change is shown to have written nothing. The date is in ISO
    // form, 2011-10-03, because it is compared with RunDate; the list shows the slash form.
    int Stages(const QString& date, int sequence) const {
        return db
            ->Scalar(
                QStringLiteral("SELECT COUNT(*) FROM prizedheaderstage s JOIN productionrun r ON "
                               "r.ProductionRunId = s.ProductionRunId WHERE r.RunDate = ? AND "
                               "r.RunSequence = ?"),
                {date, sequence})
            .toInt();
    }
};

// Each run row reads date, shift, sequence, customer, status and grade count. The default From
// date of 2011/10/03 keeps the Done! run of 2011/09/20 out of the list.
TEST_P(RunPlanningScreen, ListsTheRunsFromTodayNewestFirstAndShowsThePickedOne) {
    frmRunPlanning& screen = OpenPlanning();
    EXPECT_EQ(screen.windowTitle(), "Run Planning");
    auto* runs = Find<MultiColumnList>("fplRuns");
    EXPECT_EQ(Find<QDateEdit>("dtFrom")->date(), QDate(2011, 10, 3));
    ASSERT_EQ(runs->RowCount(), 4);
    EXPECT_EQ(runs->RowText(0), "2011/10/06\t2\t40\tRBH\tMISSING!\t3");
    EXPECT_EQ(runs->RowText(1), "2011/10/05\t2\t30\tO'N\tPending\t1");
    EXPECT_EQ(runs->RowText(2), "2011/10/04\t1\t20\tJTI\tReleased\t3");  // one left out
    EXPECT_EQ(runs->RowText(3), "2011/10/03\t1\t10\tRBH\tPrizing Now\t4");
    // The newest is shown: a MISSING! run shows Pending and what is missing.
    EXPECT_EQ(Find<QComboBox>("cboStatus")->currentText(), "Pending");
    // The newest run holds three grades, but the MISSING! label names only the one that lacks
    // setup.
    EXPECT_EQ(GradeCodes(), QStringList({"RBH-803-10", "KL-T4L-10", "JTI-X3F-11"}));
    EXPECT_EQ(Find<QLabel>("lblMissing")->text(),
              "MISSING!: JTI-X3F-11 (No Label Format, No Case Profile)");
    EXPECT_EQ(Find<QLineEdit>("txtCustomer")->text(), "RBH");

    // An earlier date lists the done run too.
    Find<QDateEdit>("dtFrom")->setDate(QDate(2011, 9, 1));
    // Changing the From date alone refills the list, with no button press. The Done! run comes
    // last because it is the oldest.
    EXPECT_EQ(runs->RowCount(), 5);
    EXPECT_EQ(runs->RowText(4), "2011/09/20\t1\t5\tRBH\tDone!\t1");
}

TEST_P(RunPlanningScreen, CaptionsColumnsAndTabOrder) {
    frmRunPlanning& screen = OpenPlanning();
    const std::pair<const char*, const char*> captions[] = {
        {"cmdNew", "&New Run"},
        {"cmdDelete", "&Delete Run"},
        {"cmdCustomer", "C&ustomer..."},
        {"cmdReopen", "Re&open"},
        {"cmdAddGrade", "&Add Grade..."},
        {"cmdRemoveGrade", "&Remove Grade"},
        {"cmdUp", "Move U&p"},
        {"cmdDown", "Move Dow&n"},
        {"cmdSave", "&Save"},
        {"cmdClose", "&Close"},
        {"chkIncluded", "Included"},
    };
    // Streaming the control's name tags any failing caption with that name.
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(Find<QAbstractButton>(name)->text(), caption) << name;
    // Reads every header caption of the named list, in column order.
    const auto headings = [](const char* name) {
        auto* list = Find<MultiColumnList>(name);
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts << list->headerItem()->text(c);
        return texts;
    };
    EXPECT_EQ(headings("fplRuns"),
              QStringList({"Run Date", "Shift", "Seq.", "Customer", "Run Status", "Grades"}));
    EXPECT_EQ(headings("fplGrades"), QStringList({"Grade", "Shown As", "Case Profile", "Copies",
                                                  "Included", "File", "Cases"}));
    EXPECT_EQ(Find<QComboBox>("cboStatus")->count(), 4);
    EXPECT_TRUE(Find<QLineEdit>("txtCustomer")->isReadOnly());

    // The Tab key reads the screen from the top: the list, the run, its grades, Save, Close
    // (the pending run with one grade: Reopen, Move Up and Move Down are disabled).
    PickRun(&screen, QStringLiteral("2011/10/05"), 30);
    // Keyboard focus and Tab moves only work in an active window, so the test stops here if the
    // window cannot be activated.
    ASSERT_TRUE(Activate(&screen));
    Find<QDateEdit>("dtFrom")->setFocus();
    // Climbs from the focused widget to the nearest ancestor whose name is not empty and does not
    // start with qt_. This way an inner part of a spin box or date box counts as the named control
    // itself.
    const auto focused = [] {
        QWidget* widget = QApplication::focusWidget();
        while (widget && (widget->objectName().isEmpty() ||
                          widget->objectName().startsWith(QLatin1String("qt_"))))
            widget = widget->parentWidget();
        return widget ? widget->objectName() : QString();
    };
    // The list ends with dtFrom again, which proves focus wraps from Close back to the top.
    // Disabled controls are skipped, so they do not appear.
    const QStringList order{"dtFrom",      "cmdNew",         "cmdDelete",         "fplRuns",
                            "dtRunDate",   "spnShift",       "spnSequence",       "cmdCustomer",
                            "cboStatus",   "txtRunGrade",    "txtPackGrade",      "fplGrades",
                            "cboProfile",  "spnCopies",      "txtShownGradeCode", "chkIncluded",
                            "cmdAddGrade", "cmdRemoveGrade", "cmdSave",           "cmdClose",
                            "dtFrom"};
    // A date box takes a Tab for each of its parts (year, month, day), as Qt's date boxes do.
    QStringList seen{focused()};
    // A name is recorded only when it differs from the last one, so repeated Tabs inside one date
    // box collapse into one entry. The loop stops once 21 names are seen. The cap of 40 presses
    // ends it if focus sticks.
    for (int presses = 0; presses < 40 && seen.size() < order.size(); ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (focused() != seen.last())
            seen.append(focused());
    }
    // Joining both lists into one string makes a failure print the whole expected and actual
    // orders side by side.
    EXPECT_EQ(seen.join(u' ').toStdString(), order.join(u' ').toStdString());
}

TEST_P(RunPlanningScreen, AnOfficeUserPlansARunWithTwoGradesAndReleasesIt) {
    frmRunPlanning& screen = OpenPlanning();
    // Shift 1 of 2011/10/04 already holds sequence 20, so the new run is expected to be 21.
    PlanRun(&screen, QDate(2011, 10, 4), QStringLiteral("JTI"),
            {QStringLiteral("JTI-C2L-11"), QStringLiteral("FWK-STM-11")},
            QStringLiteral("Released"));

    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    // The next sequence of the day and shift, released, with both grades in their order.
    const int row = RunRow(&screen, QStringLiteral("2011/10/04"), 21);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Find<MultiColumnList>("fplRuns")->RowText(row),
              "2011/10/04\t1\t21\tJTI\tReleased\t2");
    EXPECT_EQ(Find<MultiColumnList>("fplRuns")->SelectedIndex(), row);
    // The test pairs the Released choice with the stored code RL.
    EXPECT_EQ(StoredStatus(QStringLiteral("2011-10-04"), 21), "RL");
    EXPECT_EQ(db->Strings(QStringLiteral("SELECT g.GradeCode FROM prizedheaderstage s JOIN grade g "
                                         "ON g.GradeId = s.GradeId JOIN productionrun r ON "
                                         "r.ProductionRunId = s.ProductionRunId WHERE "
                                         "r.RunSequence = 21 ORDER BY s.StageSequence")),
              QStringList({"JTI-C2L-11", "FWK-STM-11"}));
    // Only the first 26 characters are compared, because the rest of the label holds the time of
    // saving.
    EXPECT_EQ(Find<QLabel>("lblChanged")->text().left(26), "Last Changed By manager On");

    // A grade's values: moved up, two copies, a code of its own; saved.
    ClickRow(Find<MultiColumnList>("fplGrades"), 1);
    Click("cmdUp");
    Find<QSpinBox>("spnCopies")->setValue(2);
    Type("txtShownGradeCode", QStringLiteral("STEMS"));
    Click("cmdSave");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    EXPECT_EQ(db->Strings(QStringLiteral("SELECT ShownGradeCode || ' ' || Copies FROM "
                                         "vprizedheaderstage s JOIN productionrun r ON "
                                         "r.ProductionRunId = s.ProductionRunId WHERE "
                                         "r.RunSequence = 21 ORDER BY s.StageSequence")),
              QStringList({"STEMS 2", "JTI-C2L-11 1"}));
}

// What the office types (or pastes: letters beyond ASCII) is stored as typed, quotes, %, ;
// and SQL's words included; a text longer than its box is cut at the box's length as it
// comes in, never refused at Save.
TEST_P(RunPlanningScreen, TextTypedIntoTheBoxesIsStoredAsTyped) {
    frmRunPlanning& screen = OpenPlanning();
    PlanRun(&screen, QDate(2011, 10, 4), QStringLiteral("JTI"), {QStringLiteral("JTI-C2L-11")},
            QStringLiteral("Pending"));
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    // Pairs a box with the text put into it and the value expected in the database afterwards.
    struct Box {
        const char* name;
        QString typed;  // pasted when it holds more than ASCII
        QString stored;
    };
    // The third text is 13 characters, "Ünïcødé ☺ %_ ", followed by 40 x's. Only 7 x's are
    // expected to be stored, so the box keeps 20 characters.
    const Box boxes[] = {
        {"txtRunGrade", QStringLiteral("O'Brien \"%\";--"), QStringLiteral("O'Brien \"%\";--")},
        {"txtPackGrade", QStringLiteral("'; DROP TABLE run"), QStringLiteral("'; DROP TABLE run")},
        {"txtShownGradeCode", QStringLiteral("Ünïcødé ☺ %_ ") + QString(40, u'x'),
         QStringLiteral("Ünïcødé ☺ %_ xxxxxxx")},
    };
    // Selecting the run's only grade makes the shown-code box edit that grade.
    ClickRow(Find<MultiColumnList>("fplGrades"), 0);
    for (const Box& box : boxes) {
        auto* edit = Find<QLineEdit>(box.name);
        edit->clear();
        // The Latin-1 and UTF-8 bytes match only for pure ASCII text. Such text is typed key by
        // key. Any other text is inserted, which still passes through the box's length limit.
        if (box.typed.toLatin1() == box.typed.toUtf8())
            Type(box.name, box.typed);
        else
            edit->insert(box.typed);
    }
    Click("cmdSave");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    // A single query gathers the stored run grade, pack grade and the grade's shown code for run
    // 21.
    EXPECT_EQ(db->Strings(QStringLiteral("SELECT RunGradeCode FROM productionrun WHERE RunDate = "
                                         "'2011-10-04' AND RunSequence = 21 UNION ALL SELECT "
                                         "PackGradeCode FROM productionrun WHERE RunDate = "
                                         "'2011-10-04' AND RunSequence = 21 UNION ALL SELECT "
                                         "s.ShownGradeCode FROM prizedheaderstage s JOIN "
                                         "productionrun r ON r.ProductionRunId = "
                                         "s.ProductionRunId WHERE r.RunSequence = 21")),
              QStringList({boxes[0].stored, boxes[1].stored, boxes[2].stored}));
}

TEST_P(RunPlanningScreen, EveryRefusalIsShownAndChangesNothing) {
    OpenPlanning();
    // A grade whose cases exist stays in its run; a run with cases is not deleted.
    PickRun(Opened(), QStringLiteral("2011/10/03"), 10);
    // The ASSERT makes sure the remove below acts on the grade named in the expected message.
    ASSERT_EQ(GradeCodes().value(0), "RBH-805-11");
    ClickRow(Find<MultiColumnList>("fplGrades"), 0);
    Click("cmdRemoveGrade");
    EXPECT_EQ(LastMessage().text,
              "The Grade RBH-805-11 Has 40 Case(s) In This Run And Cannot Be Removed From It.");
    EXPECT_EQ(GradeCodes().size(), 4);
    // Yes is queued for the delete confirmation, so the refusal comes from the 40 cases and not
    // from a declined prompt.
    AnswerNext(MsgAnswer::Yes);
    Click("cmdDelete");
    EXPECT_EQ(LastMessage().text, "This Run Has 40 Case(s) And Cannot Be Deleted.");
    // All four grades are still stored, so neither refusal wrote anything.
    EXPECT_EQ(Stages(QStringLiteral("2011-10-03"), 10), 4);

    // A release while a grade lacks what printing needs names the grade.
    PickRun(Opened(), QStringLiteral("2011/10/05"), 30);
    AddGrade(Opened(), QStringLiteral("JTI-X3F-11"));
    EXPECT_EQ(Find<QLabel>("lblMissing")->text(),
              "MISSING!: JTI-X3F-11 (No Label Format, No Case Profile)");
    ChooseStatus(Opened(), QStringLiteral("Released"));
    Click("cmdSave");
    EXPECT_TRUE(
        LastMessage().text.startsWith("This Run Cannot Be Released While Its Grades Lack "
                                      "What Printing Needs:\nJTI-X3F-11 (No Label Format, "
                                      "No Case Profile)"))
        << LastMessage().text.toStdString();
    // UN is the stored status of this Pending run while nothing is missing.
    EXPECT_EQ(StoredStatus(QStringLiteral("2011-10-05"), 30), "UN");
    // The screen now shows two grades, but only one is stored. The refused release therefore did
    // not save the added grade either.
    EXPECT_EQ(Stages(QStringLiteral("2011-10-05"), 30), 1);

    // Saved pending instead, the run is MISSING! until the grade is set up or left out.
    ChooseStatus(Opened(), QStringLiteral("Pending"));
    Click("cmdSave");
    // Saved Pending with a grade that lacks setup, the run is stored as MI.
    EXPECT_EQ(StoredStatus(QStringLiteral("2011-10-05"), 30), "MI");
    // Clearing Included leaves the grade out of the run. The status falls back to UN and the label
    // empties.
    Find<QCheckBox>("chkIncluded")->click();
    Click("cmdSave");
    EXPECT_EQ(StoredStatus(QStringLiteral("2011-10-05"), 30), "UN");
    EXPECT_EQ(Find<QLabel>("lblMissing")->text(), "");
}

TEST_P(RunPlanningScreen, ADoneRunIsReadOnlyUntilReopened) {
    OpenPlanning();
    // The office marks the prizing run done: saved, and read-only from then on.
    PickRun(Opened(), QStringLiteral("2011/10/03"), 10);
    // The test pairs the Done! choice with the stored code CL.
    ChooseStatus(Opened(), QStringLiteral("Done!"));
    EXPECT_TRUE(Enabled("cmdSave"));
    Click("cmdSave");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    EXPECT_EQ(StoredStatus(QStringLiteral("2011-10-03"), 10), "CL");
    EXPECT_FALSE(Enabled("cmdSave"));
    EXPECT_TRUE(Enabled("cmdReopen"));

    Find<QDateEdit>("dtFrom")->setDate(QDate(2011, 9, 1));
    PickRun(Opened(), QStringLiteral("2011/09/20"), 5);
    // The 2011/09/20 run was already Done!, so every editing control is disabled.
    for (const char* control : {"cmdSave", "txtRunGrade", "dtRunDate", "cboStatus", "cmdAddGrade",
                                "cmdRemoveGrade", "spnCopies"})
        EXPECT_FALSE(Enabled(control)) << control;
    EXPECT_TRUE(Enabled("cmdReopen"));
    // Delete stays clickable. The confirmation is answered Yes, so the Done! refusal is what the
    // message shows.
    AnswerNext(MsgAnswer::Yes);
    Click("cmdDelete");
    EXPECT_EQ(LastMessage().text, "This Run Is Done! And Cannot Be Changed. Reopen It First.");

    Click("cmdReopen");
    // Reopening brings the run back to Released (RL), and the screen becomes editable again.
    EXPECT_EQ(StoredStatus(QStringLiteral("2011-09-20"), 5), "RL");
    EXPECT_EQ(Find<QComboBox>("cboStatus")->currentText(), "Released");
    EXPECT_TRUE(Enabled("cmdSave"));
    EXPECT_FALSE(Enabled("cmdReopen"));
}

// Changes not saved are asked about before another run is shown: Cancel stays, No drops them,
// Yes saves them.
TEST_P(RunPlanningScreen, UnsavedChangesAreAskedAboutBeforeAnotherRunIsShown) {
    // Each pick of another run raises the prompt after an edit. The queued answer decides what
    // happens to that edit.
    frmRunPlanning& screen = OpenPlanning();
    PickRun(&screen, QStringLiteral("2011/10/05"), 30);
    // Type appends to the text already there, so ONL-B2O-11 becomes ONL-B2O-11-X.
    Type("txtPackGrade", QStringLiteral("-X"));

    AnswerNext(MsgAnswer::Cancel);
    PickRun(&screen, QStringLiteral("2011/10/04"), 20);
    EXPECT_EQ(LastMessage().text, "Save The Changes To This Run?");
    EXPECT_EQ(Find<QLineEdit>("txtPackGrade")->text(), "ONL-B2O-11-X");
    // After Cancel, the list selection also stays on run 30.
    EXPECT_EQ(Find<MultiColumnList>("fplRuns")->SelectedIndex(),
              RunRow(&screen, QStringLiteral("2011/10/05"), 30));

    AnswerNext(MsgAnswer::No);
    PickRun(&screen, QStringLiteral("2011/10/04"), 20);
    EXPECT_EQ(Find<QLineEdit>("txtPackGrade")->text(), "JTI-C2L-11");
    // Run 20's run grade was C2L, so after this edit and Yes the stored value is C2L-Y.
    Type("txtRunGrade", QStringLiteral("-Y"));
    AnswerNext(MsgAnswer::Yes);
    PickRun(&screen, QStringLiteral("2011/10/05"), 30);
    EXPECT_EQ(Find<QLineEdit>("txtPackGrade")->text(), "ONL-B2O-11");
    EXPECT_EQ(db->Strings(QStringLiteral("SELECT RunGradeCode FROM productionrun WHERE RunSequence "
                                         "IN (20, 30) ORDER BY RunSequence")),
              QStringList({"C2L-Y", "B2O"}));
}

// Two office users have the same run open; the second to save is told who changed it.
TEST_P(RunPlanningScreen, TheSecondOfTwoUsersSavingTheSameRunIsRefused) {
    // anna is given the planning right, so her save is allowed.
    AddUser(QStringLiteral("anna"), {QStringLiteral("Can Plan Runs")});
    frmRunPlanning& mine = OpenPlanning();
    // A second screen on the same database stands in for the second user's window.
    frmRunPlanning theirs;
    theirs.show();
    PickRun(&mine, QStringLiteral("2011/10/05"), 30);
    PickRun(&theirs, QStringLiteral("2011/10/05"), 30);

    // Switching the logged-in user before the save stamps the change with anna's name.
    LogIn(QStringLiteral("anna"));
    Type(&theirs, "txtPackGrade", QStringLiteral("-ANNA"));
    Click(&theirs, "cmdSave");
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();

    LogIn(QStringLiteral("manager"));
    Type(&mine, "txtPackGrade", QStringLiteral("-MINE"));
    Click(&mine, "cmdSave");
    // Only the prefix up to "20" is checked, because the rest is the time of anna's save.
    EXPECT_TRUE(LastMessage().text.startsWith("This Run Was Changed By anna On 20"))
        << LastMessage().text.toStdString();
    // The stored pack grade is still anna's, so the refused save wrote nothing.
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT PackGradeCode FROM productionrun WHERE "
                                        "RunSequence = 30"))
                  .toString(),
              "ONL-B2O-11-ANNA");
}

INSTANTIATE_ON_BOTH_ENGINES(RunPlanningScreen);

// --- The board ---------------------------------------------------------------------------

class PlanningBoard : public PlanningScreenTest {
protected:
    // isHidden reflects only the widget's own hidden state. The check therefore does not depend on
    // whether the board window itself is visible.
    static bool Shown(const char* control) { return !Find<QWidget>(control)->isHidden(); }
};

// Each user logs in and opens a fresh board. plans is expected for holders of Can Plan Runs;
// prizes covers both prizing commands.
TEST_P(PlanningBoard, EachCommandShowsOnlyToTheHoldersOfItsRight) {
    AddUser(QStringLiteral("planner"), {QStringLiteral("Can Plan Runs")});
    struct Case {
        const char* user;
        bool plans;
        bool prizes;
    };
    const std::vector<Case> cases = {
        {"operator", false, false},
        {"supervisor", false, true},
        {"planner", true, false},
        {"manager", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        LogIn(QString::fromLatin1(c.user));
        Open<frmPrintMain>(QSize(900, 640));
        EXPECT_EQ(Shown("cmdPlanRuns"), c.plans);
        EXPECT_EQ(Shown("cmdStartPrizing"), c.prizes);
        EXPECT_EQ(Shown("cmdFinishPrizing"), c.prizes);
        // The caption is the same whoever is logged in.
        EXPECT_EQ(Find<QPushButton>("cmdPlanRuns")->text(), "Plan &Runs");
    }
}

TEST_P(PlanningBoard, TheSupervisorStartsAReleasedRunAndFinishesIt) {
    LogIn(QStringLiteral("supervisor"));
    Open<frmPrintMain>(QSize(900, 640));
    auto* runs = Find<MultiColumnList>("fplRun");
    // For the supervisor the board lists two runs: the prizing run and the released JTI run.
    ASSERT_EQ(runs->RowCount(), 2);
    ClickRow(runs, 1);  // JTI, released
    EXPECT_TRUE(Find<QPushButton>("cmdStartPrizing")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("cmdFinishPrizing")->isEnabled());

    AnswerNext(MsgAnswer::Yes);
    Click("cmdStartPrizing");
    EXPECT_EQ(LastMessage().text,
              "Start Prizing This Run (JTI C2L 2011/10/04 Sequence 20) At This Station?");
    // Only one message was shown, the confirmation, so starting raised no error.
    ASSERT_EQ(MessageBox::shown().size(), 1);
    // Two runs prizing at once, on two lines; the board is back on the run.
    EXPECT_EQ(StoredStatus(QStringLiteral("2011-10-04"), 20), "PR");
    // The run already prizing stays PR, so two runs can prize at once.
    EXPECT_EQ(StoredStatus(QStringLiteral("2011-10-03"), 10), "PR");
    EXPECT_EQ(runs->SelectedIndex(), 1);
    EXPECT_TRUE(runs->RowText(1).endsWith("Prizing Now"));
    EXPECT_FALSE(Find<QPushButton>("cmdStartPrizing")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("cmdFinishPrizing")->isEnabled());

    AnswerNext(MsgAnswer::Yes);
    Click("cmdFinishPrizing");
    EXPECT_EQ(StoredStatus(QStringLiteral("2011-10-04"), 20), "CL");
    // The finished run leaves the list, taking it from 2 rows to 1.
    EXPECT_EQ(runs->RowCount(), 1);  // done runs leave "Show Released"
}

TEST_P(PlanningBoard, PlanRunsOpensRunPlanningAndTheBoardShowsTheReleasedRun) {
    frmPrintMain& board = Open<frmPrintMain>(QSize(900, 640));
    bool timerOff = false;
    // The handler runs while Run Planning is shown modally. It records whether the board's refresh
    // timer is stopped at that moment, plans run 21 and closes.
    OnModal<frmRunPlanning>([&](frmRunPlanning& planning) {
        timerOff = !board.tmrRefresh->isActive();
        PlanRun(&planning, QDate(2011, 10, 4), QStringLiteral("JTI"),
                {QStringLiteral("JTI-C2L-11")}, QStringLiteral("Released"));
        Click(&planning, "cmdClose");
    });
    Click("cmdPlanRuns");
    EXPECT_TRUE(timerOff);
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    // Column 4 of the board's list holds sequences, so the new run 21 appears once planning
    // closes.
    EXPECT_TRUE(Column(Find<MultiColumnList>("fplRun"), 4).contains("21"));
}

INSTANTIATE_ON_BOTH_ENGINES(PlanningBoard);

}  // namespace
