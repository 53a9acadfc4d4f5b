/*
 * Tests the admin program's history command, which lists logged label jobs as CSV.
 * LabelJobHistory::CsvLine's quoting is checked on its own first. HistoryCommand then logs the
 * same five jobs into a demo plant and runs the shared filter cases against it. FileHistory
 * targets an SQLite file made by create --demo, and ServerHistory targets a PostgreSQL database
 * from ServerTarget. Each subclass supplies how to run the command and how to insert rows, so the
 * expected text is written once.
 */
#include "AdminProcess.h"
#include "ServerTarget.h"

#include "Database.h"
#include "LabelJobHistory.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlQuery>

#include <functional>
#include <memory>

namespace {

// The first line of every listing, ending in CR LF like each row. A filter that matches nothing
// still prints it.
const QString kHeader = QStringLiteral(
    "Started,Ended,Station,Login,Printer,Kind,Grade,First Case,Last Case,Copies,Labels,Printed "
    "Before,Result,Reason,Format,PDF File\r\n");

// Any text reads back as it was: a field is quoted when a comma, a quote, a line break or a
// blank at either end would otherwise change what a reader sees.
TEST(HistoryCsv, QuotesWhatAReaderWouldMisread) {
    // =1+1 and accented letters stay bare, because only a comma, a quote, a line break or an edge
    // blank triggers quoting.
    const struct {
        QStringList fields;
        const char* line;
    } cases[] = {
        {{"plain", "", "5021"}, "plain,,5021"},
        {{"PACK,2"}, "\"PACK,2\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"two\nlines", "cr\rhere"}, "\"two\nlines\",\"cr\rhere\""},
        {{" Zebra", "Zebra "}, "\" Zebra\",\"Zebra \""},
        {{"=1+1", "ünïcödé"}, "=1+1,ünïcödé"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LabelJobHistory::CsvLine(c.fields), QString::fromUtf8(c.line));
    }
}

// The jobs a plant's log holds, the same on both engines: two grades, case, sample and stem
// list jobs, each result, hostile texts.
struct LoggedJob {
    const char* grade;  // GradeCode; "" for none
    const char* kind;
    int first, last;
    const char* result;
    const char* station;
    const char* login;
    const char* printer;
    const char* reason;
    int day, hour;  // October 2011
};
// The job texts include a comma, a quote, a leading blank and a line break, so quoting is
// exercised through the database. The STEMLIST job has no grade and no cases.
const LoggedJob kJobs[] = {
    {"JTI-C2L-11", "CASES", 5021, 5070, "PRINTED", "PACK2", "operator", "Zebra", "", 4, 8},
    {"JTI-C2L-11", "CASES", 5071, 5080, "FAILED", "PACK,1", "op\"er", " Zebra",
     "Quillon: first line\nsecond line", 4, 9},
    {"JTI-C2L-11", "SAMPLE", 999, 1000, "CANCELLED", "PACK1", "operator", "PDF Folder",
     "the print was cancelled", 5, 7},
    {"RBH-805-11", "CASES", 5021, 5030, "PRINTED", "PACK1", "supervisor", "Zebra", "", 6, 10},
    {"", "STEMLIST", 0, 0, "PRINTED", "PACK1", "supervisor", "Zebra", "", 6, 11},
};

class HistoryCommand : public ::testing::Test {
protected:
    // Runs the history command with these options on the subclass's target.
    virtual AdminHome::Result History(const QStringList& options) = 0;
    // Runs a statement on the target's database.
    virtual void Exec(const QString& sql, const QVariantList& values) = 0;

    // Must run after the demo plant exists, since each row looks up its GradeId by GradeCode. An
    // empty or unknown code makes MIN(GradeId) null, and COALESCE then stores 0.
    void LogJobs() {
        for (const LoggedJob& job : kJobs) {
            // Each job starts at minute 12 of its hour and ends 41 seconds later, as the expected
            // rows show.
            const QDateTime when(QDate(2011, 10, job.day), QTime(job.hour, 12));
            // Copies is fixed at 2, and Labels counts two per case only for PRINTED jobs. For
            // example, 5021 to 5070 is 50 cases, so 100 labels; other results log 0.
            Exec(QStringLiteral(
                     "INSERT INTO labeljoblog (JobKind, GradeId, FirstCase, LastCase, Copies, "
                     "Labels, PrintedBefore, Result, Reason, StationCode, LoginName, "
                     "PrinterName, FormatFile, StartedTime, EndedTime) SELECT ?, COALESCE(("
                     "SELECT MIN(GradeId) FROM grade WHERE GradeCode = ?), 0), ?, ?, 2, ?, 0, "
                     "?, ?, ?, ?, ?, '/labels/StandardCase.btw', ?, ?"),
                 {job.kind, job.grade, job.first, job.last,
                  QString::fromLatin1(job.result) == "PRINTED" ? 2 * (job.last - job.first + 1) : 0,
                  job.result, job.reason, job.station, job.login, job.printer,
                  when.toString("yyyy-MM-dd HH:mm:ss"),
                  when.addSecs(41).toString("yyyy-MM-dd HH:mm:ss")});
        }
    }

    // Expected listings, newest first. --case keeps jobs whose range holds the number, so 5025
    // matches 5021-5030 and 5021-5070 but not 5071-5080. --grade ignores letter case, --since
    // keeps that day and later and accepts / or -, and options combine, so 2011/10/06 with case 1
    // leaves only the header.
    void ExpectTheFilters() {
        // The stem list job shows empty grade and case columns where its zeros were stored.
        const QString newest =
            "2011-10-06 11:12:00,2011-10-06 11:12:41,PACK1,supervisor,Zebra,STEMLIST,,,,2,2,0,"
            "PRINTED,,/labels/StandardCase.btw,\r\n";
        const QString rbh =
            "2011-10-06 10:12:00,2011-10-06 10:12:41,PACK1,supervisor,Zebra,CASES,RBH-805-11,"
            "5021,5030,2,20,0,PRINTED,,/labels/StandardCase.btw,\r\n";
        const QString sample =
            "2011-10-05 07:12:00,2011-10-05 07:12:41,PACK1,operator,PDF Folder,SAMPLE,"
            "JTI-C2L-11,999,1000,2,0,0,CANCELLED,the print was cancelled,"
            "/labels/StandardCase.btw,\r\n";
        // The comma, quote and leading blank texts and the two-line reason come back quoted, as
        // CsvLine quotes them.
        const QString failed =
            "2011-10-04 09:12:00,2011-10-04 09:12:41,\"PACK,1\",\"op\"\"er\",\" Zebra\",CASES,"
            "JTI-C2L-11,5071,5080,2,0,0,FAILED,\"Quillon: first line\nsecond line\","
            "/labels/StandardCase.btw,\r\n";
        const QString printed =
            "2011-10-04 08:12:00,2011-10-04 08:12:41,PACK2,operator,Zebra,CASES,JTI-C2L-11,5021,"
            "5070,2,100,0,PRINTED,,/labels/StandardCase.btw,\r\n";
        const struct {
            QStringList options;
            QString out;
        } cases[] = {
            {{}, kHeader + newest + rbh + sample + failed + printed},
            {{"--grade", "jti-c2l-11"}, kHeader + sample + failed + printed},
            {{"--case", "5025"}, kHeader + rbh + printed},
            {{"--grade=JTI-C2L-11", "--case", "5025"}, kHeader + printed},
            {{"--since", "2011-10-05"}, kHeader + newest + rbh + sample},
            {{"--since", "2011/10/06", "--case", "1"}, kHeader},
        };
        for (const auto& c : cases) {
            const AdminHome::Result r = History(c.options);
            EXPECT_EQ(r.exitCode, 0) << c.options.join(' ').toStdString() << r.err.toStdString();
            EXPECT_EQ(r.out.toStdString(), c.out.toStdString())
                << c.options.join(" ").toStdString();
        }
    }

    AdminHome home;
};

// An embedded file with the demo plant.
class FileHistory : public HistoryCommand {
protected:
    // Creates the demo file before LogJobs, which needs its grades.
    void SetUp() override {
        m_path = home.Path("plant.db");
        const AdminHome::Result r = home.Run(QStringList{"create", "--demo", m_path});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        LogJobs();
    }
    AdminHome::Result History(const QStringList& options) override {
        return home.Run(QStringList{"history", m_path} + options);
    }
    // Opens and closes a named connection for each statement. The handle's block ends before
    // CloseConnection.
    void Exec(const QString& sql, const QVariantList& values) override {
        {
            QSqlDatabase db = Database::OpenSqliteFile(m_path, "history-test");
            Database::Execute(db, sql, values);
        }
        Database::CloseConnection("history-test");
    }
    QString m_path;
};

TEST_F(FileHistory, ListsTheJobsNewestFirstAsCsvByGradeCaseAndDay) {
    ExpectTheFilters();
}

// Bad options exit with 2 and unknown grades with 1. Each run writes its message to standard error
// and nothing to standard output, and the file's bytes must be unchanged after all runs. The text
// with quote and OR is only reported as an unknown grade code.
TEST_F(FileHistory, RefusesWhatItCannotUseAndChangesNothing) {
    const struct {
        QStringList options;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--case", "0"}, 2, "--case takes a case number from 1 to 999999."},
        {{"--case", "1000000"}, 2, "--case takes a case number from 1 to 999999."},
        {{"--case", "5x"}, 2, "--case takes a case number from 1 to 999999."},
        {{"--since", "04/10/2011"}, 2, "--since takes a day as yyyy-MM-dd (or yyyy/MM/dd)."},
        {{"--since", "2011-02-30"}, 2, "--since takes a day as yyyy-MM-dd (or yyyy/MM/dd)."},
        {{"--grade", " "}, 2, "--grade needs a grade code."},
        {{"--grade"}, 2, "The option --grade needs a value."},
        {{"--station", "PACK1"}, 2, "Unknown option --station."},
        {{"--grade", "NO-SUCH-1"}, 1, "No grade has the code NO-SUCH-1."},
        {{"--grade", "x' OR 1=1 --"}, 1, "No grade has the code x' OR 1=1 --."},
    };
    const QByteArray before = FileBytes(m_path);
    for (const auto& c : cases) {
        const AdminHome::Result r = History(c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.says;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(FileBytes(m_path), before);
}

// A database on the test server with the demo plant, read by its administrator.
class ServerHistory : public HistoryCommand {
protected:
    // Skipped when no test server is configured. Otherwise the demo is created on the server with
    // the target's Arguments and AdminLine, the same pair that every history run passes.
    void SetUp() override {
        m_server = std::make_unique<ServerTarget>();
        if (!m_server->Ready())
            GTEST_SKIP() << "no PostgreSQL test server (TOLVANE_TEST_PG*)";
        const AdminHome::Result r = home.Run(
            QStringList{"create", "--demo"} + m_server->Arguments(), m_server->AdminLine());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        LogJobs();
    }
    AdminHome::Result History(const QStringList& options) override {
        return home.Run(QStringList{"history"} + m_server->Arguments() + options,
                        m_server->AdminLine());
    }
    void Exec(const QString& sql, const QVariantList& values) override {
        m_server->Exec(sql, values);
    }
    std::unique_ptr<ServerTarget> m_server;
};

TEST_F(ServerHistory, ListsTheJobsNewestFirstAsCsvByGradeCaseAndDay) {
    ExpectTheFilters();
}

}  // namespace
