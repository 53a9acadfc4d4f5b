/*
 * Drives the grade case screen through its widgets against a seeded database and checks what it
 * shows and what its commands write to the gradecase and container tables. GradeCaseTest seeds
 * units, container profiles and three grades in Arrange and logs the supervisor in. Its helpers
 * open the screen for a grade id, find the two lists and the buttons, and read rows, button state
 * and stored default flags. Every test opens the screen itself with OpenGrade, so the lists load
 * the rows seeded in Arrange plus any the test adds first. Layout tests run on SQLite only;
 * command tests run on both engines.
 */
#include "MessageBox.h"
#include "MultiColumnList.h"
#include "PlantFixture.h"
#include "ScreenTest.h"
#include "Session.h"
#include "frmContainerProfile.h"
#include "frmGradeCase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {

// The supervisor is given this right in Arrange. The permission tests empty the rights tables, and
// the screen's message then quotes this name.
const QString kRight = QStringLiteral("Can Update Grade Cases");

// A small plant: profiles in two units (one deleted), a grade with two assignments (the
// lighter one its default), a grade with three, and a grade without any. The supervisor
// holds "Can Update Grade Cases" and is logged in; the operator does not hold it.
class GradeCaseTest : public ScreenTest {
protected:
    // Profile takes gross, tare and net in that order, then the unit id. Assign links a grade to a
    // profile with its default flag. So m_grade has m_light as default and m_heavy not, m_three
    // has m_light as default among three profiles, and m_empty has none, which leaves all four
    // live profiles unassigned.
    void Arrange() override {
        PlantFixture plant{*db};
        const int kg = plant.Uom("KG", 1);
        const int lb = plant.Uom("LB", 2);
        m_light = plant.Profile(92.91, 2.5, 90.41, kg);
        m_heavy = plant.Profile(210, 10, 200, kg);
        m_small = plant.Profile(25, 1, 24, kg);
        m_pounds = plant.Profile(462.97, 22.05, 440.92, lb);
        const int deleted = plant.Profile(100, 5, 95, kg);
        // This profile is flagged after creation, so it exists with an id but must never reach
        // either list. The expected rows in the tests hold only the four other profiles.
        db->Exec("UPDATE containerprofile SET DeletedFlag = 'Y' WHERE ContainerProfileId = ?",
                 {deleted});
        const int company = plant.Company("RBH");
        m_grade = plant.Grade("RBH-803-10", company, 2010, "RBH", "803");
        // The returned gradecase ids are kept because the assigned list carries them as row data,
        // while the unassigned list carries profile ids, as the RowItemData checks show.
        m_gradeLight = plant.Assign(m_grade, m_light, "Y");
        m_gradeHeavy = plant.Assign(m_grade, m_heavy, "N");
        m_three = plant.Grade("RBH-804-10", company, 2010, "RBH", "804");
        plant.Assign(m_three, m_light, "Y");
        plant.Assign(m_three, m_heavy, "N");
        plant.Assign(m_three, m_small, "N");
        m_empty = plant.Grade("RBH-805-11", company, 2011, "RBH", "805");
        // AddUser gives the supervisor the one right in kRight and the operator none.
        // UpdateNeedsTheRight relies on this split.
        AddUser("supervisor", {kRight});
        AddUser("operator");
        LogIn("supervisor");
    }

    // The grade id travels in Id1 and the window gets a fixed size. The screen must become active
    // so the keyboard tests have a focus to start from. Lists and buttons are then found by object
    // name.
    static frmGradeCase& OpenGrade(int gradeId) {
        ScreenParms parms;
        parms.Id1 = gradeId;
        frmGradeCase& screen = Open<frmGradeCase>(parms, QSize(760, 420));
        EXPECT_TRUE(Activate(&screen));
        return screen;
    }
    static MultiColumnList* Assigned() { return Find<MultiColumnList>("fplAssignedCases"); }
    static MultiColumnList* Unassigned() { return Find<MultiColumnList>("fplUnassignedCases"); }
    // Each row comes back as MultiColumnList joins it, with tab-separated columns, in display
    // order.
    static QStringList Rows(MultiColumnList* list) {
        QStringList rows;
        for (int row = 0; row < list->RowCount(); ++row)
            rows << list->RowText(row);
        return rows;
    }
    static bool Enabled(const char* button) { return Find<QPushButton>(button)->isEnabled(); }
    // Which of Add, Remove, Update are enabled, as "ARU" with "-" for a disabled one.
    static std::string Commands() {
        std::string state;
        state += Enabled("cmdAdd") ? 'A' : '-';
        state += Enabled("cmdRemove") ? 'R' : '-';
        state += Enabled("cmdUpdate") ? 'U' : '-';
        return state;
    }
    // The grade's default flags by profile, in profile order.
    QStringList Flags(int gradeId) const {
        // Ordering by profile id gives m_light before m_heavy for m_grade, so {"Y", "N"} reads as
        // the lighter profile being the default.
        return db->Strings(
            "SELECT DefaultFlag FROM gradecase WHERE GradeId = ? ORDER BY ContainerProfileId",
            {gradeId});
    }

    // Ids come from the fixture in Arrange and are 0 until it runs.
    int m_light = 0, m_heavy = 0, m_small = 0, m_pounds = 0;
    int m_grade = 0, m_three = 0, m_empty = 0;
    int m_gradeLight = 0, m_gradeHeavy = 0;
};

// --- What the screen shows (the engine does not matter) -----------------------------------

class GradeCaseScreen : public GradeCaseTest {};

// Checks captions, column headings and widths, row order and number format, row data and the
// initial button state for m_grade.
TEST_P(GradeCaseScreen, ShowsTheGradesProfilesBesideTheOthers) {
    frmGradeCase& screen = OpenGrade(m_grade);
    EXPECT_EQ(screen.windowTitle(), "Grade Cases");
    EXPECT_EQ(Find<QGroupBox>("Frame1")->title(), "Assigned Cases");
    EXPECT_EQ(Find<QGroupBox>("Frame2")->title(), "Unassigned Cases");
    const std::pair<const char*, const char*> captions[] = {
        {"cmdAdd", "<<Add"},     {"cmdRemove", "Remove>>"}, {"cmdSetDefault", "Set Default"},
        {"cmdUpdate", "Update"}, {"cmdNew", "New"},         {"cmdClose", "Close"}};
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(Find<QPushButton>(name)->text(), caption) << name;

    auto headings = [](MultiColumnList* list) {
        QStringList texts;
        for (int c = 0; c < list->ColumnCount(); ++c)
            texts << list->headerItem()->text(c);
        return texts;
    };
    EXPECT_EQ(headings(Assigned()), QStringList({"Gross", "Tare", "Net", "UOM", "Default"}));
    // The unassigned list's third heading carries a trailing blank, and the exact comparison pins
    // it.
    EXPECT_EQ(headings(Unassigned()), QStringList({"Gross", "Tare", "Net ", "UOM"}));
    QHeaderView* header = Assigned()->header();
    EXPECT_LT(header->sectionSize(3), header->sectionSize(4));  // UOM 6.2, Default 7.8
    EXPECT_LT(header->sectionSize(4), header->sectionSize(0));  // Default 7.8, Gross 11

    // Lightest gross first; deleted profiles are never offered.
    EXPECT_EQ(Rows(Assigned()),
              QStringList({"92.91\t2.50\t90.41\tKG\tYes", "210.00\t10.00\t200.00\tKG\tNo"}));
    // Weights show two decimals (2.50, 210.00). Unassigned rows have no Default column, and 100,
    // the deleted profile, is absent.
    EXPECT_EQ(Rows(Unassigned()),
              QStringList({"25.00\t1.00\t24.00\tKG", "462.97\t22.05\t440.92\tLB"}));
    // Row 1 of each list is the heavier profile, but the assigned row carries m_gradeHeavy and the
    // unassigned row carries m_pounds.
    EXPECT_EQ(Assigned()->RowItemData(1), m_gradeHeavy);
    EXPECT_EQ(Unassigned()->RowItemData(1), m_pounds);
    EXPECT_EQ(Assigned()->SelectedIndex(), -1);
    EXPECT_EQ(Unassigned()->SelectedIndex(), -1);
    // Nothing is selected on opening, so Add, Remove and Update are all disabled. Set Default and
    // New stay enabled whatever the selection.
    EXPECT_EQ(Commands(), "---");
    EXPECT_TRUE(Enabled("cmdSetDefault"));
    EXPECT_TRUE(Enabled("cmdNew"));
}

// The Tab order is walked with an assigned row selected, so the disabled Add button is skipped.
// Then Return is shown to do nothing and Escape to close the screen.
TEST_P(GradeCaseScreen, TabOrderAndEscape) {
    frmGradeCase& screen = OpenGrade(m_grade);
    ClickRow(Assigned(), 0);  // Remove and Update enabled, Add not (Tab passes it)
    const char* order[] = {"fplAssignedCases", "cmdRemove", "fplUnassignedCases",
                           "cmdSetDefault",    "cmdUpdate", "cmdNew",
                           "cmdClose"};
    // The loop checks the focus before each Tab, so the first entry has to be focused by hand.
    Find<QWidget>(order[0])->setFocus(Qt::TabFocusReason);
    for (const char* name : order) {
        EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(name)) << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Enter presses no command: not from the list, not from a button that has the focus.
    ClickRow(Assigned(), 1);
    QTest::keyClick(Assigned(), Qt::Key_Return);
    Find<QPushButton>("cmdUpdate")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Find<QPushButton>("cmdUpdate"), Qt::Key_Return);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    // Return on the list and on the focused Update button must neither ask the update question nor
    // move the default. No message and flags still Y, N prove it.
    EXPECT_EQ(Flags(m_grade), QStringList({"Y", "N"}));
    EXPECT_TRUE(screen.isVisible());

    // Escape is pressed from inside the list, not on the window itself.
    QTest::keyClick(Assigned(), Qt::Key_Escape);
    EXPECT_FALSE(screen.isVisible());
}

// At most one list has a selection after the operator picks a row, by the mouse or the keys;
// Remove and Update follow the assigned list, Add the unassigned one.
TEST_P(GradeCaseScreen, PickingARowTakesTheSelectionFromTheOtherList) {
    // A click in one list must clear the other. Commands then shows which list holds the
    // selection: "-RU" for the assigned list, "A--" for the unassigned one.
    OpenGrade(m_grade);
    ClickRow(Assigned(), 1);
    EXPECT_EQ(Commands(), "-RU");
    ClickRow(Unassigned(), 0);
    EXPECT_EQ(Assigned()->SelectedIndex(), -1);
    EXPECT_EQ(Commands(), "A--");
    ClickRow(Assigned(), 0);
    EXPECT_EQ(Unassigned()->SelectedIndex(), -1);
    EXPECT_EQ(Commands(), "-RU");

    // This is the keyboard path. Down in an unassigned list with nothing selected selects some
    // row, hence GE 0 rather than a fixed index, and it must still clear the assigned list.
    Unassigned()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Unassigned(), Qt::Key_Down);
    EXPECT_GE(Unassigned()->SelectedIndex(), 0);
    EXPECT_EQ(Assigned()->SelectedIndex(), -1);
    EXPECT_EQ(Commands(), "A--");
}

// Layout and selection do not depend on the database engine, so this group runs on SQLite only.
INSTANTIATE_ON_SQLITE(GradeCaseScreen);

// --- The commands (on both engines) -------------------------------------------------------

class GradeCaseCommands : public GradeCaseTest {};

TEST_P(GradeCaseCommands, TheFirstProfileAddedIsTheDefaultAndTheLastLeavesNothingToAdd) {
    // Starting from m_empty, all four live profiles are unassigned, in gross order 25, 92.91, 210,
    // 462.97.
    OpenGrade(m_empty);
    EXPECT_EQ(Assigned()->RowCount(), 0);
    ASSERT_EQ(Unassigned()->RowCount(), 4);

    ClickRow(Unassigned(), 1);  // 92.91
    // This is the first profile assigned to a grade with none, so it gets Yes.
    Click("cmdAdd");
    EXPECT_EQ(Rows(Assigned()), QStringList({"92.91\t2.50\t90.41\tKG\tYes"}));
    // The selection stays at its position: the next profile.
    EXPECT_EQ(Unassigned()->SelectedIndex(), 1);
    EXPECT_EQ(Unassigned()->RowText(1), "210.00\t10.00\t200.00\tKG");
    EXPECT_EQ(Commands(), "A--");

    // This adds 210, which gets No because a default already exists.
    Click("cmdAdd");
    EXPECT_EQ(Column(Assigned(), 4), QStringList({"Yes", "No"}));
    EXPECT_EQ(Unassigned()->SelectedIndex(), 1);  // the bottom row, 462.97
    Click("cmdAdd");                              // the bottom row added: the new bottom row
    EXPECT_EQ(Unassigned()->SelectedIndex(), 0);
    EXPECT_EQ(Rows(Unassigned()), QStringList({"25.00\t1.00\t24.00\tKG"}));

    Click("cmdAdd");  // the last unassigned profile
    EXPECT_EQ(Unassigned()->RowCount(), 0);
    EXPECT_EQ(Unassigned()->SelectedIndex(), -1);
    EXPECT_EQ(Commands(), "---");
    // The assigned list is in gross order 25, 92.91, 210, 462.97. Only 92.91, the first one added,
    // reads Yes.
    EXPECT_EQ(Column(Assigned(), 4), QStringList({"No", "Yes", "No", "No"}));
    // The table agrees: exactly one 'Y' row for the grade.
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM gradecase WHERE GradeId = ? AND DefaultFlag = 'Y'",
                         {m_empty})
                  .toInt(),
              1);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(GradeCaseCommands, SetDefaultMovesTheOneDefault) {
    // Set Default on the current default is a no-op. On another row it moves the flag there in
    // both the list and the table, and the row stays selected.
    OpenGrade(m_grade);
    // On the default itself: nothing changes.
    ClickRow(Assigned(), 0);
    Click("cmdSetDefault");
    EXPECT_EQ(Column(Assigned(), 4), QStringList({"Yes", "No"}));
    EXPECT_EQ(Flags(m_grade), QStringList({"Y", "N"}));
    EXPECT_EQ(Assigned()->SelectedIndex(), 0);

    ClickRow(Assigned(), 1);
    Click("cmdSetDefault");
    EXPECT_EQ(Column(Assigned(), 4), QStringList({"No", "Yes"}));
    EXPECT_EQ(Flags(m_grade), QStringList({"N", "Y"}));
    EXPECT_EQ(Assigned()->SelectedIndex(), 1);  // the chosen row stays selected
    EXPECT_EQ(Commands(), "-RU");

    // A double click on a row does the same.
    DoubleClickRow(Assigned(), 0);
    EXPECT_EQ(Column(Assigned(), 4), QStringList({"Yes", "No"}));
    EXPECT_EQ(Flags(m_grade), QStringList({"Y", "N"}));
    EXPECT_EQ(Assigned()->SelectedIndex(), 0);

    // Without a selection: nothing.
    ClickRow(Unassigned(), 0);
    Click("cmdSetDefault");
    EXPECT_EQ(Flags(m_grade), QStringList({"Y", "N"}));
    // Set Default with only an unassigned row selected leaves the unassigned list as it was, still
    // two rows.
    EXPECT_EQ(Rows(Unassigned()).size(), 2);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(GradeCaseCommands, RemoveSelectsTheRowAtItsPlaceAndKeepsOneDefault) {
    // m_three lists 25, 92.91, 210, with 92.91 the default, so each removal below covers one case:
    // the bottom row, the default, and the last row.
    OpenGrade(m_three);
    ASSERT_EQ(Column(Assigned(), 0), QStringList({"25.00", "92.91", "210.00"}));
    ASSERT_EQ(Column(Assigned(), 4), QStringList({"No", "Yes", "No"}));

    ClickRow(Assigned(), 2);  // the bottom row, not the default
    Click("cmdRemove");
    EXPECT_EQ(Column(Assigned(), 0), QStringList({"25.00", "92.91"}));
    EXPECT_EQ(Column(Assigned(), 4), QStringList({"No", "Yes"}));  // one default still
    EXPECT_EQ(Assigned()->SelectedIndex(), 1);                     // the new bottom row
    // 210 returns to the unassigned list in gross order ahead of 462.97. 25 and 92.91 are still
    // assigned.
    EXPECT_EQ(Column(Unassigned(), 0), QStringList({"210.00", "462.97"}));
    EXPECT_EQ(Commands(), "-RU");

    Click("cmdRemove");  // the default: the profile assigned longest before it takes over
    EXPECT_EQ(Rows(Assigned()), QStringList({"25.00\t1.00\t24.00\tKG\tYes"}));
    EXPECT_EQ(Assigned()->SelectedIndex(), 0);

    Click("cmdRemove");
    // With the last assignment gone, no row is selected and the grade is back to nothing assigned.
    EXPECT_EQ(Assigned()->RowCount(), 0);
    EXPECT_EQ(Assigned()->SelectedIndex(), -1);
    EXPECT_EQ(Commands(), "---");
    EXPECT_EQ(Unassigned()->RowCount(), 4);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(GradeCaseCommands, AProfileInUseWithTheGradeIsNotRemoved) {
    // A case of m_grade carries m_light and a stage of a run packs m_grade into m_heavy, so both
    // assignments are in use.
    PlantFixture plant{*db};
    plant.Case(m_grade, 1, "PR", m_light);
    const int run = plant.Run("RL", 1);
    plant.Stage(run, m_grade, m_heavy);
    OpenGrade(m_grade);
    for (int row : {0, 1}) {  // a case carries the one, a stage packs in the other
        SCOPED_TRACE(row);
        // Cleared on each pass so the size check counts only this attempt's message.
        MessageBox::clearShown();
        ClickRow(Assigned(), row);
        Click("cmdRemove");
        ASSERT_EQ(MessageBox::shown().size(), 1);
        const ShownMessage shown = LastMessage();
        EXPECT_EQ(shown.text,
                  "Unable to remove the current case profile.\r\nThe case profile is in use with "
                  "this grade.");
        EXPECT_EQ(shown.title, "Grade Case Maintenance");
        EXPECT_EQ(shown.icon, MsgIcon::Exclamation);
        EXPECT_EQ(shown.buttons, MsgButtons::Ok);
        // A refused removal leaves the list, the flags and the selection as they were.
        EXPECT_EQ(Column(Assigned(), 4), QStringList({"Yes", "No"}));
        EXPECT_EQ(Flags(m_grade), QStringList({"Y", "N"}));
        EXPECT_EQ(Assigned()->SelectedIndex(), row);
    }
}

TEST_P(GradeCaseCommands, UpdateAsksThenGivesTheCasesInInventoryTheProfile) {
    // Three in-inventory cases (status "IN") and one "PR" case all carry m_light and its weights.
    // Choosing m_heavy and answering Yes must move only the IN cases to m_heavy and its 210/10/200
    // weights.
    PlantFixture plant{*db};
    for (int number = 1; number <= 3; ++number)
        plant.Case(m_grade, number, "IN", m_light);
    plant.Case(m_grade, 4, "PR", m_light);
    db->Exec(
        "UPDATE container SET GrossWeight = 92.91, TareWeight = 2.5, NetWeight = 90.41, "
        "AdjustedNetWeight = 90.41");
    // Case 2 has an adjusted net of 89 that differs from its net. Afterwards it still reads 89,
    // while cases 1 and 3 read 200.
    db->Exec("UPDATE container SET AdjustedNetWeight = 89 WHERE ContainerNumber = 2");
    OpenGrade(m_grade);
    ClickRow(Assigned(), 1);  // 210 / 10 / 200

    // AnswerNext queues the reply to the next message box. No must leave all four cases on
    // m_light, as the count shows.
    AnswerNext(MsgAnswer::No);
    Click("cmdUpdate");
    const ShownMessage question = LastMessage();
    EXPECT_EQ(question.text,
              "This command will update all available cases of this grade?\r\nDo you wish to "
              "continue with this action?");
    EXPECT_EQ(question.title, "Update Case Profiles");
    EXPECT_EQ(question.icon, MsgIcon::Exclamation);
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    EXPECT_EQ(question.defaultButton, MsgAnswer::Yes);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM container WHERE ContainerProfileId = ?", {m_light})
                  .toInt(),
              4);

    AnswerNext(MsgAnswer::Yes);
    Click("cmdUpdate");
    // Two messages in all: the question answered No, then the question answered Yes.
    EXPECT_EQ(MessageBox::shown().size(), 2);  // no completion message
    QSqlQuery cases(db->Admin());
    ASSERT_TRUE(
        cases.exec("SELECT ContainerNumber, ContainerProfileId, GrossWeight, TareWeight, "
                   "NetWeight, AdjustedNetWeight FROM container ORDER BY ContainerNumber"));
    QStringList rows;
    while (cases.next()) {
        QStringList values;
        // The six columns are number, profile id, gross, tare, net and adjusted net, joined with
        // blanks. The values come out as variant text, so 210 reads "210" and 2.5 reads "2.5".
        for (int c = 0; c < 6; ++c)
            values << cases.value(c).toString();
        rows << values.join(u' ');
    }
    const QString heavy = QString::number(m_heavy);
    const QString light = QString::number(m_light);
    EXPECT_EQ(rows, QStringList({"1 " + heavy + " 210 10 200 200", "2 " + heavy + " 210 10 200 89",
                                 "3 " + heavy + " 210 10 200 200",
                                 "4 " + light + " 92.91 2.5 90.41 90.41"}));
    // The profile the cases now carry is the grade's default, and the list says so.
    EXPECT_EQ(Flags(m_grade), QStringList({"N", "Y"}));
    EXPECT_EQ(Column(Assigned(), 4), QStringList({"No", "Yes"}));
    EXPECT_EQ(Assigned()->SelectedIndex(), 1);
}

TEST_P(GradeCaseCommands, UpdateWithoutCasesInInventoryChangesNothing) {
    // With only a PR case there is nothing in inventory to update. The case keeps m_light, and the
    // default stays on m_light as well.
    PlantFixture plant{*db};
    plant.Case(m_grade, 1, "PR", m_light);
    OpenGrade(m_grade);
    ClickRow(Assigned(), 1);
    AnswerNext(MsgAnswer::Yes);
    Click("cmdUpdate");
    EXPECT_EQ(db->Scalar("SELECT ContainerProfileId FROM container").toInt(), m_light);
    EXPECT_EQ(Flags(m_grade), QStringList({"Y", "N"}));  // the default did not move
    EXPECT_EQ(Column(Assigned(), 4), QStringList({"Yes", "No"}));
}

// "Update" is bound to the right "Can Update Grade Cases": a user without it never has it
// enabled, whatever is selected.
TEST_P(GradeCaseCommands, UpdateNeedsTheRight) {
    // Supervisor and manager get Update, while operator and nobody logged in do not. Each pass
    // reopens the screen so the check runs under that session.
    struct Case {
        const char* user;  // empty: nobody logged in
        bool enabled;
    };
    // The manager holds no rights but is created with "Y" as the third argument, and is expected
    // to get Update anyway.
    AddUser("manager", {}, "Y");
    const Case cases[] = {
        {"supervisor", true}, {"manager", true}, {"operator", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        if (*c.user)
            LogIn(c.user);
        else
            Session::instance().Reset();
        OpenGrade(m_grade);
        // Update is disabled before any selection, for every user.
        EXPECT_FALSE(Enabled("cmdUpdate"));
        ClickRow(Assigned(), 0);
        EXPECT_EQ(Enabled("cmdUpdate"), c.enabled);
        EXPECT_TRUE(Enabled("cmdRemove"));
        // Moving to the other list and back checks that the right is applied again on each new
        // assigned selection, not only on the first.
        ClickRow(Unassigned(), 0);
        ClickRow(Assigned(), 1);
        EXPECT_EQ(Enabled("cmdUpdate"), c.enabled);
        EXPECT_TRUE(MessageBox::shown().isEmpty());
    }
}

TEST_P(GradeCaseCommands, ARightTheDatabaseCannotCheckIsReportedOnceAndDenied) {
    // With both rights tables emptied, the supervisor's right cannot be checked. Two selections in
    // the assigned list must yield exactly one Stop message. Update stays disabled, while Remove
    // does not depend on the right.
    db->Exec("DELETE FROM userrights");
    db->Exec("DELETE FROM rights");
    LogIn("supervisor");
    OpenGrade(m_grade);
    ClickRow(Assigned(), 0);
    ClickRow(Assigned(), 1);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(LastMessage().text,
              "Invalid Permission Check: Can Update Grade Cases. Contact Support.");
    EXPECT_EQ(LastMessage().icon, MsgIcon::Stop);
    EXPECT_FALSE(Enabled("cmdUpdate"));
    EXPECT_TRUE(Enabled("cmdRemove"));
}

TEST_P(GradeCaseCommands, NewOpensTheEditorAndListsTheSavedProfileSelected) {
    // Cancelling the editor opened by New changes nothing. Saving a profile adds it to the
    // unassigned list and selects it there.
    OpenGrade(m_grade);
    ClickRow(Assigned(), 1);
    const QStringList assigned = Rows(Assigned());
    const QStringList unassigned = Rows(Unassigned());

    ScreenParms seen;
    OnModal<frmContainerProfile>([&](frmContainerProfile& editor) {
        // This runs inside the modal callback while the editor is open, so seen holds what New
        // passed to it.
        GetScreenParms(seen, 0);
        Click(&editor, "cmdCancel");
    });
    Click("cmdNew");
    EXPECT_EQ(seen, ScreenParms());  // a new profile: every number 0, every text empty
    EXPECT_EQ(Rows(Assigned()), assigned);
    EXPECT_EQ(Rows(Unassigned()), unassigned);
    EXPECT_EQ(Assigned()->SelectedIndex(), 1);

    OnModal<frmContainerProfile>([](frmContainerProfile& editor) {
        Find<QLineEdit>(&editor, "txtGrossWeight")->setText("40.50");
        Find<QLineEdit>(&editor, "txtTareWeight")->setText("0.50");
        Find<QLineEdit>(&editor, "txtNetWeight")->setText("40.00");
        Find<QComboBox>(&editor, "cboWeightUomId")->setCurrentIndex(1);  // LB
        Click(&editor, "cmdOk");
    });
    Click("cmdNew");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    // 40.50 sorts between 25 and 462.97 by gross and is selected at index 1. That clears the
    // assigned selection, so only Add is enabled.
    EXPECT_EQ(Rows(Unassigned()), QStringList({"25.00\t1.00\t24.00\tKG", "40.50\t0.50\t40.00\tLB",
                                               "462.97\t22.05\t440.92\tLB"}));
    EXPECT_EQ(Unassigned()->SelectedIndex(), 1);
    EXPECT_EQ(Assigned()->SelectedIndex(), -1);
    EXPECT_EQ(Rows(Assigned()), assigned);
    EXPECT_EQ(Commands(), "A--");
}

// The commands write to the database, so they run on both engines.
INSTANTIATE_ON_BOTH_ENGINES(GradeCaseCommands);

}  // namespace
