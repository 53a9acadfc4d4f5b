/*
 * Tests the label job log on both engines, along with the range arithmetic it relies on.
 * CaseNumbersInRanges is checked as a pure function: it clips each range to a first..last window,
 * counts every number once, and drops the left-out numbers. The fixture's SetUp makes one company
 * with two grades. Log writes job rows straight into the table, all on one fixed day, so the hour
 * alone sets their order. The tests then read those rows back through FindPrintedBefore and
 * LoadGradeHistory. They also check that a login made before the table existed can write to it.
 */
#include "Database.h"
#include "EngineTest.h"
#include "LabelJobLog.h"
#include "PlantFixture.h"
#include "Schema.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QUuid>

namespace {

// Each case is counted inside first..last. For "cut at both ends", {-5,3} clips to 1..3 (3
// numbers) and {8,99} clips to 8..10 (3 numbers), giving 6. For "left out inside", 10 numbers lose
// 2 and 5, and the repeated 2 is dropped only once, giving 8.
TEST(CaseNumbersInRanges, CountsEachNumberOnce) {
    using Ranges = QList<QPair<int, int>>;
    const struct {
        const char* name;
        Ranges ranges;
        int first, last;
        QList<int> leftOut;
        int expected;
    } cases[] = {
        {"none", {}, 1, 10, {}, 0},
        {"all of it", {{1, 10}}, 1, 10, {}, 10},
        {"cut at both ends", {{-5, 3}, {8, 99}}, 1, 10, {}, 6},
        {"overlapping ranges count once", {{1, 5}, {3, 7}, {4, 4}}, 1, 10, {}, 7},
        {"ranges that touch", {{1, 3}, {4, 6}}, 1, 10, {}, 6},
        {"outside the range", {{11, 20}, {0, 0}}, 1, 10, {}, 0},
        {"left out inside", {{1, 10}}, 1, 10, {2, 2, 5}, 8},
        {"left out outside a range", {{1, 3}}, 1, 10, {5, 9}, 3},
        {"the last case number", {{999990, 999999}}, 999999, 999999, {}, 1},
    };
    for (const auto& c : cases) {
        // The case name is streamed into the failure message so a broken row can be identified.
        EXPECT_EQ(CaseNumbersInRanges(c.ranges, c.first, c.last, c.leftOut), c.expected) << c.name;
    }
}

class LabelJobLogTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // When the engine is unavailable, the test is skipped before any database work is done.
        if (IsSkipped())
            return;
        PlantFixture plant{*db};
        const int company = plant.Company(QStringLiteral("FWK"));
        m_grade = plant.Grade(QStringLiteral("C803"), company, 2010, QStringLiteral("FWK"),
                              QStringLiteral("803"));
        m_other = plant.Grade(QStringLiteral("C804"), company, 2010, QStringLiteral("FWK"),
                              QStringLiteral("804"));
    }
    // Inserts a row straight into labeljoblog, bypassing the record class. It starts at hour:00 on
    // the fixed day and ends 30 seconds later, so tests can predict both the ordering and the
    // reported end time.
    void Log(int grade, const char* kind, int first, int last, const char* result, int hour,
             const char* station = "PACK1", const char* login = "operator") const {
        const QDateTime when(QDate(2011, 10, 4), QTime(hour, 0));
        db->Insert(QStringLiteral("labeljoblog"), QStringLiteral("LabelJobLogId"),
                   QStringLiteral("JobKind, GradeId, FirstCase, LastCase, Result, StartedTime, "
                                  "EndedTime, StationCode, LoginName"),
                   {kind, grade, first, last, result, when, when.addSecs(30), station, login});
    }
    int m_grade = 0;
    int m_other = 0;
};

TEST_P(LabelJobLogTest, PrintedBeforeCountsThePrintedCaseAndSampleLabelsOfTheGrade) {
    Log(m_grade, "CASES", 5001, 5010, "PRINTED", 8);
    Log(m_grade, "SAMPLE", 999, 1000, "PRINTED", 9, "PACK2", "supervisor");
    Log(m_grade, "CASES", 5011, 5020, "FAILED", 10);
    Log(m_grade, "CASES", 5021, 5030, "CANCELLED", 11);
    Log(m_grade, "STEMLIST", 0, 0, "PRINTED", 12);
    Log(m_other, "CASES", 5001, 5100, "PRINTED", 13);
    // This printed row overlaps 5005-5006 but is older (07:00). The expected station and login
    // below come from the 08:00 row, so the newest matching print is the one reported.
    Log(m_grade, "CASES", 5005, 5006, "PRINTED", 7, "PACK3", "manager");

    LabelJobLog log;
    const LabelJobLog::EarlierPrints cases = log.FindPrintedBefore(m_grade, 5005, 5030);
    // Only the PRINTED CASES row 5001-5010 of this grade falls in 5005..5030. The failed,
    // cancelled, stem-list and other-grade rows add nothing, and 5005-5006 are not counted twice.
    EXPECT_EQ(cases.cases, 6);  // 5005-5010
    EXPECT_EQ(cases.last, QDateTime(QDate(2011, 10, 4), QTime(8, 0, 30)));
    EXPECT_EQ(cases.stationCode, "PACK1");
    EXPECT_EQ(cases.loginName, "operator");

    // SAMPLE jobs count as printed too: 999-1000 inside 990..1010 gives 2, reported with their own
    // station and login.
    const LabelJobLog::EarlierPrints samples = log.FindPrintedBefore(m_grade, 990, 1010);
    EXPECT_EQ(samples.cases, 2);
    EXPECT_EQ(samples.stationCode, "PACK2");
    EXPECT_EQ(samples.loginName, "supervisor");

    const LabelJobLog::EarlierPrints none = log.FindPrintedBefore(m_grade, 5011, 5030);
    EXPECT_EQ(none.cases, 0);
    // With nothing printed, the end time stays an invalid QDateTime rather than a default date.
    EXPECT_FALSE(none.last.isValid());
    // The whole window 5001..5010 was printed, and leaving out 5002 and 5003 brings 10 down to 8.
    EXPECT_EQ(log.FindPrintedBefore(m_grade, 5001, 5010, {5002, 5003}).cases, 8);
}

TEST_P(LabelJobLogTest, AGradesHistoryIsNewestFirst) {
    Log(m_grade, "CASES", 1, 2, "PRINTED", 8);
    Log(m_grade, "CASES", 3, 4, "FAILED", 10);
    Log(m_other, "CASES", 5, 6, "PRINTED", 11);
    Log(m_grade, "SAMPLE", 999, 1000, "PRINTED", 9);

    LabelJobLog log;
    log.LoadGradeHistory(m_grade);
    QStringList ranges;
    // Rows come newest first by start hour: 10, then 9, then 8. The other grade's row is left out.
    for (log.MoveFirst(); !log.EndOfSet(); log.MoveNext())
        ranges << QStringLiteral("%1-%2").arg(log.FirstCase()).arg(log.LastCase());
    EXPECT_EQ(ranges, QStringList({"3-4", "999-1000", "1-2"}));
    // The second argument caps the number of rows loaded.
    log.LoadGradeHistory(m_grade, 2);
    EXPECT_EQ(log.RecordCount(), 2);
}

// A login made before the job log existed writes it once the database is upgraded: on a
// server, the version that brings the table grants it as the login's other tables.
TEST_P(LabelJobLogTest, ALoginMadeBeforeTheJobLogWritesIt) {
    // A random suffix keeps the login name unique, so repeated runs on a shared server do not
    // clash.
    const QString login =
        QStringLiteral("joblog_op_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    db->AddLogin(login, QStringLiteral("pw"));
    // On PostgreSQL, rights are removed and then restored only by the migration's grant step,
    // which is what an upgraded server would do.
    if (GetParam() == TestEngine::Postgres) {
        // As SetServerLogin left a login made before the version: no right on the table.
        db->Exec(QStringLiteral("REVOKE ALL ON labeljoblog FROM %1").arg(login));
        const int version = Schema::FindTable(QStringLiteral("labeljoblog"))->sinceVersion;
        // Of the statements for the version that introduced the table, only the one opening with
        // the grant block is run. The table itself already exists.
        for (const QString& statement : Schema::MigrationStatements(version, SqlEngine::Postgres)) {
            if (statement.startsWith(QStringLiteral("DO $grant$")))
                db->Exec(statement);
        }
    }

    // Everything after this line runs as the new login.
    ASSERT_TRUE(db->ConnectAs(login, QStringLiteral("pw")));
    LabelJobLog log;
    log.AddNew();
    log.SetJobKind(LabelJobLog::kCaseLabels);
    log.SetGradeId(m_grade);
    log.SetResult(LabelJobLog::kPrinted);
    EXPECT_NO_THROW(log.Save());
    // The single saved row shows that the login could insert.
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM labeljoblog")).toInt(), 1);
}

INSTANTIATE_ON_BOTH_ENGINES(LabelJobLogTest);

}  // namespace
