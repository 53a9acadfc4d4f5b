// The record library's side of the case profile screens, on both engines: profile weights
// held as hundredths (what the label, its barcode and the scan check read), re-profiling a
// grade's cases in inventory in one transaction, and the one default of a grade.
#include "CaseBarcode.h"
#include "ContainerProfile.h"
#include "EngineTest.h"
#include "GradeCase.h"
#include "GradeCaseListEntry.h"
#include "PlantFixture.h"
#include "PrizedCase.h"
#include "RecordError.h"
#include "Schema.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Fixture run once on each engine. SetUp gives every test a kilogram unit, one company and one
// grade made through PlantFixture, and the helpers below read and write the records of that grade.
class CaseProfileRecords : public EngineTest {
protected:
    // Returns before making any plant data when the base setup has marked the test skipped, so no
    // rows are written to a database that was not prepared.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        PlantFixture plant{*db};
        // The ids are kept in members so that SavedProfile can give a profile its weight unit and
        // the tests can assign profiles to this grade.
        m_kg = plant.Uom("KG");
        m_company = plant.Company("RBH");
        m_grade = plant.Grade("RBH-803-10", m_company, 2010, "RBH", "803");
    }

    // A new profile with its weights given as the editor gives them (text), saved.
    int SavedProfile(const QString& gross, const QString& tare, const QString& net) const {
        // Weights go in through SetValue as text, so they go through the same parsing and
        // two-decimal check as the editor's input. Save is called without Validate, so text with
        // more than two decimals throws RecordError here, as the refusal test shows.
        ContainerProfile profile;
        profile.AddNew();
        profile.SetValue("GrossWeight", gross);
        profile.SetValue("TareWeight", tare);
        profile.SetValue("NetWeight", net);
        profile.SetWeightUomId(m_kg);
        profile.Save();
        return profile.ContainerProfileId();
    }
    // Reads the column straight from the table, not through the record class, so a test sees the
    // value the database holds. The column name is pasted into the SQL, so only literal column
    // names are passed.
    double Stored(const char* column, int profileId) const {
        return db
            ->Scalar(QStringLiteral("SELECT %1 FROM containerprofile WHERE ContainerProfileId = ?")
                         .arg(QLatin1String(column)),
                     {profileId})
            .toDouble();
    }
    // Ordered by container number, so element n-1 is the label of case n when a grade's cases are
    // numbered from 1 without gaps.
    QStringList Barcodes(int gradeId) const {
        return db->Strings(
            "SELECT CaseBarcode FROM vprizedcaselabel WHERE GradeId = ? ORDER BY ContainerNumber",
            {gradeId});
    }
    // The scan check's look-up: the grade's profiles with the barcode's net weight.
    int ProfilesWithNet(int gradeId, const QString& barcode) const {
        // The criterion uses the number the barcode decodes to, as QString::number writes it. The
        // count is 1 only when the stored net weight compares equal to that number, e.g. 90.13 for
        // a barcode ending 009013.
        GradeCaseListEntry entries;
        entries.LoadWhere(QStringLiteral("GradeId = %1 AND NetWeight = %2")
                              .arg(gradeId)
                              .arg(QString::number(CaseBarcode::NetWeight(barcode))));
        return entries.RecordCount();
    }
    // Flags of a grade's assignments in GradeCaseId order, so a test compares the whole list;
    // {"N", "Y"} means the second id is the default.
    QStringList Flags(int gradeId) const {
        return db->Strings(
            "SELECT DefaultFlag FROM gradecase WHERE GradeId = ? ORDER BY GradeCaseId", {gradeId});
    }

    // Stay 0 when SetUp returned early for a skipped test.
    int m_kg = 0;
    int m_company = 0;
    int m_grade = 0;
};

// --- Weights are hundredths ---------------------------------------------------------------

TEST_P(CaseProfileRecords, AWeightWithMoreThanTwoDecimalsIsRefused) {
    // problems is the validation message, its lines joined by the separator passed to Validate.
    struct Case {
        const char* gross;
        const char* tare;
        const char* net;
        const char* problems;  // empty: valid
    };
    // 12.345 and 11.845 have three decimals, 0.005 has three, and 0.5 passes. Trailing zeros do
    // not count as decimals, so 92.6300 passes, and the spaces around " 10 " are accepted too.
    const Case cases[] = {
        {"12.345", "0.5", "11.845",
         "Gross Weight Cannot Have More Than Two Decimals\nNet Weight Cannot Have More Than Two "
         "Decimals"},
        {"90.125", "0.005", "90.12",
         "Gross Weight Cannot Have More Than Two Decimals\nTare Weight Cannot Have More Than Two "
         "Decimals"},
        {"92.63", "2.5", "90.13", ""},
        {"92.6300", "2.50000", "90.130", ""},  // trailing zeros are still hundredths
        {" 10 ", "0", "10", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gross);
        ContainerProfile profile;
        profile.AddNew();
        profile.SetValue("GrossWeight", c.gross);
        profile.SetValue("TareWeight", c.tare);
        profile.SetValue("NetWeight", c.net);
        profile.SetWeightUomId(m_kg);
        const bool valid = QLatin1String(c.problems).isEmpty();
        // Validate's argument is the separator between messages, which is why the expected texts
        // use a newline.
        EXPECT_EQ(profile.Validate("\n"), valid);
        EXPECT_EQ(profile.ValidationMessage(), QLatin1String(c.problems));
        if (valid)
            continue;
        // Saving without validating is refused as well, and stores nothing.
        const int before = db->Scalar("SELECT COUNT(*) FROM containerprofile").toInt();
        // The unchanged count shows that Save refuses before any row is inserted.
        EXPECT_THROW(profile.Save(), RecordError);
        EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM containerprofile").toInt(), before);
    }
}

TEST_P(CaseProfileRecords, ACalculatedWeightIsStoredAsTheHundredthItDenotes) {
    const double gross = 204.83;
    const double tare = 5.51;
    const double net = gross - tare;
    // In doubles, 204.83 - 5.51 is not exactly 199.32. This assert makes sure the rounding path is
    // really exercised and the test does not pass trivially.
    ASSERT_NE(net, 199.32);  // the calculation left its last bits
    ContainerProfile profile;
    profile.AddNew();
    profile.SetGrossWeight(gross);
    profile.SetTareWeight(tare);
    profile.SetNetWeight(net);
    profile.SetWeightUomId(m_kg);
    EXPECT_TRUE(profile.Validate("\n")) << profile.ValidationMessage().toStdString();
    profile.Save();
    // The record's own value after Save and the stored columns equal the literals, so the record
    // keeps the nearest hundredth and not the raw difference.
    EXPECT_EQ(profile.NetWeight(), 199.32);
    EXPECT_EQ(Stored("NetWeight", profile.ContainerProfileId()), 199.32);
    EXPECT_EQ(Stored("GrossWeight", profile.ContainerProfileId()), 204.83);
    // A SQL comparison with a decimal literal finds the row, which criteria built from text
    // numbers rely on.
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM containerprofile WHERE NetWeight = 199.32").toInt(),
              1);
}

// A case printed with a profile scans back to that profile on both engines: the label's
// barcode carries the same hundredths as the stored net weight, and the scan check's
// "NetWeight = <barcode's net>" finds the profile.
TEST_P(CaseProfileRecords, TheBarcodeAndTheScanCheckReadTheStoredHundredths) {
    PlantFixture plant{*db};
    // A grade whose prized code has four characters. Its labels carry the '|'-separated barcode
    // checked below, while the first grade's carry the fixed-width one.
    const int longCode = plant.Grade("RBH-8031-10", m_company, 2010, "RBH", "8031");
    struct Case {
        const char* gross;
        const char* tare;
        const char* net;
        const char* hundredths;
    };
    // hundredths is the net weight times 100, padded with zeros to six digits: 90.13 gives 009013,
    // 0.28 gives 000028, and 9999.97 fills all six as 999997.
    const Case cases[] = {
        {"92.63", "2.50", "90.13", "009013"}, {"92.91", "2.50", "90.41", "009041"},
        {"0.29", "0.01", "0.28", "000028"},   {"9999.99", "0.02", "9999.97", "999997"},
        {"1.13", "1.00", "0.13", "000013"},
    };
    // Each pass creates case number caseNumber for both grades, so value(caseNumber - 1) picks
    // this pass's label.
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.net);
        const int profileId = SavedProfile(c.gross, c.tare, c.net);
        plant.Assign(m_grade, profileId);
        plant.Assign(longCode, profileId);
        ++caseNumber;
        PrizedCase cases;
        cases.CreateCases(m_grade, caseNumber, 1, 1, profileId, 1, QDate(2010, 6, 1));
        cases.CreateCases(longCode, caseNumber, 1, 1, profileId, 1, QDate(2010, 6, 1));

        const QString fixed = Barcodes(m_grade).value(caseNumber - 1);  // format 1
        // The last six characters of the fixed barcode hold the hundredths.
        EXPECT_EQ(fixed.right(6), QLatin1String(c.hundredths));
        EXPECT_EQ(ProfilesWithNet(m_grade, fixed), 1);
        const QString variable = Barcodes(longCode).value(caseNumber - 1);  // format 3
        // Field 4, the fifth field of the '|'-separated barcode, carries the net weight as
        // written, e.g. 90.13.
        EXPECT_EQ(variable.section(u'|', 4, 4), QLatin1String(c.net));
        EXPECT_EQ(ProfilesWithNet(longCode, variable), 1);
    }
}

// --- Update: the grade's cases in inventory take a profile ----------------------------------

TEST_P(CaseProfileRecords, UpdateGivesEveryCaseInInventoryTheProfileAndKeepsAdjustedWeights) {
    PlantFixture plant{*db};
    const int oldProfile = SavedProfile("92.91", "2.50", "90.41");
    const int newProfile = SavedProfile("210.00", "10.00", "200.00");
    plant.Assign(m_grade, oldProfile, "Y");
    plant.Assign(m_grade, newProfile, "N");
    const int other = plant.Grade("RBH-804-10", m_company, 2010, "RBH", "804");
    PrizedCase cases;
    cases.CreateCases(m_grade, 1, 4, 1, oldProfile, 1, QDate(2010, 6, 1));
    cases.CreateCases(other, 1, 1, 1, oldProfile, 1, QDate(2010, 6, 1));
    // Every container is first set to 'IN'; case 4 of the grade then becomes 'PR'. That leaves
    // three of the grade's cases and the other grade's single case in inventory. Case 2 gets a net
    // weight adjusted by hand.
    db->Exec("UPDATE container SET ContainerStatus = 'IN'");
    db->Exec(
        "UPDATE container SET ContainerStatus = 'PR' WHERE GradeId = ? AND "
        "ContainerNumber = 4",
        {m_grade});
    db->Exec(
        "UPDATE container SET AdjustedNetWeight = 88.5 WHERE GradeId = ? AND "
        "ContainerNumber = 2",
        {m_grade});

    ContainerProfile profile;
    profile.LoadWhere(QStringLiteral("ContainerProfileId = %1").arg(newProfile));
    // 3 counts only this grade's cases with status 'IN'. The other grade's case and case 4 are not
    // counted.
    EXPECT_EQ(profile.UpdateInventoryCases(m_grade), 3);

    struct Row {
        int grade;
        int number;
        int profile;
        double gross, tare, net, adjusted;
    };
    // Updated cases take the new profile's 210/10/200. Case 1's adjusted weight had equalled its
    // old net and now reads 200, while case 2 keeps its hand-set 88.5.
    const Row expected[] = {
        {m_grade, 1, newProfile, 210, 10, 200, 200},
        {m_grade, 2, newProfile, 210, 10, 200, 88.5},  // adjusted by hand: kept
        {m_grade, 3, newProfile, 210, 10, 200, 200},
        {m_grade, 4, oldProfile, 92.91, 2.5, 90.41, 90.41},  // not in inventory
        {other, 1, oldProfile, 92.91, 2.5, 90.41, 90.41},    // another grade
    };
    for (const Row& row : expected) {
        SCOPED_TRACE(row.number);
        QSqlQuery query(db->Admin());
        query.prepare(
            "SELECT ContainerProfileId, GrossWeight, TareWeight, NetWeight, "
            "AdjustedNetWeight FROM container WHERE GradeId = ? AND ContainerNumber = ?");
        query.addBindValue(row.grade);
        query.addBindValue(row.number);
        ASSERT_TRUE(query.exec() && query.next());
        EXPECT_EQ(query.value(0).toInt(), row.profile);
        EXPECT_EQ(query.value(1).toDouble(), row.gross);
        EXPECT_EQ(query.value(2).toDouble(), row.tare);
        EXPECT_EQ(query.value(3).toDouble(), row.net);
        EXPECT_EQ(query.value(4).toDouble(), row.adjusted);
    }
    // The profile the cases now carry is the grade's default.
    EXPECT_EQ(Flags(m_grade), (QStringList{"N", "Y"}));
}

TEST_P(CaseProfileRecords, UpdateWithoutCasesInInventoryChangesNothing) {
    PlantFixture plant{*db};
    const int oldProfile = SavedProfile("92.91", "2.50", "90.41");
    const int newProfile = SavedProfile("210.00", "10.00", "200.00");
    plant.Assign(m_grade, oldProfile, "Y");
    plant.Assign(m_grade, newProfile, "N");
    PrizedCase cases;
    // These cases are never set to 'IN', so none is in inventory. With no case updated, the
    // default stays where it was as well.
    cases.CreateCases(m_grade, 1, 2, 1, oldProfile, 1, QDate(2010, 6, 1));  // printed only

    ContainerProfile profile;
    profile.LoadWhere(QStringLiteral("ContainerProfileId = %1").arg(newProfile));
    EXPECT_EQ(profile.UpdateInventoryCases(m_grade), 0);
    EXPECT_EQ(
        db->Scalar("SELECT COUNT(*) FROM container WHERE ContainerProfileId = ?", {oldProfile})
            .toInt(),
        2);
    EXPECT_EQ(Flags(m_grade), (QStringList{"Y", "N"}));  // the default is not moved
}

// A failure part way (here a case the database refuses to change) leaves every case and the
// grade's default as they were.
TEST_P(CaseProfileRecords, AnUpdateThatFailsPartWayChangesNoCase) {
    PlantFixture plant{*db};
    const int oldProfile = SavedProfile("92.91", "2.50", "90.41");
    const int newProfile = SavedProfile("210.00", "10.00", "200.00");
    plant.Assign(m_grade, oldProfile, "Y");
    plant.Assign(m_grade, newProfile, "N");
    PrizedCase cases;
    // 500 cases, so the refused case 321 lies among many others, and all of them must come back
    // unchanged together with it.
    cases.CreateCases(m_grade, 1, 500, 1, oldProfile, 1, QDate(2010, 6, 1));
    db->Exec("UPDATE container SET ContainerStatus = 'IN'");
    // SQLite aborts from inside the trigger with RAISE(ABORT). PostgreSQL needs a plpgsql function
    // first and a row trigger that calls it.
    if (GetParam() == TestEngine::Sqlite) {
        db->Exec(
            "CREATE TRIGGER refuse_case BEFORE UPDATE ON container WHEN "
            "OLD.ContainerNumber = 321 BEGIN SELECT RAISE(ABORT, 'case 321 refused'); END");
    } else {
        db->Exec(
            "CREATE FUNCTION refuse_case() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
            "IF OLD.ContainerNumber = 321 THEN RAISE EXCEPTION 'case 321 refused'; END IF; "
            "RETURN NEW; END $f$");
        db->Exec(
            "CREATE TRIGGER refuse_case BEFORE UPDATE ON container FOR EACH ROW EXECUTE "
            "FUNCTION refuse_case()");
    }

    ContainerProfile profile;
    profile.LoadWhere(QStringLiteral("ContainerProfileId = %1").arg(newProfile));
    EXPECT_THROW(profile.UpdateInventoryCases(m_grade), RecordError);
    // All 500 cases still carry the old profile with 90.41 as both net and adjusted weight, so
    // nothing was committed.
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM container WHERE ContainerProfileId = ? AND "
                         "NetWeight = 90.41 AND AdjustedNetWeight = 90.41",
                         {oldProfile})
                  .toInt(),
              500);
    EXPECT_EQ(Flags(m_grade), (QStringList{"Y", "N"}));
    // The connection is usable afterwards: no transaction was left open.
    db->Exec("DROP TRIGGER refuse_case" +
             QString(GetParam() == TestEngine::Postgres ? " ON container" : ""));
    EXPECT_EQ(profile.UpdateInventoryCases(m_grade), 500);
}

// Half of each page of the cases table is left free on PostgreSQL, so that Update writes
// each case's new version beside the old one without touching the indexes.
TEST_P(CaseProfileRecords, TheCasesTableLeavesRoomToUpdateCasesInPlace) {
    // Migration 3 sets the fillfactor on PostgreSQL only and is empty on SQLite.
    // pg_class.reloptions shows that the live table carries the setting.
    const bool postgres = GetParam() == TestEngine::Postgres;
    EXPECT_EQ(
        Schema::MigrationStatements(3, postgres ? SqlEngine::Postgres : SqlEngine::Sqlite),
        postgres ? QStringList{"ALTER TABLE container SET (fillfactor = 50)"} : QStringList());
    if (postgres) {
        EXPECT_EQ(db->Scalar("SELECT array_to_string(reloptions, ',') FROM pg_class WHERE "
                             "relname = 'container' AND relkind = 'r'")
                      .toString(),
                  "fillfactor=50");
    }
    // A table a version creates carries its parameters of that version and older ones.
    TableDef table{"shelf", "ShelfId", {{"ShelfId", FieldType::Int, 0}}, {}, 4};
    // Each storage entry names the version it applies from. A table created at version 4 gets both
    // the version 3 and the version 4 parameters in its WITH clause. On SQLite there is no storage
    // clause, and INTEGER PRIMARY KEY takes the place of the identity column.
    table.storage = {{"fillfactor", "70", 3}, {"autovacuum_enabled", "false", 4}};
    EXPECT_EQ(Schema::SchemaChanges({table}, {}, 4, SqlEngine::Postgres),
              QStringList{"CREATE TABLE shelf (ShelfId integer GENERATED BY DEFAULT AS IDENTITY "
                          "PRIMARY KEY) WITH (fillfactor = 70, autovacuum_enabled = false)"});
    EXPECT_EQ(Schema::SchemaChanges({table}, {}, 4, SqlEngine::Sqlite),
              QStringList{"CREATE TABLE shelf (ShelfId INTEGER PRIMARY KEY)"});
}

// A record with no row, and one whose new row has not been saved, both throw RecordError and
// update no case.
TEST_P(CaseProfileRecords, AnUnsavedProfileUpdatesNoCase) {
    ContainerProfile profile;
    EXPECT_THROW(profile.UpdateInventoryCases(m_grade), RecordError);
    profile.AddNew();
    EXPECT_THROW(profile.UpdateInventoryCases(m_grade), RecordError);
}

// --- One default per grade ----------------------------------------------------------------

TEST_P(CaseProfileRecords, AGradeWithAssignmentsKeepsOneDefault) {
    struct Case {
        const char* label;
        QStringList flags;  // of the grade's assignments, oldest first
        int removed;        // position of the assignment removed
        QStringList after;
    };
    // When the default is removed, the oldest remaining assignment becomes the default. Removing
    // another assignment leaves the flags alone, and removing the only one leaves none.
    const Case cases[] = {
        {"the default removed: the oldest remaining one", {"N", "Y", "N"}, 1, {"Y", "N"}},
        {"the oldest, the default, removed", {"Y", "N", "N"}, 0, {"Y", "N"}},
        {"another one removed: the default stays", {"N", "N", "Y"}, 0, {"N", "Y"}},
        {"the last one removed", {"Y"}, 0, {}},
    };
    PlantFixture plant{*db};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int grade =
            plant.Grade(QStringLiteral("G%1").arg(++n), m_company, 2010, "RBH", "803");
        QList<int> assignments;
        for (const QString& flag : c.flags) {
            // The arguments grow with the list's size, so a grade's assignments are made with
            // different profile values.
            const int profileId =
                plant.Profile(10 + assignments.size(), 1, 9 + assignments.size(), m_kg);
            assignments << plant.Assign(grade, profileId, flag);
        }
        GradeCase assignment;
        assignment.LoadWhere(QStringLiteral("GradeCaseId = %1").arg(assignments[c.removed]));
        assignment.Remove();
        EXPECT_EQ(Flags(grade), c.after);
    }

    const int grade = plant.Grade("G9", m_company, 2010, "RBH", "803");
    const int first = plant.Assign(grade, plant.Profile(20, 1, 19, m_kg), "Y");
    plant.Assign(grade, plant.Profile(21, 1, 20, m_kg), "N");
    const int third = plant.Assign(grade, plant.Profile(22, 1, 21, m_kg), "N");
    GradeCase assignment;
    assignment.LoadWhere(QStringLiteral("GradeCaseId = %1").arg(third));
    // MakeDefault sets the loaded assignment to 'Y' and the grade's other assignments to 'N'.
    // Calling it again on the first assignment moves the default back.
    assignment.MakeDefault();
    EXPECT_EQ(assignment.DefaultFlag(), "Y");
    EXPECT_EQ(Flags(grade), (QStringList{"N", "N", "Y"}));
    assignment.LoadWhere(QStringLiteral("GradeCaseId = %1").arg(first));
    assignment.MakeDefault();
    EXPECT_EQ(Flags(grade), (QStringList{"Y", "N", "N"}));
    // Another grade's default is not touched.
    EXPECT_EQ(Flags(m_grade), QStringList());
}

// Runs every test above once on each engine; GetParam() tells a test which engine it is on.
INSTANTIATE_ON_BOTH_ENGINES(CaseProfileRecords);

}  // namespace
