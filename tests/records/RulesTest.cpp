/*
 * Parameterized tests check the record classes' business rules against a live database, and
 * `INSTANTIATE_ON_BOTH_ENGINES` runs each one on both supported engines. `SetUp` seeds one
 * company, a KG unit, one container profile and one grade through a `PlantFixture` built over the
 * base class's `db`. Each test adds the rows it needs through the fixture or raw `db` inserts and
 * then drives one record class: case creation, start-number defaults, station retags, validation,
 * edit states, permissions, barcodes and views. Many assertions count rows with plain SQL through
 * `Cases` or `Count`, so they check what reached the tables, not only what a record object holds
 * in memory.
 */
#include "CaseBarcode.h"
#include "CaseScanLog.h"
#include "Company.h"
#include "Container.h"
#include "ContainerProfile.h"
#include "ContainerProfileListEntry.h"
#include "Criteria.h"
#include "Database.h"
#include "EngineTest.h"
#include "Grade.h"
#include "GradeCase.h"
#include "GradeCaseListEntry.h"
#include "GradeListEntry.h"
#include "GradeType.h"
#include "GrowingLocation.h"
#include "Location.h"
#include "LocationType.h"
#include "PlantFixture.h"
#include "PrizedCase.h"
#include "PrizedHeader.h"
#include "PrizedHeaderStage.h"
#include "PrizingGradeStatus.h"
#include "PrizingRun.h"
#include "ProductionRun.h"
#include "ProductionSettings.h"
#include "RecordError.h"
#include "RunListEntry.h"
#include "StageCaseSummary.h"
#include "Station.h"
#include "UnitOfMeasure.h"
#include "UomConversion.h"
#include "User.h"

#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <memory>

namespace {

// Fixture shared by every test below; the ids it stores come from `SetUp` and stay 0 when the
// engine is skipped.
class RulesTest : public EngineTest {
protected:
    // The base `SetUp` must run first because it opens `db`, which the plant fixture wraps; a
    // skipped engine returns early and leaves every seeded id at 0.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        plant = std::make_unique<PlantFixture>(PlantFixture{*db});
        company = plant->Company(QStringLiteral("RBH"));
        kg = plant->Uom(QStringLiteral("KG"));
        // Gross 92.41 less tare 2.0 gives net 90.41, the net weight that `CreateCases` later
        // copies onto each case.
        profile = plant->Profile(92.41, 2.0, 90.41, kg);
        // Seeds grade 803F for growing year 2010 with prized codes RBH and 803; the final 100 is
        // what `StartCaseDefault` returns before anything is prized, and 0 sits in the slot where
        // the stem test passes a grade type id.
        gradeId = plant->Grade(QStringLiteral("803F"), company, 2010, QStringLiteral("RBH"),
                               QStringLiteral("803"), 0, 100);
    }
    // Returns a fresh object on each call, so a test can reload a grade to see what was saved
    // rather than what one instance still holds; whether the row was found is not checked.
    std::unique_ptr<Grade> LoadGrade(int id) {
        auto grade = std::make_unique<Grade>();
        grade->LoadWhere(QStringLiteral("GradeId = %1").arg(id));
        return grade;
    }
    // `where` is appended to the SQL as-is, and the default `1=1` counts every container row.
    int Cases(const QString& where = QStringLiteral("1=1")) {
        return plant->Count(QStringLiteral("SELECT COUNT(*) FROM container WHERE ") + where);
    }

    std::unique_ptr<PlantFixture> plant;
    int company = 0;
    int kg = 0;
    int profile = 0;
    int gradeId = 0;
};

// Each class loads with an empty filter and the results are ignored, so the test only catches a
// class whose table, view or columns fail on this engine.
TEST_P(RulesTest, EveryRecordClassLoadsOnItsTableOrView) {
    const std::function<bool()> loads[] = {
        [] { return CaseScanLog().LoadWhere(QString()); },
        [] { return Company().LoadWhere(QString()); },
        [] { return Container().LoadWhere(QString()); },
        [] { return ContainerProfile().LoadWhere(QString()); },
        [] { return ContainerProfileListEntry().LoadWhere(QString()); },
        [] { return Grade().LoadWhere(QString()); },
        [] { return GradeCase().LoadWhere(QString()); },
        [] { return GradeCaseListEntry().LoadWhere(QString()); },
        [] { return GradeListEntry().LoadWhere(QString()); },
        [] { return GradeType().LoadWhere(QString()); },
        [] { return GrowingLocation().LoadWhere(QString()); },
        [] { return Location().LoadWhere(QString()); },
        [] { return LocationType().LoadWhere(QString()); },
        [] { return PrizedCase().LoadWhere(QString()); },
        [] { return PrizedHeader().LoadWhere(QString()); },
        [] { return PrizedHeaderStage().LoadWhere(QString()); },
        [] { return PrizingGradeStatus().LoadWhere(QString()); },
        [] { return PrizingRun().LoadWhere(QString()); },
        [] { return ProductionRun().LoadWhere(QString()); },
        [] { return ProductionSettings().LoadWhere(QString()); },
        [] { return RunListEntry().LoadWhere(QString()); },
        [] { return StageCaseSummary().LoadWhere(QString()); },
        [] { return Station().LoadWhere(QString()); },
        [] { return UnitOfMeasure().LoadWhere(QString()); },
        [] { return UomConversion().LoadWhere(QString()); },
        [] { return User().LoadWhere(QString()); },
    };
    for (const auto& load : loads) {
        EXPECT_NO_THROW(load());
    }
}

// The expected ends follow start + howMany - 1: 5001 + 10 - 1 = 5010, and a count of 0 gives start
// - 1 (123 gives 122); the last row would pass the int maximum, and its expected end stops at
// 2147483647.
TEST_P(RulesTest, EndCaseForIsTheLastCaseOfTheRange) {
    auto grade = LoadGrade(gradeId);
    struct Case {
        int start, howMany, end;
    } cases[] = {{5001, 10, 5010},
                 {1, 1, 1},
                 {123, 0, 122},
                 {999990, 10, 999999},
                 {2147483000, 1000, 2147483647}};
    for (const Case& c : cases) {
        EXPECT_EQ(grade->EndCaseFor(c.start, c.howMany), c.end) << c.start << "+" << c.howMany;
    }
}

// 7, 3 and the date are read back below as station, copies and date packed, while growing year and
// company come from the grade and net weight from the profile.
TEST_P(RulesTest, CreateCasesMakesTheRangeWithTheProfileWeights) {
    PrizedCase cases;
    EXPECT_EQ(cases.CreateCases(gradeId, 5001, 10, 7, profile, 3, QDate(2010, 6, 1)), 10);
    auto grade = LoadGrade(gradeId);
    EXPECT_EQ(grade->EndCaseFor(5001, 10), 5010);
    EXPECT_EQ(Cases(QStringLiteral("ContainerNumber BETWEEN 5001 AND 5010")), 10);
    PrizedCase last;
    ASSERT_TRUE(last.LoadWhere(QStringLiteral("ContainerNumber = 5010")));
    EXPECT_DOUBLE_EQ(last.NetWeight(), 90.41);
    EXPECT_DOUBLE_EQ(last.AdjustedNetWeight(), 90.41);
    EXPECT_EQ(last.ContainerProfileId(), profile);
    EXPECT_EQ(last.StationId(), 7);
    EXPECT_EQ(last.Copies(), 3);
    EXPECT_EQ(last.DatePacked(), QDate(2010, 6, 1));
    EXPECT_EQ(last.ContainerStatus(), QStringLiteral("PR"));
    EXPECT_EQ(last.GrowingYear(), 2010);
    EXPECT_EQ(last.CompanyId(), company);
}

// Each range runs on an emptied table and is then created a second time, which must add nothing
// and leave the count unchanged.
TEST_P(RulesTest, RangesOfEveryShapeMakeExactlyTheirNumbers) {
    struct Range {
        int start, howMany;
    };
    // Around the thousands that the embedded engine counts in, and up to the last number.
    const Range ranges[] = {{1, 1},    {1, 999},     {1000, 1},      {1001, 1000},
                            {2999, 2}, {4321, 2345}, {998001, 1999}, {999999, 1}};
    PrizedCase cases;
    for (const Range& r : ranges) {
        SCOPED_TRACE(std::to_string(r.start) + "+" + std::to_string(r.howMany));
        // Clearing the table first means `Cases()` equals the count made by this range alone.
        db->Exec(QStringLiteral("DELETE FROM container"));
        EXPECT_EQ(cases.CreateCases(gradeId, r.start, r.howMany, 1, profile, 1, QDate()),
                  r.howMany);
        EXPECT_EQ(Cases(), r.howMany);
        // For example 4321 + 2345 must fill exactly 4321 through 6665.
        EXPECT_EQ(Cases(QStringLiteral("ContainerNumber BETWEEN %1 AND %2")
                            .arg(r.start)
                            .arg(r.start + r.howMany - 1)),
                  r.howMany);
        // Again: nothing is new.
        EXPECT_EQ(cases.CreateCases(gradeId, r.start, r.howMany, 1, profile, 1, QDate()), 0);
        EXPECT_EQ(Cases(), r.howMany);
    }
}

// Case 5005 already exists as IN, so 5001..5010 adds 9; 5008..5012 then overlaps 5008..5010 and
// adds only 5011 and 5012, leaving 5001..5012, which is 12 rows.
TEST_P(RulesTest, OverlappingRangesKeepEachCaseOnce) {
    PrizedCase cases;
    plant->Case(gradeId, 5005, QStringLiteral("IN"));
    EXPECT_EQ(cases.CreateCases(gradeId, 5001, 10, 1, profile, 1, QDate(2010, 6, 1)), 9);
    EXPECT_EQ(cases.CreateCases(gradeId, 5008, 5, 1, profile, 1, QDate(2010, 6, 1)), 2);
    EXPECT_EQ(Cases(), 12);
    EXPECT_EQ(plant->Count(QStringLiteral("SELECT COUNT(DISTINCT ContainerNumber) FROM container")),
              12);
    // The case that already existed keeps its IN status and is not overwritten with the status of
    // newly created cases.
    EXPECT_EQ(Cases(QStringLiteral("ContainerNumber = 5005 AND ContainerStatus = 'IN'")), 1);
}

// Refused cases: 999995 + 6 would end at 1000000, starts of 0 and -3, a start of 1000000, a
// negative count, and a grade id that does not exist.
TEST_P(RulesTest, RangesOutsideSixDigitsOrForNoGradeCreateNothing) {
    PrizedCase cases;
    struct Case {
        int grade, start, howMany;
    } refused[] = {{gradeId, 999995, 6},  {gradeId, 0, 5},   {gradeId, -3, 5},
                   {gradeId, 1000000, 1}, {gradeId, 10, -1}, {gradeId + 100, 1, 5}};
    for (const Case& c : refused) {
        EXPECT_THROW(cases.CreateCases(c.grade, c.start, c.howMany, 1, profile, 1, QDate()),
                     RecordError)
            << c.start << "+" << c.howMany;
    }
    // A profile id that does not exist is refused as well.
    EXPECT_THROW(cases.CreateCases(gradeId, 1, 5, 1, profile + 100, 1, QDate()), RecordError);
    // No refused call leaves rows behind.
    EXPECT_EQ(Cases(), 0);
    // 999995 + 5 ends exactly at 999999 and is accepted, and a count of 0 is accepted with nothing
    // made.
    EXPECT_EQ(cases.CreateCases(gradeId, 999995, 5, 1, profile, 1, QDate()), 5);
    EXPECT_EQ(cases.CreateCases(gradeId, 10, 0, 1, profile, 1, QDate()), 0);
    // The refusal message for a range past the limit names 999999.
    try {
        cases.CreateCases(gradeId, 999999, 2, 1, profile, 1, QDate());
        FAIL() << "a range past 999999 was accepted";
    } catch (const RecordError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("999999")));
    }
}

// Profile ids 0 and -1 both fall back to the profile assigned to the grade with flag Y; its net of
// 49 comes from 50 less 1.
TEST_P(RulesTest, WithoutAProfileTheGradesDefaultProfileIsUsed) {
    const int other = plant->Profile(50, 1, 49, kg);
    plant->Assign(gradeId, other, QStringLiteral("Y"));
    PrizedCase cases;
    cases.CreateCases(gradeId, 1, 1, 1, 0, 1, QDate());
    cases.CreateCases(gradeId, 2, 1, 1, -1, 1, QDate());
    EXPECT_EQ(Cases(QStringLiteral("ContainerProfileId = %1 AND NetWeight = 49").arg(other)), 2);
}

// The grade, profile and copies (4) come from the stage and the date from the run; 200 is read
// back below as the summary's first run case and 5 as its case count.
TEST_P(RulesTest, StageCasesTakeGradeCopiesProfileAndDateFromTheStage) {
    const int run = plant->Run(QStringLiteral("RL"), 1, QDate(2010, 7, 9));
    const int stage = plant->Stage(run, gradeId, profile, 4);
    PrizedCase cases;
    EXPECT_EQ(cases.CreateStageCases(stage, 3, 200, 5, 0), 5);
    PrizedCase made;
    made.LoadWhere(QStringLiteral("PrizedHeaderStageId = %1 ORDER BY ContainerNumber").arg(stage));
    ASSERT_EQ(made.RecordCount(), 5);
    EXPECT_EQ(made.GradeId(), gradeId);
    EXPECT_EQ(made.Copies(), 4);
    EXPECT_EQ(made.ContainerProfileId(), profile);
    EXPECT_EQ(made.DatePacked(), QDate(2010, 7, 9));
    StageCaseSummary summary;
    summary.LoadWhere(QStringLiteral("PrizedHeaderStageId = %1").arg(stage));
    EXPECT_EQ(summary.FirstRunCase(), 200);
    EXPECT_EQ(summary.CaseCount(), 5);
    // A stage with no cases gives a summary whose first run case is 0.
    const int empty = plant->Stage(run, gradeId, profile);
    summary.LoadWhere(QStringLiteral("PrizedHeaderStageId = %1").arg(empty));
    EXPECT_EQ(summary.FirstRunCase(), 0);
    // An unknown stage id throws.
    EXPECT_THROW(cases.CreateStageCases(9999, 3, 1, 1, 0), RecordError);
}

// Case 150 is IN under a stage of the RL run and 180 is PR under a stage of the PR run; passing
// true makes `LastPrizedCase` count the PR run too (180), while false leaves it at 150.
TEST_P(RulesTest, LastPrizedCaseWithAndWithoutRunsInProgress) {
    const int prizing = plant->Run(QStringLiteral("PR"), 1);
    const int released = plant->Run(QStringLiteral("RL"), 2);
    const int prizingStage = plant->Stage(prizing, gradeId, profile);
    const int releasedStage = plant->Stage(released, gradeId, profile);
    auto grade = LoadGrade(gradeId);
    EXPECT_EQ(grade->LastPrizedCase(false), 0);
    EXPECT_EQ(grade->StartCaseDefault(), 100);  // FirstCaseNo when nothing was prized
    plant->Case(gradeId, 150, QStringLiteral("IN"), profile, releasedStage);
    plant->Case(gradeId, 180, QStringLiteral("PR"), profile, prizingStage);
    EXPECT_EQ(grade->LastPrizedCase(false), 150);
    EXPECT_EQ(grade->LastPrizedCase(true), 180);
    // With 180 as the last prized case, the default start is the next number, 181.
    EXPECT_EQ(grade->StartCaseDefault(), 181);
    // `SetValue` changes only the in-memory grade, and `StartCaseDefault` reads that unsaved
    // value.
    grade->SetValue(QStringLiteral("FirstCaseNo"), QStringLiteral("5000"));
    EXPECT_TRUE(grade->IsChanged());
    EXPECT_EQ(grade->StartCaseDefault(), 5000);
    // Once case 999999 exists, no six-digit number is left, so the default start is 0; an unloaded
    // grade also gives 0.
    plant->Case(gradeId, 999999);
    EXPECT_EQ(grade->StartCaseDefault(), 0);  // no case number left
    EXPECT_EQ(Grade().StartCaseDefault(), 0);
}

// A retag row is kept per station: `FindStationRetag` selects the station, and `SetLastRetag` then
// writes to that station's row.
TEST_P(RulesTest, StationRetagIsFoundSetAndReadBack) {
    auto grade = LoadGrade(gradeId);
    EXPECT_FALSE(grade->FindStationRetag(4));
    EXPECT_EQ(grade->LastRetag(), 0);
    // After this the lookup finds the row, so the first `SetLastRetag` call must itself have
    // created it.
    grade->SetLastRetag(321);
    EXPECT_TRUE(grade->FindStationRetag(4));
    EXPECT_EQ(grade->LastRetag(), 321);
    // The second value is written to the same row, which a freshly loaded grade then reads back.
    grade->SetLastRetag(322);
    auto again = LoadGrade(gradeId);
    EXPECT_TRUE(again->FindStationRetag(4));
    EXPECT_EQ(again->LastRetag(), 322);
    EXPECT_FALSE(again->FindStationRetag(5));  // per station
    // 1000000 is outside six digits and throws, and a grade on which no station was looked up
    // throws on any value.
    EXPECT_THROW(again->SetLastRetag(1000000), RecordError);
    EXPECT_THROW(LoadGrade(gradeId)->SetLastRetag(1), RecordError);  // no station looked up
    // Both calls left one row, so the second one updated it.
    EXPECT_EQ(plant->Count(QStringLiteral("SELECT COUNT(*) FROM stationretag")), 1);
}

// `AcceptChanges` first clears any earlier change flag, so `IsChanged` below reflects only this
// edit.
TEST_P(RulesTest, GradeLabelDataIsSetByColumnNameAndSaved) {
    auto grade = LoadGrade(gradeId);
    grade->AcceptChanges();
    // Setting the `LabelFormat` column by name is what `LabelFormatFile` reads.
    grade->SetValue(QStringLiteral("LabelFormat"), QStringLiteral("/labels/803.btw"));
    EXPECT_EQ(grade->LabelFormatFile(), QStringLiteral("/labels/803.btw"));
    EXPECT_TRUE(grade->IsChanged());
    EXPECT_FALSE(grade->SampleSuppressed());
    // `Save` writes the row and `AcceptChanges` clears the flag; a reload then proves the value
    // was stored.
    grade->Save();
    grade->AcceptChanges();
    EXPECT_FALSE(grade->IsChanged());
    EXPECT_EQ(LoadGrade(gradeId)->LabelFormatFile(), QStringLiteral("/labels/803.btw"));
}

// `CanDelete` looks at whether the assignment's grade and profile are in use, not at the default
// flag.
TEST_P(RulesTest, GradeCaseCannotBeDeletedWhileItsProfileIsInUse) {
    const int spare = plant->Profile(20, 1, 19, kg);
    const int used = plant->Assign(gradeId, profile, QStringLiteral("Y"));
    const int free = plant->Assign(gradeId, spare);
    GradeCase assignment;
    assignment.LoadWhere(QStringLiteral("GradeCaseId = %1").arg(free));
    EXPECT_TRUE(assignment.CanDelete());
    assignment.LoadWhere(QStringLiteral("GradeCaseId = %1").arg(used));
    // The default assignment is still deletable while no case uses its profile.
    EXPECT_TRUE(assignment.CanDelete());
    plant->Case(gradeId, 1, QStringLiteral("IN"), profile);
    // The same loaded assignment becomes undeletable once a case of this grade uses the profile.
    EXPECT_FALSE(assignment.CanDelete());
    // An assignment that failed to load is never deletable.
    assignment.LoadWhere(QStringLiteral("GradeCaseId = -1"));
    EXPECT_FALSE(assignment.CanDelete());
    const int other = plant->Grade(QStringLiteral("X"), company, 2010, QStringLiteral("RBH"),
                                   QStringLiteral("X01"));
    // A stage of another grade's run using `spare` is also a use, so that grade's assignment of
    // `spare` cannot be deleted.
    plant->Stage(plant->Run(QStringLiteral("UN"), 1), other, spare);
    assignment.LoadWhere(QStringLiteral("GradeCaseId = %1").arg(plant->Assign(other, spare)));
    EXPECT_FALSE(assignment.CanDelete());
}

TEST_P(RulesTest, ContainerProfileValidation) {
    // Stored beforehand so that the last row below collides with an existing profile.
    plant->Profile(250, 10, 240, kg);
    struct Case {
        const char* gross;
        const char* tare;
        const char* net;
        int unit;              // 1: the KG unit, 0: none, -1: a unit that does not exist
        const char* expected;  // empty: valid
    } cases[] = {
        {"52.25", "2.5", "49.75", 1, ""},
        {"0", "0", "0", 1, "Gross Weight Must Be Greater Than Zero"},
        {"10", "-1", "11", 1, "Tare Weight Cannot Be Negative"},
        {"10", "15", "-5", 1, "Net Weight Must Be Greater Than Zero"},
        {"10", "1", "8", 1, "Net Weight Must Equal Gross Weight Less Tare Weight"},
        {"10", "1", "9", 0, "A Unit Of Measure Must Be Selected"},
        {"10", "1", "9", -1, "A Unit Of Measure Must Be Selected"},
        {"12000", "1", "11999", 1, "Weights Must Be Less Than 10000"},
        {"abc", "1", "9", 1, "GrossWeight Must Be A Number"},
        {"nan", "0", "nan", 1, "GrossWeight Must Be A Number"},
        {"inf", "1", "inf", 1, "NetWeight Must Be A Number"},
        {"10", "-inf", "9", 1, "TareWeight Must Be A Number"},
        {"250", "10", "240", 1, "Already Exists"},
    };
    for (const Case& c : cases) {
        ContainerProfile edited;
        edited.AddNew();
        edited.SetValue(QStringLiteral("GrossWeight"), QString::fromLatin1(c.gross));
        edited.SetValue(QStringLiteral("TareWeight"), QString::fromLatin1(c.tare));
        edited.SetValue(QStringLiteral("NetWeight"), QString::fromLatin1(c.net));
        edited.SetValue(QStringLiteral("WeightUomId"),
                        QString::number(c.unit == 1 ? kg : (c.unit == 0 ? -1 : kg + 50)));
        // Messages are joined with the given separator; `contains` of an empty expected string is
        // always true, so valid rows are checked only by the returned flag.
        const bool valid = edited.Validate(QStringLiteral("\r\n"));
        const QString expected = QString::fromLatin1(c.expected);
        EXPECT_EQ(valid, expected.isEmpty()) << c.gross << "/" << c.tare << "/" << c.net;
        // Unparsable, NaN and infinite inputs are rejected as not numbers, and the message names
        // the column that failed, whereas range and arithmetic failures use worded messages.
        EXPECT_TRUE(edited.ValidationMessage().contains(expected))
            << edited.ValidationMessage().toStdString();
    }
    ContainerProfile existing;  // saving itself again is no duplicate
    existing.LoadWhere(QStringLiteral("GrossWeight = 250"));
    // Called with no separator argument, on a row that already exists.
    EXPECT_TRUE(existing.Validate());
}

// Edit state is a set of bit flags: `BeginEdit` sets Editing, and consistent weights (30 - 1 = 29)
// with a known unit add Changed and Valid.
TEST_P(RulesTest, ContainerProfileEditStateAndApplyToGrade) {
    ContainerProfile edited;
    edited.AddNew();
    edited.BeginEdit();
    int state = 0;
    edited.GetEditState(state);
    EXPECT_EQ(state, ContainerProfile::Editing);
    edited.SetGrossWeight(30);
    edited.SetTareWeight(1);
    edited.SetNetWeight(29);
    edited.SetWeightUomId(kg);
    edited.GetEditState(state);
    EXPECT_EQ(state,
              ContainerProfile::Editing | ContainerProfile::Changed | ContainerProfile::Valid);
    // The state written with `PutEditState` is what `ShownEditState` reports.
    edited.PutEditState(state);
    EXPECT_EQ(edited.ShownEditState(), state);
    // An unsaved profile has no id yet, so applying it to a grade throws.
    EXPECT_THROW(edited.ApplyToGrade(gradeId), RecordError);  // not saved yet
    edited.Save();
    const int old = plant->Assign(gradeId, profile, QStringLiteral("Y"));
    // Applying makes this profile the grade's only Y assignment and turns the earlier default to
    // N; a second call leaves exactly one Y row.
    edited.ApplyToGrade(gradeId);
    edited.ApplyToGrade(gradeId);  // twice changes nothing more
    GradeCase assignments;
    assignments.LoadWhere(QStringLiteral("GradeId = %1 AND DefaultFlag = 'Y'").arg(gradeId));
    ASSERT_EQ(assignments.RecordCount(), 1);
    EXPECT_EQ(assignments.ContainerProfileId(), edited.ContainerProfileId());
    assignments.LoadWhere(QStringLiteral("GradeCaseId = %1").arg(old));
    EXPECT_EQ(assignments.DefaultFlag(), QStringLiteral("N"));
    // An unknown grade id throws.
    EXPECT_THROW(edited.ApplyToGrade(gradeId + 100), RecordError);
    // `CancelEdit` puts back the value held at `BeginEdit`, so the gross weight returns to 30.
    edited.BeginEdit();
    edited.SetGrossWeight(99);
    edited.CancelEdit();
    EXPECT_DOUBLE_EQ(edited.GrossWeight(), 30);
}

// The setup gives the right to super and to an inactive user, and gives nothing to op.
TEST_P(RulesTest, CheckPermissionAnswersHeldNotHeldOrUncheckable) {
    const int right =
        db->Insert(QStringLiteral("rights"), QStringLiteral("RightId"), QStringLiteral("RightName"),
                   {QStringLiteral("Can Update Grade Cases")});
    const int holder = db->Insert(QStringLiteral("users"), QStringLiteral("UserId"),
                                  QStringLiteral("UserName, ActiveFlag"),
                                  {QStringLiteral("super"), QStringLiteral("Y")});
    db->Insert(QStringLiteral("users"), QStringLiteral("UserId"),
               QStringLiteral("UserName, ActiveFlag"), {QStringLiteral("op"), QStringLiteral("Y")});
    db->Insert(QStringLiteral("userrights"), QStringLiteral("UserRightId"),
               QStringLiteral("UserId, RightId"), {holder, right});
    const int retired = db->Insert(QStringLiteral("users"), QStringLiteral("UserId"),
                                   QStringLiteral("UserName, ActiveFlag"),
                                   {QStringLiteral("retired"), QStringLiteral("N")});
    db->Insert(QStringLiteral("userrights"), QStringLiteral("UserRightId"),
               QStringLiteral("UserId, RightId"), {retired, right});
    // In these cases the right name matches without regard to case, an unknown right gives
    // InvalidCheck, and an unknown user gives NotHeld.
    struct Case {
        const char* user;
        const char* right;
        int flag;
        PermissionAnswer expected;
    } cases[] = {
        {"super", "Can Update Grade Cases", -1, PermissionAnswer::Held},
        {"super", "can update grade cases", -1, PermissionAnswer::Held},
        {"op", "Can Update Grade Cases", -1, PermissionAnswer::NotHeld},
        {"super", "Can Fly", -1, PermissionAnswer::InvalidCheck},
        {"nobody", "Can Update Grade Cases", -1, PermissionAnswer::NotHeld},
        {"op", "x'; DROP TABLE rights; --", -1, PermissionAnswer::InvalidCheck},
        {"retired", "Can Update Grade Cases", -1, PermissionAnswer::NotHeld},  // not active
        {"retired", "Can Update Grade Cases", 0, PermissionAnswer::Held}};
    for (const Case& c : cases) {
        User user;
        // `SqlText` quotes each user name before it is placed in the filter.
        user.LoadWhere(QStringLiteral("UserName = ") + SqlText(QString::fromLatin1(c.user)));
        EXPECT_EQ(user.CheckPermission(QString::fromLatin1(c.right), c.flag), c.expected)
            << c.user << " / " << c.right;
    }
    User sa;  // the in-memory administrator of a login as sa
    sa.AddNew();
    sa.SetAdministratorFlag(QStringLiteral("Y"));
    EXPECT_EQ(sa.CheckPermission(QStringLiteral("Can Update Grade Cases"), -1),
              PermissionAnswer::NotHeld);  // administrators are let through by the caller, not here
}

// The sample is 3 + 10 spaces + 17 digits = 30 characters, matching the length reported for format
// 1.
TEST_P(RulesTest, ScanChecksFindGradeProfileInventoryAndPrizingState) {
    const QString sample = QStringLiteral("RBH          80310012150009041");
    PrizedHeader header;
    EXPECT_EQ(header.DecodeFormat(sample), 1);
    EXPECT_EQ(header.FormatLength(), 30);
    int unused = -1;
    // `DecodeValid` also sets its out argument, here from -1 to 0.
    EXPECT_TRUE(header.DecodeValid(sample, unused));
    EXPECT_EQ(unused, 0);
    plant->Assign(gradeId, profile, QStringLiteral("Y"));

    Grade grade;
    // The decoded company code, grade code and year must pick out exactly the fixture grade.
    grade.LoadWhere(
        QStringLiteral("DeletedFlag = 'N' AND PrizedCompanyCode = ") +
        SqlText(header.DecodeCompanyCode(sample)) + QStringLiteral(" AND PrizedGradeCode = ") +
        SqlText(header.DecodeGradeCode(sample)) + QStringLiteral(" AND GrowingYear = ") +
        QString::number(header.DecodeGrowingYear(sample, 0)));
    ASSERT_EQ(grade.RecordCount(), 1);
    EXPECT_EQ(grade.GradeId(), gradeId);

    GradeCaseListEntry profiles;
    // The decoded net weight must match the net of the grade's assigned profile.
    profiles.LoadWhere(QStringLiteral("GradeId = %1 AND NetWeight = %2")
                           .arg(gradeId)
                           .arg(header.DecodeNetWeight(sample, 0)));
    EXPECT_EQ(profiles.RecordCount(), 1);

    // The inventory filter finds nothing until a case numbered 12150 with status IN exists, so the
    // decoded case number must equal 12150.
    const QString inventory = QStringLiteral(
                                  "DeletedFlag = 'N' AND ContainerNumber = %1 AND "
                                  "ContainerStatus = 'IN'  AND GradeId = %2")
                                  .arg(header.DecodeCaseNumber(sample, 0))
                                  .arg(gradeId);
    Container cases;
    cases.LoadWhere(inventory);
    EXPECT_EQ(cases.RecordCount(), 0);
    plant->Case(gradeId, 12150, QStringLiteral("IN"));
    cases.LoadWhere(inventory);
    EXPECT_EQ(cases.RecordCount(), 1);

    PrizingGradeStatus status;
    const QString prizing = QStringLiteral("PrizedGradeCode = '803' AND PrizingStatus In (2, 1)");
    status.LoadWhere(prizing, 1, 0, 0);
    EXPECT_EQ(status.RecordCount(), 0);
    // One header per run with prizing status 1 and 2, both inside the filter's `In (2, 1)`.
    plant->Header(plant->Run(QStringLiteral("PR"), 1), gradeId, 1);
    plant->Header(plant->Run(QStringLiteral("CL"), 2), gradeId, 2);
    status.LoadWhere(prizing, 1, 0, 0);
    EXPECT_EQ(status.RecordCount(), 1);  // the first argument caps the rows
    // Without the extra arguments, both matching rows load.
    status.LoadWhere(prizing);
    EXPECT_EQ(status.RecordCount(), 2);

    // After a failed load, `ClearRecord` leaves the id at 0 and the set at its end; with 1 as its
    // second argument, `DecodeCaseNumber` returns 0 for the same sample.
    header.LoadWhere(QStringLiteral("PrizedHeaderId = -1"));
    header.ClearRecord();
    EXPECT_EQ(header.ProductionRunId(), 0);
    EXPECT_TRUE(header.EndOfSet());
    EXPECT_EQ(header.DecodeCaseNumber(sample, 1), 0);
}

// Text with a quote, a statement separator, a comment marker and 5000 more digits must be stored
// and then found by an exact match, unchanged and whole.
TEST_P(RulesTest, ScanLogKeepsHostileScannedTextWhole) {
    const QString scanned =
        QStringLiteral("RBH'; DROP TABLE casescanlog; --") + QString(5000, u'9');
    CaseScanLog log;
    log.AddNew();
    log.SetStationId(2);
    log.SetUserId(3);
    // The scan time is read back to the second.
    log.SetScanTime(QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)));
    log.SetScannedText(scanned);
    log.SetResultText(QStringLiteral("Please Scan Again!"));
    log.Save();
    CaseScanLog again;
    ASSERT_TRUE(again.LoadWhere(QStringLiteral("ScannedText = ") + SqlText(scanned)));
    EXPECT_EQ(again.ScannedText(), scanned);
    EXPECT_EQ(again.ScanTime(), QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)));
}

TEST_P(RulesTest, CaseLabelViewCarriesABarcodeThatReadsBack) {
    // A 13-character company code gives a barcode in a pipe-separated layout, while the fixture
    // grade's short codes give the 30-character fixed layout.
    const int longCompany = plant->Company(QStringLiteral("LONG"));
    const int wide = plant->Grade(QStringLiteral("W"), longCompany, 2011,
                                  QStringLiteral("LONGCOMPANY13"), QStringLiteral("WI"));
    // 1400.5 is expected in the barcode as 1400.50, with two decimals.
    const int heavy = plant->Profile(1500, 100, 1400.5, kg);
    PrizedCase cases;
    cases.CreateCases(gradeId, 12150, 1, 1, profile, 1, QDate(2010, 6, 1));
    cases.CreateCases(wide, 7, 1, 1, heavy, 1, QDate(2011, 6, 1));
    // A lot the barcode cannot carry as it stands: too long, and with the field separator.
    db->Exec(QStringLiteral("UPDATE container SET LotPo = ? WHERE GradeId = ?"),
             {QStringLiteral("PO|4471-with-a-very-long-tail"), wide});
    // Sequences are inserted as 2 then 1; the view function joins them by sequence with `|`,
    // giving "one|two".
    db->Exec(
        QStringLiteral("INSERT INTO userdefinedstring (TableName, RecordId, Sequence, StringValue) "
                       "VALUES ('Grade', ?, 2, 'two'), ('Grade', ?, 1, 'one')"),
        {gradeId, gradeId});

    struct Case {
        int grade;
        QString company, gradeCode, barcode;
        int year, caseNumber;
        double net;
        QString lot;
    } expected[] = {
        {gradeId, "RBH", "803", "RBH          80310012150009041", 2010, 12150, 90.41, ""},
        {wide, "LONGCOMPANY13", "WI", "LONGCOMPANY13|WI|2011|7|1400.50|PO 4471-with-a-very-", 2011,
         7, 1400.5, "PO 4471-with-a-very-"},
    };
    for (const Case& c : expected) {
        // The case label query as the print screen builds it.
        const QString query =
            QStringLiteral(
                "select *, dbo.udfuserdefstring( 'Grade', %1, '|' ) UserStringGrade "
                "  from vprizedcaselabel where prizedgradecode = %2   and "
                "prizedcompanycode = %3   and cropyear = %4 and containernumber "
                "between 1 and 999999 and gradeid = %1 order by containernumber")
                .arg(c.grade)
                .arg(SqlText(c.gradeCode), SqlText(c.company))
                .arg(c.year);
        // `AdaptSql` rewrites the query for this connection's engine before it runs.
        QSqlDatabase connection = Database::Connection();
        QSqlQuery rows(connection);
        ASSERT_TRUE(rows.exec(Database::AdaptSql(query, Schema::EngineOf(connection))))
            << rows.lastError().text().toStdString();
        ASSERT_TRUE(rows.next());
        const QString barcode = rows.value(QStringLiteral("casebarcode")).toString();
        EXPECT_EQ(barcode, c.barcode);
        // Each field decoded by `CaseBarcode` must match the values the case was created with.
        EXPECT_TRUE(CaseBarcode::DecodeValid(barcode)) << barcode.toStdString();
        EXPECT_EQ(CaseBarcode::CompanyCode(barcode), c.company);
        EXPECT_EQ(CaseBarcode::GradeCode(barcode), c.gradeCode);
        EXPECT_DOUBLE_EQ(CaseBarcode::NetWeight(barcode), c.net);
        EXPECT_EQ(CaseBarcode::CaseNumber(barcode), c.caseNumber);
        EXPECT_EQ(CaseBarcode::GrowingYear(barcode), c.year);
        EXPECT_EQ(CaseBarcode::LotPo(barcode), c.lot);
        if (c.grade == gradeId) {
            EXPECT_EQ(rows.value(QStringLiteral("userstringgrade")).toString(),
                      QStringLiteral("one|two"));
        }
    }
}

// The stem grade gets the STEM grade type; its stage is given flag N, so only the 803F stage
// passes the IncludeFlag = 'Y' filter.
TEST_P(RulesTest, StageLocationAndStemViewsCarryWhatTheScreensRead) {
    const int stemType = plant->GradeType(QStringLiteral("STEM"), QStringLiteral("STEM"));
    const int stem = plant->Grade(QStringLiteral("ST1"), company, 2010, QStringLiteral("RBH"),
                                  QStringLiteral("ST1"), stemType);
    const int run = plant->Run(QStringLiteral("PR"), 1, QDate(2004, 3, 5));
    plant->Stage(run, gradeId, profile, 3);
    plant->Stage(run, stem, profile, 1, QStringLiteral("N"));
    PrizedHeaderStage stages;
    stages.LoadWhere(QStringLiteral("IncludeFlag = 'Y' AND ProductionRunId = %1").arg(run));
    ASSERT_EQ(stages.RecordCount(), 1);
    // The stage view carries grade, company, crop year, profile weight, unit code and the run's
    // status alongside the stage's copies.
    EXPECT_EQ(stages.GradeCode(), QStringLiteral("803F"));
    EXPECT_EQ(stages.ShownGradeCode(), QStringLiteral("803F"));
    EXPECT_EQ(stages.CompanyCode(), QStringLiteral("RBH"));
    EXPECT_EQ(stages.CropYear(), 2010);
    EXPECT_EQ(stages.Copies(), 3);
    EXPECT_DOUBLE_EQ(stages.GrossWeight(), 92.41);
    EXPECT_EQ(stages.WeightUomCode(), QStringLiteral("KG"));
    EXPECT_EQ(stages.PrizingStatus(), QStringLiteral("PR"));
    // The copies change saves through the view, and the joined grade code is still there when read
    // back.
    stages.SetCopies(4);
    stages.Save();
    EXPECT_EQ(stages.Copies(), 4);
    EXPECT_EQ(stages.GradeCode(), QStringLiteral("803F"));  // read back through the view

    // The stem label query of a run, for all grades and for one.
    QSqlDatabase connection = Database::Connection();
    QSqlQuery stems(connection);
    // Only the stem grade falls in the STEM or BYPRODUCT categories, so exactly one row comes
    // back.
    ASSERT_TRUE(stems.exec(QStringLiteral("select *  from vprizinggrade where productionrunid = %1 "
                                          "AND Category in ('STEM', 'BYPRODUCT') ")
                               .arg(run)));
    ASSERT_TRUE(stems.next());
    EXPECT_EQ(stems.value(QStringLiteral("gradecode")).toString(), QStringLiteral("ST1"));
    EXPECT_FALSE(stems.next());
    ASSERT_TRUE(stems.exec(
        QStringLiteral(
            "select GradeCode, PrizedGradeCode, PrizedCompanyCode, ProductionDate, "
            "ProductionGradeCode, CropYear, grossweight, tareweight, netweight, "
            "PrizedUOM, ShiftNumber, CompanyCode  from vprizinggrade where "
            "productionrunid = %1 AND Category in ('STEM', 'BYPRODUCT')  AND GradeId = %2")
            .arg(run)
            .arg(stem)));
    ASSERT_TRUE(stems.next());
    // Columns are read by position in the select list: 9 is PrizedUOM and 10 is ShiftNumber.
    EXPECT_EQ(stems.value(9).toString(), QStringLiteral("KG"));
    EXPECT_EQ(stems.value(10).toInt(), 2);
    // Releases the query before the location checks run on the same connection.
    stems.finish();

    const int growing =
        db->Insert(QStringLiteral("location"), QStringLiteral("LocationId"),
                   QStringLiteral("LocationCode, LocationName, LocationTypeId, "
                                  "CompanyId, Address, City, ProvinceState"),
                   {QStringLiteral("L1"), QStringLiteral("North Farm"), 1, company,
                    QStringLiteral("1 Road"), QStringLiteral("Kent"), QStringLiteral("ON")});
    GrowingLocation location;
    // The lowercase code still finds the row stored as L1 on both engines.
    location.LoadWhere(QStringLiteral("LocationCode = 'l1' AND LocationTypeId = 1"));
    EXPECT_EQ(location.DisplayText(), QStringLiteral("L1 (North Farm)"));
    // `Clear` resets the id to 0 and leaves the display text empty.
    location.Clear();
    EXPECT_EQ(location.LocationId(), 0);
    EXPECT_EQ(location.DisplayText(), QString());
    Location place;
    place.LoadWhere(QStringLiteral("LocationId = %1").arg(growing));
    // The location joins to the fixture company, whose name the test expects to be "Company"; the
    // three place texts are its address, city and province.
    EXPECT_EQ(place.CompanyName(), QStringLiteral("Company"));
    EXPECT_EQ(QStringList({place.PlaceText1(), place.PlaceText2(), place.PlaceText3()}).join(u' '),
              QStringLiteral("1 Road Kent ON"));
}

// Runs every test above once per supported database engine.
INSTANTIATE_ON_BOTH_ENGINES(RulesTest);

}  // namespace
