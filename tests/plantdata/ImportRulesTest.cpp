/*
 * Tests the plant-data import against a database on each engine. SetUp loads the eight files of
 * BasePlant. Each test then writes further CSV files into a fresh numbered subfolder, imports or
 * checks them, and inspects the problems, the per-kind counts of inserted, updated and unchanged
 * rows, or SQL query results. Refused imports must leave DatabaseContent exactly as it was before,
 * and Check mode must count without writing. The support helpers write the files, list them by
 * kind and run the import in a transaction.
 */
#include "PlantDataTestSupport.h"

#include "EngineTest.h"
#include "PlantFixture.h"
#include "PlantImport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

namespace {

using PlantData::ImportRefused;
using PlantData::KindSummary;

// A small plant in every kind, as a text editor writes it.
PlantFiles BasePlant() {
    // The files cross-reference each other. Locations and grades name companies, and grades name
    // grade types, locations and case profiles. KG90 and LB199 name each other as equivalents,
    // with net = gross − tare (92.91 − 2.50 = 90.41). ALG-STM-26 carries the prized grade code
    // "STM|CUT" under the STEM type.
    return {
        {"production-settings.csv", Lines({"PlantName,LabelDataSource,LabelFolder,SeasonDate",
                                           "Test Plant,plant,/srv/tolvane/labels,2026-09-01"})},
        {"units.csv", Lines({"Code,Description,SortOrder", "KG,Kilograms,1", "LB,Pounds,2"})},
        {"location-types.csv",
         Lines({"Type,SortOrder,Growing", "Growing Location,1,Y", "Warehouse,2,N"})},
        {"companies.csv", Lines({"Code,Name,Corporate,Customer,Supplier,Deleted",
                                 "RBH,Rothbury Hall,N,Y,N,N", "ALG,Allgrove Growers,N,N,Y,N"})},
        {"locations.csv", Lines({"Code,Type,Name,Company", "ELG,Growing Location,Elgin,ALG",
                                 "WH1,Warehouse,Main Warehouse,"})},
        {"grade-types.csv",
         Lines({"Code,Description,Category", "LEAF,Leaf,CASE", "STEM,Stem,STEM"})},
        {"case-profiles.csv",
         Lines({"Code,Gross,Tare,Net,Unit,Equivalent", "KG90,92.91,2.50,90.41,KG,LB199",
                "LB199,204.83,5.51,199.32,LB,KG90", "KG24,25,1,24,KG,"})},
        {"grades.csv",
         Lines({"Company,Grade,Year,Description,Type,Location,PrizedCompany,PrizedGrade,"
                "LabelFormat,FirstCase,DefaultProfile,Profiles",
                "RBH,RBH-803-26,2026,Lemon leaf,LEAF,ELG,RBH,803,RbhCase.btw,12001,KG90,LB199",
                "ALG,ALG-STM-26,2026,Stems,STEM,,ALG,STM|CUT,,1,KG24,"})},
    };
}

// A fresh database holding the small plant.
class PlantImportTest : public EngineTest {
protected:
    // A skipped engine returns before the base plant is imported, so no db work runs for it.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ImportFiles(db->Admin(), Folder(), BasePlant());
    }

    // A folder of its own for each import.
    QString Folder() { return m_folder.filePath(QString::number(++m_imports)); }

    // Returns the per-kind summaries of an import from a new subfolder.
    QVector<KindSummary> Import(const PlantFiles& files) {
        return ImportFiles(db->Admin(), Folder(), files);
    }
    // Returns the problem texts of a refused import; a test treats an empty list as acceptance.
    QStringList Problems(const PlantFiles& files) {
        return ImportProblems(db->Admin(), Folder(), files);
    }
    // Text and Number read the first value of a query run on db.
    QString Text(const QString& sql) const { return db->Scalar(sql).toString(); }
    int Number(const QString& sql) const { return db->Scalar(sql).toInt(); }

    // The temporary folder lives as long as the fixture, and each import gets a numbered subfolder
    // inside it.
    QTemporaryDir m_folder;
    // Incremented by Folder, so every call yields a new subfolder; one test reuses the current
    // value to reach the folder it just wrote.
    int m_imports = 0;
};

// Every kind of bad input: the import names the file, line, column, value and rule, and
// the database keeps exactly what it held.
TEST_P(PlantImportTest, BadInputIsRefusedWithItsPlaceAndRuleAndNothingIsWritten) {
    struct Case {
        const char* name;
        PlantFiles files;
        const char* problem;  // part of the first problem's text
    };
    // Minimal headers shared by many cases; the profiles header leaves out Equivalent.
    const QByteArray companies = "Code,Name\n";
    const QByteArray profiles = "Code,Gross,Tare,Net,Unit\n";
    const QByteArray grades = "Company,Grade,Year,PrizedCompany,PrizedGrade,Type\n";
    const std::vector<Case> cases = {
        {"not text",
         {{"companies.csv", companies + QByteArray("NEW,Ne\0w\n", 9)}},
         "companies.csv line 2: holds a NUL byte"},
        {"a line of 100 MB",
         {{"companies.csv", companies + "NEW," + QByteArray(100 * 1024 * 1024, 'x') + "\n"}},
         "companies.csv line 2: has a value longer than 65536 bytes"},
        {"a quote never closed",
         {{"companies.csv", companies + "NEW,\"New\nOLD,Old\n"}},
         "companies.csv line 2: has a quote that is never closed"},
        {"more fields than the header",
         {{"companies.csv", companies + "NEW,New,more\n"}},
         "companies.csv line 2: has 3 fields where the header names 2 columns"},
        {"fewer fields than the header",
         {{"companies.csv", "Code,Name,Customer\nNEW,New,Y\nALT,Alt\n"}},
         "companies.csv line 3: has 2 fields where the header names 3 columns"},
        {"the same key twice",
         {{"companies.csv", companies + "NEW,New\nALT,Alt\nnew,Again\n"}},
         "companies.csv line 4: names the company \"new\" again (line 2 names it first)"},
        {"an empty file",
         {{"companies.csv", ""}},
         "companies.csv: is empty: its first line must name the columns (Code, Name"},
        {"Latin-1",
         {{"companies.csv", companies + "NEW,Caf\xe9 Leaf\n"}},
         "companies.csv line 2, column Name: is not UTF-8 text"},
        {"a column of another kind",
         {{"companies.csv", "Code,Colour\nNEW,red\n"}},
         "companies.csv line 1, value \"Colour\": is not a column of companies.csv"},
        {"a column twice",
         {{"companies.csv", "Code,Name,NAME\nNEW,a,b\n"}},
         "value \"NAME\": names the column Name a second time"},
        {"a required column missing",
         {{"case-profiles.csv", "Code,Gross,Tare,Unit\nX,2,1,KG\n"}},
         "case-profiles.csv line 1: the header lacks the column Net"},
        {"a flag not Y or N",
         {{"companies.csv", "Code,Deleted\nNEW,yes\n"}},
         "line 2, column Deleted, value \"yes\": must be Y or N"},
        {"a code ending in a blank",
         {{"companies.csv", companies + "\"NEW \",New\n"}},
         "column Code, value \"NEW \": must not begin or end with a blank"},
        {"a name too long",
         {{"companies.csv", companies + "NEW," + QByteArray(101, 'n') + "\n"}},
         "column Name, value \"nnnn"},
        {"a date that is none",
         {{"production-settings.csv",
           "PlantName,LabelDataSource,LabelFolder,SeasonDate\nP,plant,/srv/l,01.09.2026\n"}},
         "column SeasonDate, value \"01.09.2026\": must be a date written YYYY-MM-DD"},
        {"a label folder that is no whole path",
         {{"production-settings.csv", "PlantName,LabelDataSource,LabelFolder\nP,plant,labels\n"}},
         "column LabelFolder, value \"labels\": must be a folder's whole path"},
        {"a second row of production settings",
         {{"production-settings.csv",
           "PlantName,LabelDataSource,LabelFolder\nP,plant,/srv/l\nQ,plant,/srv/l\n"}},
         "line 3: names the production settings again (line 2 names it first)"},
        {"net not gross less tare",
         {{"case-profiles.csv", profiles + "KG50,52.00,2.00,49.00,KG\n"}},
         "column Net, value \"49.00\": must equal the gross weight less the tare: 52.00 - 2.00 = "
         "50.00"},
        {"three decimals",
         {{"case-profiles.csv", profiles + "KG50,52.005,2,50.005,KG\n"}},
         "column Gross, value \"52.005\": has more than two decimals"},
        {"a decimal comma among commas",
         {{"case-profiles.csv", profiles + "KG50,\"52,5\",2,\"50,5\",KG\n"}},
         "column Gross, value \"52,5\": must be a weight such as 92.41"},
        {"a negative tare",
         {{"case-profiles.csv", profiles + "KG50,50,-1,51,KG\n"}},
         "column Tare, value \"-1\": must not be negative"},
        {"a weight of 10000",
         {{"case-profiles.csv", profiles + "KG50,10000,0,10000,KG\n"}},
         "column Gross, value \"10000.00\": must be less than 10000"},
        {"a unit that does not exist",
         {{"case-profiles.csv", profiles + "T1,2,1,1,TON\n"}},
         "column Unit, value \"TON\": neither the database nor this import holds the unit "
         "\"TON\""},
        {"the weights of another profile",
         {{"case-profiles.csv", profiles + "KG90B,92.91,2.5,90.41,kg\n"}},
         "column Gross, value \"92.91\": 92.91 / 2.50 / 90.41 KG are the weights of the case "
         "profile \"KG90\" too"},
        {"an equivalent in the same unit",
         {{"case-profiles.csv", "Code,Gross,Tare,Net,Unit,Equivalent\nKG30,31,1,30,KG,KG90\n"}},
         "column Equivalent, value \"KG90\": weighs in the same unit, KG"},
        {"an equivalent nowhere",
         {{"case-profiles.csv", "Code,Gross,Tare,Net,Unit,Equivalent\nKG30,31,1,30,KG,LB66\n"}},
         "column Equivalent, value \"LB66\": neither the database nor this import holds the case "
         "profile \"LB66\""},
        {"a profile code with a blank",
         {{"case-profiles.csv", profiles + "KG 30,31,1,30,KG\n"}},
         "column Code, value \"KG 30\": may hold only letters"},
        {"a company nowhere",
         {{"grades.csv", grades + "XYZ,X-1,2026,XYZ,1,LEAF\n"}},
         "grades.csv line 2, column Company, value \"XYZ\": neither the database nor this import "
         "holds the company \"XYZ\""},
        {"a year outside the barcode's",
         {{"grades.csv", grades + "RBH,R-1,1999,RBH,1,LEAF\n"}},
         "column Year, value \"1999\": must be a whole number from 2000 to 2099"},
        {"first case 0",
         {{"grades.csv", "Company,Grade,Year,FirstCase\nRBH,R-1,2026,0\n"}},
         "column FirstCase, value \"0\": must be a whole number from 1 to 999999"},
        {"first case 1000000",
         {{"grades.csv", "Company,Grade,Year,FirstCase\nRBH,R-1,2026,1000000\n"}},
         "column FirstCase, value \"1000000\": must be a whole number from 1 to 999999"},
        {"a prized grade code with a TAB",
         {{"grades.csv", grades + "RBH,R-1,2026,RBH,\"8\t3\",LEAF\n"}},
         "column PrizedGrade, value \"8\\t3\": holds a control character"},
        {"a prized grade code with a letter outside ASCII",
         {{"grades.csv", grades + "RBH,R-1,2026,RBH,8Ä3,LEAF\n"}},
         "column PrizedGrade, value \"8Ä3\": The Prized Grade Code \"8Ä3\""},
        {"a prized company code with a |",
         {{"grades.csv", grades + "RBH,R-1,2026,R|H,803,\n"}},
         "column PrizedCompany, value \"R|H\": The Prized Company Code \"R|H\""},
        {"a prized company code of 14 characters",
         {{"grades.csv", grades + "RBH,R-1,2026,ABCDEFGHIJKLMN,803,LEAF\n"}},
         "column PrizedCompany, value \"ABCDEFGHIJKLMN\": is longer than 13 characters"},
        {"a grade changed to a case type with codes no barcode carries",
         {{"grades.csv", "Company,Grade,Year,Type\nALG,ALG-STM-26,2026,LEAF\n"}},
         "column PrizedGrade, value \"STM|CUT\": The Prized Grade Code \"STM|CUT\""},
        {"case profiles without a default",
         {{"grades.csv", "Company,Grade,Year,Profiles\nRBH,R-1,2026,KG90 LB199\n"}},
         "column DefaultProfile, value \"\": is empty, but a grade with case profiles has one "
         "default profile"},
        {"a location of another type",
         {{"grades.csv", "Company,Grade,Year,Location,LocationType\nRBH,R-1,2026,ELG,Warehouse\n"}},
         "column Location, value \"ELG\": neither the database nor this import holds the location "
         "\"ELG\", \"Warehouse\""},
        {"a format path too long for the print screen",
         {{"grades.csv",
           "Company,Grade,Year,LabelFormat\nRBH,R-1,2026," + QByteArray(110, 'f') + ".btw\n"}},
         "column LabelFormat, value \"ffff"},
        {"a second type of growing locations",
         {{"location-types.csv", "Type,Growing\nFarm,Y\n"}},
         "column Growing, value \"Y\": the type of growing locations is \"Growing Location\" "
         "already"},
        {"the growing type made an ordinary one",
         {{"location-types.csv", "Type,Growing\nGrowing Location,N\n"}},
         "column Growing, value \"N\": this is the type of growing locations"},
        {"a good file with a bad one",
         {{"companies.csv", companies + "NEW,New\n"},
          {"grades.csv", grades + "NEW,N-1,2026,NEW,1,GONE\n"}},
         "grades.csv line 2, column Type, value \"GONE\": neither the database nor this import "
         "holds the grade type \"GONE\""},
    };
    // Each case snapshots the database, checks that the first problem contains the expected text,
    // and checks that the content is unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = DatabaseContent(db->Admin());
        const QStringList problems = Problems(c.files);
        ASSERT_FALSE(problems.isEmpty());
        EXPECT_TRUE(problems.first().contains(QString::fromUtf8(c.problem)))
            << problems.join(u'\n').toStdString();
        EXPECT_EQ(DatabaseContent(db->Admin()), before);
    }
}

TEST_P(PlantImportTest, EveryProblemIsCountedAndTheFirstHundredListed) {
    QStringList lines = {"Code,Deleted"};
    for (int i = 0; i < 150; ++i) {
        lines << QStringLiteral("C%1,maybe").arg(i);
    }
    // The files are written first and the import is called directly so the ImportRefused exception
    // itself can be inspected; KindFiles reads the same subfolder Folder just returned.
    WriteFiles(Folder(), {{"companies.csv", Lines(lines)}});
    try {
        ImportInTransaction(db->Admin(), KindFiles(m_folder.filePath(QString::number(m_imports))));
        FAIL() << "not refused";
    } catch (const ImportRefused& refused) {
        EXPECT_EQ(refused.total(), 150);
        ASSERT_EQ(refused.problems().size(), ImportRefused::kListedProblems);
        EXPECT_EQ(refused.problems().last().line, 101);
        EXPECT_TRUE(
            refused.message().startsWith(QStringLiteral("Nothing was imported: 150 problems.")));
        EXPECT_TRUE(refused.message().endsWith(
            QStringLiteral("... and 50 more (the first 100 are listed).")));
    }
    // Still only RBH and ALG from the base plant: none of the 150 rows was inserted.
    EXPECT_EQ(Number("SELECT COUNT(*) FROM company"), 2);
}

// The label format path is the settings' LabelFolder joined with the grade's file name. Growing
// Location, the growing type, has id 1. KG90 is the grade's default (Y) and LB199 is not (N).
TEST_P(PlantImportTest, ReferencesNameRecordsOfTheDatabaseAndOfTheImportByTheirKeys) {
    EXPECT_EQ(Text("SELECT c.CompanyCode FROM grade g JOIN company c ON c.CompanyId = g.CompanyId "
                   "WHERE g.GradeCode = 'RBH-803-26'"),
              QStringLiteral("RBH"));
    EXPECT_EQ(Text("SELECT l.LocationCode FROM grade g JOIN location l ON l.LocationId = "
                   "g.LocationId WHERE g.GradeCode = 'RBH-803-26'"),
              QStringLiteral("ELG"));
    EXPECT_EQ(Text("SELECT LabelFormatFile FROM grade WHERE GradeCode = 'RBH-803-26'"),
              QStringLiteral("/srv/tolvane/labels/RbhCase.btw"));
    EXPECT_EQ(
        Number("SELECT LocationTypeId FROM locationtype WHERE Description = 'Growing Location'"),
        1);
    EXPECT_EQ(db->Strings("SELECT p.ProfileCode || ':' || gc.DefaultFlag FROM gradecase gc JOIN "
                          "containerprofile p ON p.ContainerProfileId = gc.ContainerProfileId JOIN "
                          "grade g ON g.GradeId = gc.GradeId WHERE g.GradeCode = 'RBH-803-26' "
                          "ORDER BY p.ProfileCode"),
              QStringList({"KG90:Y", "LB199:N"}));
    EXPECT_EQ(Number("SELECT COUNT(*) FROM uomconversion"), 2);

    // A grade of a company and profile that only this import's other files hold.
    const QVector<KindSummary> summaries = Import(
        {{"grades.csv", Lines({"Company,Grade,Year,DefaultProfile", "jti,JTI-C2L-26,2026,kg40"})},
         {"companies.csv", Lines({"Code,Name", "JTI,Jarrow Trading"})},
         {"case-profiles.csv", Lines({"Code,Gross,Tare,Net,Unit", "KG40,41,1,40,KG"})}});
    EXPECT_EQ(summaries.size(), 3);
    EXPECT_EQ(Text("SELECT c.CompanyCode || ' ' || p.ProfileCode FROM grade g JOIN company c ON "
                   "c.CompanyId = g.CompanyId JOIN gradecase gc ON gc.GradeId = g.GradeId JOIN "
                   "containerprofile p ON p.ContainerProfileId = gc.ContainerProfileId WHERE "
                   "g.GradeCode = 'JTI-C2L-26'"),
              QStringLiteral("JTI KG40"));
}

// Importing the base plant again yields eight summaries, each with no inserts or updates and at
// least one unchanged row.
TEST_P(PlantImportTest, TheSameFilesAgainChangeNothing) {
    const QString before = DatabaseContent(db->Admin());
    const QVector<KindSummary> summaries = Import(BasePlant());
    ASSERT_EQ(summaries.size(), 8);
    for (const KindSummary& summary : summaries) {
        SCOPED_TRACE(summary.kind.toStdString());
        EXPECT_EQ(summary.inserted, 0);
        EXPECT_EQ(summary.updated, 0);
        EXPECT_GT(summary.unchanged, 0);
    }
    EXPECT_EQ(DatabaseContent(db->Admin()), before);
}

// "rbh" matches RBH and updates its name and code text. ALG is unchanged and JTI is inserted.
// RBH's CustomerFlag stays Y because the file has no Customer column. The new JTI shows N for both
// flags it was not given.
TEST_P(PlantImportTest, AKeyIsUpdatedANewOneInsertedAndAColumnLeftOutKeptAsItIs) {
    const QVector<KindSummary> summaries =
        Import({{"companies.csv", Lines({"Code,Name", "rbh,Rothbury Hall Tobacco",
                                         "ALG,Allgrove Growers", "JTI,Jarrow"})}});
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries[0].inserted, 1);
    EXPECT_EQ(summaries[0].updated, 1);
    EXPECT_EQ(summaries[0].unchanged, 1);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM company"), 3);
    EXPECT_EQ(Text("SELECT CompanyCode || ' ' || CompanyName || ' ' || CustomerFlag FROM company "
                   "WHERE CompanyCode = 'RBH'"),
              QStringLiteral("rbh Rothbury Hall Tobacco Y"));
    EXPECT_EQ(Text("SELECT CustomerFlag || DeletedFlag FROM company WHERE CompanyCode = 'JTI'"),
              QStringLiteral("NN"));
}

// KG24 is added while KG90 and LB199 stay, and the default moves from KG90 to LB199. FirstCaseNo
// keeps 12001 because the file leaves that column out.
TEST_P(PlantImportTest, ProfilesAreAddedToAGradeAndItsDefaultMovesButNoneIsRemoved) {
    const QVector<KindSummary> summaries =
        Import({{"grades.csv", Lines({"Company,Grade,Year,DefaultProfile,Profiles",
                                      "RBH,RBH-803-26,2026,LB199,KG24"})}});
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries[0].updated, 1);
    EXPECT_EQ(db->Strings("SELECT p.ProfileCode || ':' || gc.DefaultFlag FROM gradecase gc JOIN "
                          "containerprofile p ON p.ContainerProfileId = gc.ContainerProfileId JOIN "
                          "grade g ON g.GradeId = gc.GradeId WHERE g.GradeCode = 'RBH-803-26' "
                          "ORDER BY p.ProfileCode"),
              QStringList({"KG24:N", "KG90:N", "LB199:Y"}));
    EXPECT_EQ(Text("SELECT FirstCaseNo FROM grade WHERE GradeCode = 'RBH-803-26'"),
              QStringLiteral("12001"));
}

// RBH renamed counts as one update, NEW as one insert. ALG is not in the file, so unchanged is 0,
// and Check mode leaves the content as it was.
TEST_P(PlantImportTest, ACheckCountsAsTheImportWouldAndWritesNothing) {
    const QString before = DatabaseContent(db->Admin());
    const QString folder = Folder();
    WriteFiles(folder, {{"companies.csv", Lines({"Code,Name", "RBH,Renamed", "NEW,New"})}});
    const QVector<KindSummary> summaries =
        ImportInTransaction(db->Admin(), KindFiles(folder), PlantData::ImportMode::Check);
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries[0].inserted, 1);
    EXPECT_EQ(summaries[0].updated, 1);
    EXPECT_EQ(summaries[0].unchanged, 0);
    EXPECT_EQ(DatabaseContent(db->Admin()), before);
}

// A file with only a header still yields one summary, with all counts zero and no change to the
// database.
TEST_P(PlantImportTest, AHeaderAloneIsNothingToDo) {
    const QString before = DatabaseContent(db->Admin());
    const QVector<KindSummary> summaries = Import({{"grades.csv", Lines({"Company,Grade,Year"})}});
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries[0].inserted + summaries[0].updated + summaries[0].unchanged, 0);
    EXPECT_EQ(DatabaseContent(db->Admin()), before);
}

// A profile made on the Case Profile screen has no code: an export names it by its number,
// and a row with its weights and unit gives it a code instead of making a twin.
TEST_P(PlantImportTest, AProfileWithoutACodeIsNamedByItsNumberAndTakesTheCodeOfItsWeights) {
    // The exported line shows the code-less profile as "#" plus its id, with empty Equivalent and
    // a last column N. The later row with the same 52/2/50 KG weights updates that record (updated
    // 1, inserted 0) and sets its code to KG50.
    PlantFixture plant{*db};
    const int kg = Number("SELECT UomId FROM unitofmeasure WHERE UomCode = 'KG'");
    const int made = plant.Profile(52.0, 2.0, 50.0, kg);
    const PlantFiles exported = ExportAll(db->Admin(), Folder());
    EXPECT_TRUE(
        exported.value("case-profiles.csv")
            .contains(QStringLiteral("\r\n#%1,52.00,2.00,50.00,KG,,N\r\n").arg(made).toUtf8()));

    const QVector<KindSummary> summaries =
        Import({{"case-profiles.csv", Lines({"Code,Gross,Tare,Net,Unit", "KG50,52,2,50,KG"})}});
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries[0].updated, 1);
    EXPECT_EQ(summaries[0].inserted, 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT ProfileCode FROM containerprofile WHERE "
                                  "ContainerProfileId = %1")
                       .arg(made)),
              QStringLiteral("KG50"));
}

// With locations and types cleared, Farm is the third row but the one marked growing, and it gets
// id 1.
TEST_P(PlantImportTest, TheGrowingTypeIsTheFirstTypeWhereverItsRowStands) {
    db->Exec(QStringLiteral("DELETE FROM location"));
    db->Exec(QStringLiteral("DELETE FROM locationtype"));
    Import({{"location-types.csv", Lines({"Type,Growing", "Plant,N", "Warehouse,N", "Farm,Y"})}});
    EXPECT_EQ(Text("SELECT Description FROM locationtype WHERE LocationTypeId = 1"),
              QStringLiteral("Farm"));
    EXPECT_EQ(Number("SELECT COUNT(*) FROM locationtype"), 3);
}

// The import gives new records their keys itself; a station's next record must still get a
// free one (PostgreSQL's identities are moved past the import's keys).
TEST_P(PlantImportTest, RecordsMadeAfterAnImportGetKeysOfTheirOwn) {
    // Records made through the fixture after the base import must get ids beyond those the import
    // assigned. The new grade's id exceeds the previous maximum, and the new location type's id
    // exceeds 1, the growing type's id. The company count of 3 is RBH, ALG and NEW.
    PlantFixture plant{*db};
    const int grades = Number("SELECT MAX(GradeId) FROM grade");
    const int company = plant.Company(QStringLiteral("NEW"));
    const int uom = plant.Uom(QStringLiteral("TON"));
    const int profile = plant.Profile(1000.0, 10.0, 990.0, uom);
    const int grade = plant.Grade(QStringLiteral("NEW-1-26"), company, 2026, QStringLiteral("NEW"),
                                  QStringLiteral("1"));
    EXPECT_GT(grade, grades);
    EXPECT_GT(plant.Assign(grade, profile, QStringLiteral("Y")), 0);
    EXPECT_GT(db->Insert(QStringLiteral("locationtype"), QStringLiteral("LocationTypeId"),
                         QStringLiteral("Description"), {QStringLiteral("Shed")}),
              1);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM company"), 3);
}

// Each TEST_P above runs once per engine instantiated here; SetUp's IsSkipped check lets a skipped
// engine's run stop before its import.
INSTANTIATE_ON_BOTH_ENGINES(PlantImportTest);

}  // namespace
