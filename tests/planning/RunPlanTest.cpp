// The office's changes to runs (RunPlanning) on both engines: saving a run and its grades,
// the status rules, every refusal that protects what was printed, the concurrent save, and
// the supervisor's start and finish of prizing.
#include "EngineTest.h"
#include "PlantFixture.h"
#include "RunPlan.h"
#include "RunPlanningRules.h"
#include "RunStatus.h"

#include <gtest/gtest.h>

namespace {

// Runs each test on both engines against a plant with customer JTI and one KG case profile. Two
// grades are given that profile and a label format; a third gets neither, so a run's readiness for
// printing depends on which grades it holds.
class RunPlanTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Setup stops here for a skipped engine, before any row is written.
        if (IsSkipped())
            return;
        PlantFixture plant{*db};
        m_customer = plant.Company(QStringLiteral("JTI"));
        const int kg = plant.Uom(QStringLiteral("KG"));
        m_profile = plant.Profile(210, 10, 200, kg);
        m_ready = plant.Grade(QStringLiteral("JTI-C2L-26"), m_customer, 2026, QStringLiteral("JTI"),
                              QStringLiteral("C2L"));
        m_second = plant.Grade(QStringLiteral("JTI-X3F-26"), m_customer, 2026,
                               QStringLiteral("JTI"), QStringLiteral("X3F"));
        m_unready = plant.Grade(QStringLiteral("JTI-B1L-26"), m_customer, 2026,
                                QStringLiteral("JTI"), QStringLiteral("B1L"));
        // Only these two grades get the profile and a label format file; m_unready is left without
        // both, which is what MissingForPrinting names.
        for (int grade : {m_ready, m_second}) {
            plant.Assign(grade, m_profile, QStringLiteral("Y"));
            db->Exec(QStringLiteral("UPDATE grade SET LabelFormatFile = '/labels/case.btw' WHERE "
                                    "GradeId = ?"),
                     {grade});
        }
    }

    // A new run of tomorrow for JTI with the grades given.
    RunPlan Planned(std::initializer_list<int> grades) const {
        // The plan lives only in memory until Save; the first test shows NewRun giving sequence 1
        // when the day has no run yet.
        RunPlan plan = RunPlanning::NewRun(kTomorrow);
        plan.companyId = m_customer;
        plan.customerCode = QStringLiteral("JTI");
        plan.runGradeCode = QStringLiteral("C2L");
        for (int grade : grades)
            plan.grades.append(RunPlanning::GradeToAdd(grade));
        return plan;
    }
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value; a refused save still returns the plan, and the caller's later checks fail
    // on it.
    RunPlan Saved(std::initializer_list<int> grades) const {
        RunPlan plan = Planned(grades);
        const PlanAnswer answer = RunPlanning::Save(plan, QStringLiteral("office1"), 0);
        EXPECT_TRUE(answer.Done()) << answer.refusal.toStdString();
        return plan;
    }
    QString StoredStatus(int runId) const {
        return db
            ->Scalar(QStringLiteral("SELECT PrizingStatus FROM productionrun WHERE "
                                    "ProductionRunId = ?"),
                     {runId})
            .toString();
    }
    // Creates one case of the grade at that index within its stage of the run and returns its id;
    // the refusal cases use it to give a grade or a run a printed case.
    int CaseOf(const RunPlan& plan, int gradeIndex) const {
        PlantFixture plant{*db};
        return plant.Case(plan.grades.at(gradeIndex).gradeId, 1, QStringLiteral("IN"), m_profile,
                          plan.grades.at(gradeIndex).stageId);
    }

    // A fixed date keeps the sequences and the refusal text 2026/12/18 the same whatever day the
    // tests run.
    const QDate kTomorrow = QDate(2026, 12, 18);
    int m_customer = 0;
    int m_profile = 0;
    int m_ready = 0;
    int m_second = 0;
    int m_unready = 0;  // no label format, no case profile
};

TEST_P(RunPlanTest, ARunAndItsGradesAreSavedInTheirOrderAndLoadBackAsStored) {
    RunPlan plan = Planned({m_second, m_ready});
    EXPECT_EQ(plan.sequence, 1);
    // Each field that the load must round-trip is changed: copies and the shown code on the first
    // grade, and included turned off on the second.
    plan.grades[0].copies = 3;
    plan.grades[0].shownGradeCode = QStringLiteral("X3F FAIR");
    plan.grades[1].included = false;
    // Save writes the run id, row version and changer back into plan, which the load below and the
    // second save rely on.
    ASSERT_TRUE(RunPlanning::Save(plan, QStringLiteral("office1"), 0).Done());

    const RunPlan loaded = RunPlanning::Load(plan.runId);
    EXPECT_EQ(loaded.runDate, kTomorrow);
    EXPECT_EQ(loaded.shift, 1);
    EXPECT_EQ(loaded.customerCode, "JTI");
    EXPECT_EQ(loaded.companyId, m_customer);
    EXPECT_EQ(loaded.status, RunStatus::Pending);
    EXPECT_EQ(loaded.rowVersion, 1);
    EXPECT_EQ(loaded.changedBy, "office1");
    ASSERT_EQ(loaded.grades.size(), 2);
    EXPECT_EQ(loaded.grades[0].gradeCode, "JTI-X3F-26");
    EXPECT_EQ(loaded.grades[0].copies, 3);
    EXPECT_EQ(loaded.grades[0].shownGradeCode, "X3F FAIR");
    EXPECT_EQ(loaded.grades[0].profileId, m_profile);  // the grade's default profile
    EXPECT_FALSE(loaded.grades[1].included);
    // The board and the print screen read the stages in the office's order.
    EXPECT_EQ(db->Strings(QStringLiteral("SELECT ShownGradeCode FROM vprizedheaderstage WHERE "
                                         "ProductionRunId = ? ORDER BY StageSequence"),
                          {plan.runId}),
              QStringList({"X3F FAIR", "JTI-C2L-26"}));

    // Moved and saved again: the next sequence of the day follows, the order changes.
    std::swap(plan.grades[0], plan.grades[1]);
    // The plan still carries version 1 from the first save, so this save is not treated as a
    // concurrent change; it bumps the version to 2 and records office2.
    ASSERT_TRUE(RunPlanning::Save(plan, QStringLiteral("office2"), 0).Done());
    EXPECT_EQ(plan.rowVersion, 2);
    EXPECT_EQ(plan.changedBy, "office2");
    EXPECT_EQ(plan.grades[0].gradeCode, "JTI-C2L-26");
    // Shift 1 already holds sequence 1, so the next is 2; shift 2 has no run yet and starts at 1.
    EXPECT_EQ(RunPlanning::NextSequence(kTomorrow, 1), 2);
    EXPECT_EQ(RunPlanning::NextSequence(kTomorrow, 2), 1);
}

// A pending run lacking what printing needs is stored MISSING!; a release of it is refused
// with the grades named, and goes through once they are set up.
TEST_P(RunPlanTest, StatusFollowsWhatPrintingNeeds) {
    // The save itself succeeds with an unready grade included; only the stored status differs,
    // MISSING! instead of Pending.
    RunPlan plan = Saved({m_ready, m_unready});
    EXPECT_EQ(StoredStatus(plan.runId), RunStatus::Missing);
    EXPECT_EQ(RunPlanning::MissingForPrinting(plan),
              QStringList({"JTI-B1L-26 (No Label Format, No Case Profile)"}));

    plan.status = RunStatus::Released;
    const PlanAnswer refused = RunPlanning::Save(plan, QStringLiteral("office1"), 0);
    EXPECT_FALSE(refused.Done());
    EXPECT_TRUE(refused.refusal.contains("JTI-B1L-26 (No Label Format, No Case Profile)"))
        << refused.refusal.toStdString();
    // The refused release leaves the stored status as it was.
    EXPECT_EQ(StoredStatus(plan.runId), RunStatus::Missing);

    // Left out of the run, the grade no longer counts.
    plan.grades[1].included = false;
    ASSERT_TRUE(RunPlanning::Save(plan, QStringLiteral("office1"), 0).Done());
    EXPECT_EQ(StoredStatus(plan.runId), RunStatus::Released);

    // Back to pending once the grade is set up: Pending, not MISSING!.
    PlantFixture{*db}.Assign(m_unready, m_profile, QStringLiteral("Y"));
    db->Exec(QStringLiteral("UPDATE grade SET LabelFormatFile = 'b1l.btw' WHERE GradeId = ?"),
             {m_unready});
    plan.status = RunStatus::Pending;
    plan.grades[1].included = true;
    // The plan carries a profile per grade as well, set here to the one just assigned in the
    // database.
    plan.grades[1].profileId = m_profile;
    ASSERT_TRUE(RunPlanning::Save(plan, QStringLiteral("office1"), 0).Done());
    EXPECT_EQ(StoredStatus(plan.runId), RunStatus::Pending);
}

// Each case starts from a fresh run with two ready grades and applies one change that must be
// refused. It then checks that the refusal starts with the expected words, that the stage count is
// unchanged and that no run stores the CHANGED grade code.
TEST_P(RunPlanTest, EveryRefusalChangesNothing) {
    struct Case {
        const char* label;
        std::function<PlanAnswer(RunPlan&)> change;
        const char* refusal;  // the words the refusal starts with
    };
    const std::vector<Case> cases = {
        {"a grade with cases removed",
         [this](RunPlan& plan) {
             CaseOf(plan, 0);
             // Reloaded after the case is made, so the removal is tried on the run as stored with
             // its case.
             plan = RunPlanning::Load(plan.runId);
             plan.grades.removeFirst();
             return RunPlanning::Save(plan, QStringLiteral("office1"), 0);
         },
         "The Grade JTI-C2L-26 Has 1 Case(s) In This Run And Cannot Be Removed From It."},
        {"a run with cases deleted",
         [this](RunPlan& plan) {
             CaseOf(plan, 1);
             return RunPlanning::Delete(plan, QStringLiteral("office1"));
         },
         "This Run Has 1 Case(s) And Cannot Be Deleted."},
        {"a done run saved",
         [](RunPlan& plan) {
             // A legitimate save first puts the run in Done; only the next save, with a changed
             // grade code, must be refused.
             plan.status = RunStatus::Done;
             EXPECT_TRUE(RunPlanning::Save(plan, QStringLiteral("office1"), 0).Done());
             plan.runGradeCode = QStringLiteral("CHANGED");
             return RunPlanning::Save(plan, QStringLiteral("office1"), 0);
         },
         "This Run Is Done! And Cannot Be Changed. Reopen It First."},
        {"a done run deleted",
         [](RunPlan& plan) {
             plan.status = RunStatus::Done;
             EXPECT_TRUE(RunPlanning::Save(plan, QStringLiteral("office1"), 0).Done());
             return RunPlanning::Delete(plan, QStringLiteral("office1"));
         },
         "This Run Is Done! And Cannot Be Changed. Reopen It First."},
        {"a grade twice",
         [this](RunPlan& plan) {
             plan.grades.append(RunPlanning::GradeToAdd(m_ready));
             return RunPlanning::Save(plan, QStringLiteral("office1"), 0);
         },
         "The Grade JTI-C2L-26 Is In This Run Twice."},
        {"the date, shift and sequence of another run",
         [this](RunPlan& plan) {
             // The other run takes the day's next sequence, 2, because this run holds 1. Copying
             // it makes the two runs collide, as Sequence 2 in the expected refusal shows.
             RunPlan other = Planned({});
             EXPECT_TRUE(RunPlanning::Save(other, QStringLiteral("office1"), 0).Done());
             plan.sequence = other.sequence;
             plan.runGradeCode = QStringLiteral("CHANGED");
             return RunPlanning::Save(plan, QStringLiteral("office1"), 0);
         },
         "Another Run Is Planned For 2026/12/18 Shift 1 Sequence 2."},
        {"a run without a date",
         [](RunPlan& plan) {
             plan.runDate = QDate();
             return RunPlanning::Save(plan, QStringLiteral("office1"), 0);
         },
         "Please Enter The Run Date."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared from cases to stages to runs, so rows that point at a run go before it and every
        // case's run gets sequence 1 again.
        db->Exec(QStringLiteral("DELETE FROM container"));
        db->Exec(QStringLiteral("DELETE FROM prizedheaderstage"));
        db->Exec(QStringLiteral("DELETE FROM productionrun"));
        RunPlan plan = Saved({m_ready, m_second});
        // Counted after the save and before the change, so a refusal that still added or dropped a
        // stage is caught.
        const int stages =
            db->Scalar(QStringLiteral("SELECT COUNT(*) FROM prizedheaderstage")).toInt();
        const PlanAnswer answer = c.change(plan);
        EXPECT_TRUE(answer.refusal.startsWith(QString::fromLatin1(c.refusal)))
            << answer.refusal.toStdString();
        // Only the cases that must fail set CHANGED, so any stored run with it means a refused
        // change was written.
        EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM prizedheaderstage")).toInt(),
                  stages);
        EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM productionrun WHERE "
                                            "RunGradeCode = 'CHANGED'"))
                      .toInt(),
                  0);
    }
}

TEST_P(RunPlanTest, ADoneRunIsReopenedBeforeItChanges) {
    RunPlan plan = Saved({m_ready});
    plan.status = RunStatus::Done;
    ASSERT_TRUE(RunPlanning::Save(plan, QStringLiteral("office1"), 0).Done());
    // Row 0 of a single grade: a done run cannot be edited but can be reopened.
    EXPECT_FALSE(ApplyPlanningRules(plan.status, plan.runId, 0, 1).editable);
    EXPECT_TRUE(ApplyPlanningRules(plan.status, plan.runId, 0, 1).reopenEnabled);

    // Reopen sets Released, although this run was Pending before it was marked Done.
    ASSERT_TRUE(RunPlanning::Reopen(plan, QStringLiteral("office2")).Done());
    EXPECT_EQ(plan.status, RunStatus::Released);
    EXPECT_TRUE(ApplyPlanningRules(plan.status, plan.runId, 0, 1).editable);
    plan.runGradeCode = QStringLiteral("C2L-B");
    EXPECT_TRUE(RunPlanning::Save(plan, QStringLiteral("office2"), 0).Done());
    // A second Reopen is refused because the run is no longer Done.
    EXPECT_EQ(RunPlanning::Reopen(plan, QStringLiteral("office2")).refusal,
              "Only A Run That Is Done! Can Be Reopened.");
}

// Two office users open the same run; the second save (or delete) is refused, naming who
// changed it, and the first user's change stays.
TEST_P(RunPlanTest, TheSecondOfTwoSavesOfTheSameRunIsRefusedNamingWhoChangedIt) {
    const RunPlan saved = Saved({m_ready, m_second});
    // Both copies load the same row version, so whichever saves second carries a stale one.
    RunPlan first = RunPlanning::Load(saved.runId);
    RunPlan second = RunPlanning::Load(saved.runId);

    first.runGradeCode = QStringLiteral("FIRST");
    ASSERT_TRUE(RunPlanning::Save(first, QStringLiteral("anna"), 0).Done());
    second.runGradeCode = QStringLiteral("SECOND");
    second.grades.removeLast();
    // The stale copy's removal of a grade must not be applied either; the stored run keeps two
    // grades.
    const PlanAnswer refused = RunPlanning::Save(second, QStringLiteral("bert"), 0);
    EXPECT_TRUE(refused.refusal.startsWith("This Run Was Changed By anna On "))
        << refused.refusal.toStdString();
    EXPECT_TRUE(refused.refusal.contains("Nothing Was Saved")) << refused.refusal.toStdString();
    const RunPlan stored = RunPlanning::Load(saved.runId);
    EXPECT_EQ(stored.runGradeCode, "FIRST");
    EXPECT_EQ(stored.grades.size(), 2);
    EXPECT_EQ(stored.changedBy, "anna");

    // Delete checks the version the same way Save does.
    EXPECT_TRUE(RunPlanning::Delete(second, QStringLiteral("bert"))
                    .refusal.startsWith("This Run Was Changed By anna On "));
    // The freshly loaded copy deletes the run; a later save of the stale copy then finds no run
    // and gets the deleted refusal, not the changed one.
    ASSERT_TRUE(RunPlanning::Delete(stored, QStringLiteral("anna")).Done());
    EXPECT_EQ(RunPlanning::Save(second, QStringLiteral("bert"), 0).refusal,
              "This Run Was Deleted By Another User After You Opened It. Nothing Was Saved.");
}

// The supervisor starts prizing a released run (each included grade gets a header
// currently prizing at the station) and finishes it; several runs prize at once.
TEST_P(RunPlanTest, PrizingStartsForAReleasedRunAndFinishesForAPrizingOne) {
    PlantFixture plant{*db};
    const int station = db->Insert(QStringLiteral("station"), QStringLiteral("StationID"),
                                   QStringLiteral("StationCode"), {QStringLiteral("PACK1")});
    RunPlan line1 = Planned({m_ready, m_second});
    line1.status = RunStatus::Released;
    ASSERT_TRUE(RunPlanning::Save(line1, QStringLiteral("office1"), 0).Done());
    RunPlan line2 = Planned({m_second});
    line2.status = RunStatus::Released;
    ASSERT_TRUE(RunPlanning::Save(line2, QStringLiteral("office1"), 0).Done());
    RunPlan pending = Saved({m_ready});

    // Each command checks the stored status first and refuses any other status, naming it.
    EXPECT_EQ(RunPlanning::StartPrizing(pending.runId, QStringLiteral("super"), station).refusal,
              "This Run Is Pending, Not Released: Press Refresh To See It As It Is.");
    EXPECT_EQ(RunPlanning::FinishPrizing(line1.runId, QStringLiteral("super")).refusal,
              "This Run Is Released, Not Prizing Now: Press Refresh To See It As It Is.");
    ASSERT_TRUE(RunPlanning::StartPrizing(line1.runId, QStringLiteral("super"), station).Done());
    // Starting line2 while line1 is prizing succeeds, so several runs can prize at once.
    ASSERT_TRUE(RunPlanning::StartPrizing(line2.runId, QStringLiteral("super"), station).Done());
    EXPECT_EQ(StoredStatus(line1.runId), RunStatus::Prizing);
    EXPECT_EQ(StoredStatus(line2.runId), RunStatus::Prizing);
    // Three headers in state 1 at the station: line1's two grades plus line2's one.
    EXPECT_EQ(plant.Count(QStringLiteral("SELECT COUNT(*) FROM prizedheader WHERE "
                                         "PrizingState = 1 AND StationId = %1")
                              .arg(station)),
              3);
    // Each of line1's two stages is joined to a header of the same grade.
    EXPECT_EQ(plant.Count(QStringLiteral("SELECT COUNT(*) FROM prizedheaderstage s JOIN "
                                         "prizedheader h ON h.PrizedHeaderId = s.PrizedHeaderId "
                                         "AND h.GradeId = s.GradeId WHERE s.ProductionRunId = %1")
                              .arg(line1.runId)),
              2);
    // The office's copy of the run is now out of date.
    line1.runGradeCode = QStringLiteral("LATE");
    // StartPrizing changed the stored run and recorded super, so the office's earlier copy is
    // refused by the version check.
    EXPECT_TRUE(RunPlanning::Save(line1, QStringLiteral("office1"), 0)
                    .refusal.startsWith("This Run Was Changed By super On "));

    ASSERT_TRUE(RunPlanning::FinishPrizing(line1.runId, QStringLiteral("super")).Done());
    EXPECT_EQ(StoredStatus(line1.runId), RunStatus::Done);
    // Finishing moves both of line1's headers to state 2, while line2 stays prizing.
    EXPECT_EQ(plant.Count(QStringLiteral("SELECT COUNT(*) FROM prizedheader WHERE "
                                         "ProductionRunId = %1 AND PrizingState = 2")
                              .arg(line1.runId)),
              2);
    EXPECT_EQ(StoredStatus(line2.runId), RunStatus::Prizing);
}

INSTANTIATE_ON_BOTH_ENGINES(RunPlanTest);

// The screen's texts and enable rules, without a window.
TEST(RunPlanningRules, TextsOfTheListsAndCaptions) {
    // The criteria select runs from the given date onward, newest first by date, then shift, then
    // sequence.
    EXPECT_EQ(PlannedRunsCriteria(QDate(2026, 12, 17)),
              "RunDate >= '2026-12-17' ORDER BY RunDate DESC, ShiftNumber DESC, RunSequence DESC");
    // The tab inside the customer text becomes a space, so the row keeps its six columns; the
    // stored code MI is shown as MISSING!.
    EXPECT_EQ(PlannedRunRowText(QDate(2026, 12, 18), 1, 2, "J\tTI", "MI", 3),
              "2026/12/18\t1\t2\tJ TI\tMISSING!\t3");
    PlannedGrade grade;
    grade.gradeCode = QStringLiteral("JTI-C2L-26");
    grade.copies = 2;
    // With no shown code, the grade code repeats in the second column; a new grade shows included
    // as Yes, no label format as NO and 0 cases.
    EXPECT_EQ(PlannedGradeRowText(grade, "G=1"), "JTI-C2L-26\tJTI-C2L-26\tG=1\t2\tYes\tNO\t0");
    grade.shownGradeCode = QStringLiteral("C2L");
    grade.included = false;
    grade.labelFormatFile = QStringLiteral("a.btw");
    grade.cases = 7;
    EXPECT_EQ(PlannedGradeRowText(grade, "G=1"), "JTI-C2L-26\tC2L\tG=1\t2\tNo\tYes\t7");
    // No missing grades gives an empty caption; otherwise the names are joined with "; " after the
    // MISSING! prefix.
    EXPECT_EQ(MissingCaption({}), "");
    EXPECT_EQ(MissingCaption({"A (No Label Format)", "B (No Case Profile)"}),
              "MISSING!: A (No Label Format); B (No Case Profile)");
    RunPlan plan;
    // A run never saved has no changer, so the caption is empty.
    EXPECT_EQ(ChangedCaption(plan), "");
    plan.changedBy = QStringLiteral("anna");
    plan.changedTime = QDateTime(QDate(2026, 12, 17), QTime(12, 40, 5));
    EXPECT_EQ(ChangedCaption(plan), "Last Changed By anna On 2026/12/17 At 12:40:05");
}

TEST(RunPlanningRules, CommandsFollowTheStoredStatusAndTheGradeRow) {
    struct Case {
        const char* label;
        int runId;
        const char* storedStatus;
        int row;
        PlanningControls expected;
    };
    const std::vector<Case> cases = {
        {"new run, no row", 0, "UN", -1, {true, false, false, false, false, false, false}},
        {"saved, first row", 5, "UN", 0, {true, false, true, true, false, true, true}},
        {"middle row", 5, "RL", 1, {true, false, true, true, true, true, true}},
        {"last row", 5, "PR", 2, {true, false, true, true, true, false, true}},
        {"a row past the grades", 5, "MI", 3, {true, false, true, false, false, false, false}},
        {"done", 5, "CL", 1, {false, true, true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The last argument is the grade count, 3, so row 2 is the last grade and row 3 lies past
        // them all.
        const PlanningControls got =
            ApplyPlanningRules(QString::fromLatin1(c.storedStatus), c.runId, c.row, 3);
        EXPECT_EQ(got.editable, c.expected.editable);
        EXPECT_EQ(got.reopenEnabled, c.expected.reopenEnabled);
        EXPECT_EQ(got.deleteEnabled, c.expected.deleteEnabled);
        EXPECT_EQ(got.removeEnabled, c.expected.removeEnabled);
        EXPECT_EQ(got.upEnabled, c.expected.upEnabled);
        EXPECT_EQ(got.downEnabled, c.expected.downEnabled);
        EXPECT_EQ(got.gradeBoxesEnabled, c.expected.gradeBoxesEnabled);
    }
}

}  // namespace
