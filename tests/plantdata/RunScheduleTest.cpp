// The run schedule by import (runs.csv, run-grades.csv) on both engines: a week's plan as a
// spreadsheet saves it, the release rule of Run Planning, a run that is done, the check,
// and an office user's open copy of a run the import changed.
#include "PlantDataTestSupport.h"

#include "Database.h"
#include "EngineTest.h"
#include "PlantImport.h"
#include "RunPlan.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using PlantData::KindSummary;

// Grades of JTI: C2L with a label format and a default profile, X3F with neither, and a
// stem grade with a profile but no format (stems print on the stem list).
PlantFiles SmallPlant() {
    // Written as a text editor saves them, with commas and LF. WeekPlan below uses the spreadsheet
    // form.
    return {
        {"production-settings.csv",
         Lines({"PlantName,LabelDataSource,LabelFolder", "Test Plant,plant,/srv/tolvane/labels"})},
        {"units.csv", Lines({"Code", "KG"})},
        {"companies.csv", Lines({"Code,Name,Customer", "JTI,Jarrow Trading,Y"})},
        {"grade-types.csv", Lines({"Code,Category", "LEAF,CASE", "STEM,STEM"})},
        {"case-profiles.csv",
         Lines({"Code,Gross,Tare,Net,Unit", "KG200,210,10,200,KG", "KG24,25,1,24,KG"})},
        {"grades.csv",
         Lines({"Company,Grade,Year,Type,PrizedCompany,PrizedGrade,LabelFormat,DefaultProfile",
                "JTI,JTI-C2L-26,2026,LEAF,JTI,C2L,StandardCase.btw,KG200",
                "JTI,JTI-X3F-26,2026,LEAF,JTI,X3F,,", "JTI,JTI-STM-26,2026,STEM,JTI,STM,,KG24"})},
    };
}

class RunSchedule : public EngineTest {
protected:
    // The base setup runs first. A skipped instance returns before touching db, and any other
    // starts with the small plant imported.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        ImportFiles(db->Admin(), Folder(), SmallPlant());
    }
    // Each call gives a new numbered subfolder: 1 for the plant in SetUp, 2 for the first import
    // of a test, and so on.
    QString Folder() { return m_folder.filePath(QString::number(++m_imports)); }
    QVector<KindSummary> Import(const PlantFiles& files) {
        return ImportFiles(db->Admin(), Folder(), files);
    }
    QStringList Problems(const PlantFiles& files) {
        return ImportProblems(db->Admin(), Folder(), files);
    }
    // Finds the run by date and sequence only, not by shift.
    QString Status(const QString& date, int sequence) const {
        return db
            ->Scalar(
                "SELECT PrizingStatus FROM productionrun WHERE RunDate = ? AND RunSequence = ?",
                {date, sequence})
            .toString();
    }

    // A week's plan as a spreadsheet saves it: a byte order mark, CRLF, quotes where needed.
    // The third run's status is given: its grade X3F lacks what printing needs.
    static PlantFiles WeekPlan(const char* thirdStatus = "UN") {
        // The first run's customer is in lower case and its RunGrade "C2L, light" is quoted
        // because of its comma. The third run has no PackGrade. In run-grades, the first run lists
        // its grades out of position order, X3F is excluded from the second run, and the third
        // run's codes are in lower case.
        return {
            {"runs.csv", SpreadsheetLines({"Date,Shift,Sequence,Customer,RunGrade,PackGrade,Status",
                                           "2026-12-21,1,1,jti,\"C2L, light\",JTI-C2L-26,UN",
                                           "2026-12-22,1,1,JTI,C2L,JTI-C2L-26,RL",
                                           QStringLiteral("2026-12-23,2,1,JTI,X3F,,%1")
                                               .arg(QString::fromLatin1(thirdStatus))})},
            {"run-grades.csv",
             SpreadsheetLines({"Date,Shift,Sequence,Company,Grade,Year,Position,Copies,"
                               "Included,ShownGrade",
                               "2026-12-21,1,1,JTI,JTI-STM-26,2026,2,1,Y,",
                               "2026-12-21,1,1,JTI,JTI-C2L-26,2026,1,2,Y,\"C2L \"\"LIGHT\"\"\"",
                               "2026-12-22,1,1,JTI,JTI-C2L-26,2026,1,1,Y,",
                               "2026-12-22,1,1,JTI,JTI-X3F-26,2026,2,1,N,",
                               "2026-12-23,2,1,jti,jti-x3f-26,2026,1,1,Y,"})}};
    }

    QTemporaryDir m_folder;
    // Counts the calls to Folder, so no two imports share a folder.
    int m_imports = 0;
};

TEST_P(RunSchedule, AWeeksPlanSavedByASpreadsheetIsImported) {
    // Runs come before run-grades: 3 runs and 5 run-grade rows.
    const QVector<KindSummary> summaries = Import(WeekPlan());
    ASSERT_EQ(summaries.size(), 2);
    EXPECT_EQ(summaries[0].kind, "runs");
    EXPECT_EQ(summaries[0].inserted, 3);
    EXPECT_EQ(summaries[1].inserted, 5);

    EXPECT_EQ(Status("2026-12-21", 1), "UN");
    EXPECT_EQ(Status("2026-12-22", 1), "RL");  // X3F is left out
    EXPECT_EQ(Status("2026-12-23", 1), "MI");  // X3F has no format and no profile
    // In StageSequence order, C2L comes first with its ShownGrade unquoted. STM has no ShownGrade
    // and shows its own code. Each stage carries its grade's default profile.
    EXPECT_EQ(db->Strings("SELECT g.GradeCode || ' ' || s.Copies || ' ' || s.ShownGradeCode || "
                          "' ' || p.ProfileCode FROM vprizedheaderstage s JOIN grade g ON "
                          "g.GradeId = s.GradeId JOIN containerprofile p ON p.ContainerProfileId "
                          "= s.ContainerProfileId JOIN productionrun r ON r.ProductionRunId = "
                          "s.ProductionRunId WHERE r.RunDate = '2026-12-21' ORDER BY "
                          "s.StageSequence"),
              QStringList({"JTI-C2L-26 2 C2L \"LIGHT\" KG200", "JTI-STM-26 1 JTI-STM-26 KG24"}));
    // RunGradeCode keeps its comma, the customer is stored in upper case, and ChangedBy records
    // the import.
    EXPECT_EQ(db->Scalar("SELECT RunGradeCode || '/' || CustomerCode || '/' || ChangedBy FROM "
                         "productionrun WHERE RunDate = '2026-12-21'")
                  .toString(),
              "C2L, light/JTI/tolvane-admin import");

    // The same files again change nothing; the plan as Run Planning reads it.
    for (const KindSummary& summary : Import(WeekPlan())) {
        // A second import of the same files must report every row as unchanged.
        EXPECT_EQ(summary.inserted + summary.updated, 0) << summary.kind.toStdString();
    }
    const int runId =
        db->Scalar("SELECT ProductionRunId FROM productionrun WHERE RunDate = '2026-12-21'")
            .toInt();
    // Reads the imported run the way Run Planning does, with C2L first at position 1.
    const RunPlan plan = RunPlanning::Load(runId);
    ASSERT_EQ(plan.grades.size(), 2);
    EXPECT_EQ(plan.grades[0].gradeCode, "JTI-C2L-26");
}

TEST_P(RunSchedule, RefusalsNameTheRowAndWriteNothing) {
    Import(WeekPlan());
    // Every refused case is compared against this snapshot, so each one must leave all tables
    // exactly as they were.
    const QString before = DatabaseContent(db->Admin());
    struct Case {
        const char* label;
        PlantFiles files;
        const char* problem;
    };
    // An empty problem only requires that some problem is reported. A non-empty one must end the
    // first problem's text.
    const std::vector<Case> cases = {
        {"a release without what printing needs", WeekPlan("PR"), ""},
        {"a run the files do not name",
         {{"run-grades.csv", Lines({"Date,Shift,Sequence,Company,Grade,Year",
                                    "2026-12-24,1,1,JTI,JTI-C2L-26,2026"})}},
         "run-grades.csv line 2, column Date, value \"2026-12-24\": neither the database nor this "
         "import holds the run \"2026-12-24\", \"1\", \"1\" (runs.csv names runs)"},
        {"a grade of no record",
         {{"run-grades.csv", Lines({"Date,Shift,Sequence,Company,Grade,Year",
                                    "2026-12-21,1,1,JTI,JTI-Z9Z-26,2026"})}},
         "run-grades.csv line 2, column Grade, value \"JTI-Z9Z-26\": neither the database nor this "
         "import holds the grade \"JTI\", \"JTI-Z9Z-26\", \"2026\""},
        {"a status that is no code",
         {{"runs.csv", Lines({"Date,Shift,Sequence,Status", "2026-12-21,1,1,Released"})}},
         ""},
        {"a shift out of range",
         {{"runs.csv", Lines({"Date,Shift,Sequence", "2026-12-21,0,1"})}},
         "runs.csv line 2, column Shift, value \"0\": must be a whole number from 1 to 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList problems = Problems(c.files);
        ASSERT_FALSE(problems.isEmpty());
        if (*c.problem) {
            EXPECT_TRUE(problems.first().endsWith(QString::fromLatin1(c.problem)))
                << problems.first().toStdString();
        }
        EXPECT_EQ(DatabaseContent(db->Admin()), before);
    }
    // The release rule names the run's row and the grade.
    const QStringList problems = Problems(WeekPlan("PR"));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().endsWith(
        "runs.csv line 4, column Date, value \"2026-12-23\": the run is PR, but its grades lack "
        "what printing needs: JTI-X3F-26 (No Label Format, No Case Profile) (set them up, or "
        "import the run as UN)"))
        << problems.first().toStdString();
}

// Check mode gives the same counts as a real import but must leave the database untouched.
TEST_P(RunSchedule, ACheckCountsAndWritesNothing) {
    const QString before = DatabaseContent(db->Admin());
    QTemporaryDir folder;
    WriteFiles(folder.path(), WeekPlan());
    const QVector<KindSummary> summaries =
        ImportInTransaction(db->Admin(), KindFiles(folder.path()), PlantData::ImportMode::Check);
    ASSERT_EQ(summaries.size(), 2);
    EXPECT_EQ(summaries[0].inserted, 3);
    EXPECT_EQ(summaries[1].inserted, 5);
    EXPECT_EQ(DatabaseContent(db->Admin()), before);
}

// A run that is done takes a change only with its reopening; the import moves the change
// counter on, so the office user who had the run open is told who changed it.
TEST_P(RunSchedule, ADoneRunIsReopenedFirstAndAnOpenCopyIsToldOfTheImport) {
    // The run starts out done (CL) with RunGrade A.
    Import({{"runs.csv", Lines({"Date,Shift,Sequence,RunGrade,Status", "2026-12-21,1,1,A,CL"})}});
    // Changing RunGrade while the status stays CL is refused at the Status cell.
    EXPECT_TRUE(Problems({{"runs.csv",
                           Lines({"Date,Shift,Sequence,RunGrade,Status", "2026-12-21,1,1,B,CL"})}})
                    .value(0)
                    .endsWith("runs.csv line 2, column Status, value \"CL\": is CL: the run is "
                              "done, and a row that changes it must reopen it (Status RL)"));
    // A run-grade row for a done run is refused even though runs.csv does not name the run.
    EXPECT_TRUE(Problems({{"run-grades.csv", Lines({"Date,Shift,Sequence,Company,Grade,Year",
                                                    "2026-12-21,1,1,JTI,JTI-C2L-26,2026"})}})
                    .value(0)
                    .endsWith("run-grades.csv line 2, column Date, value \"2026-12-21\": belongs "
                              "to a run that is done (CL): reopen the run first (its Status in "
                              "runs.csv)"));

    const int runId =
        db->Scalar("SELECT ProductionRunId FROM productionrun WHERE RunDate = '2026-12-21'")
            .toInt();
    // The office copy is loaded before the import changes the run.
    RunPlan open = RunPlanning::Load(runId);
    // Going back to RL together with the change is accepted.
    Import({{"runs.csv", Lines({"Date,Shift,Sequence,RunGrade,Status", "2026-12-21,1,1,B,RL"})}});
    EXPECT_EQ(Status("2026-12-21", 1), "RL");
    // The local edit is refused on Reopen because the import moved the run's change counter, and
    // the refusal names the importer.
    open.runGradeCode = QStringLiteral("MINE");
    EXPECT_TRUE(RunPlanning::Reopen(open, QStringLiteral("anna"))
                    .refusal.startsWith("This Run Was Changed By tolvane-admin import On "));
}

// Runs every test above once per engine.
INSTANTIATE_ON_BOTH_ENGINES(RunSchedule);

}  // namespace
