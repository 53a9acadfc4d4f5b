// The record library's faults found under a plant's load and hostile input, each mended
// and checked here on both engines.
#include "CaseBarcode.h"
#include "Company.h"
#include "Criteria.h"
#include "Database.h"
#include "EngineTest.h"
#include "Grade.h"
#include "GradeListEntry.h"
#include "Log.h"
#include "PlantFixture.h"
#include "PrizedHeaderStage.h"
#include "RecordError.h"
#include "Schema.h"
#include "User.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>

namespace {

// What the log gained since the reader was made.
class LogReader {
public:
    // Records the log file's size at construction, so Added returns only the entries written
    // afterwards.
    LogReader() : m_start(QFile(Log::FilePath()).size()) {}
    QString Added() const {
        QFile file(Log::FilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            // A log that cannot be opened reads as nothing added.
            return {};
        }
        file.seek(m_start);
        return QString::fromUtf8(file.readAll());
    }

private:
    qint64 m_start;
};

// Runs the action and returns the RecordError it throws. If nothing is thrown, it records a
// non-fatal failure and returns an empty error, so the caller's checks still run.
RecordError Caught(const std::function<void()>& action) {
    try {
        action();
    } catch (const RecordError& error) {
        return error;
    }
    ADD_FAILURE() << "no RecordError";
    return RecordError(QString());
}

class RecordFaultsTest : public EngineTest {
protected:
    // Returns how many rows the criteria matches. A RecordError raised by LoadWhere passes through
    // to the caller.
    int CountCompanies(const QString& criteria) {
        Company company;
        company.LoadWhere(criteria);
        return company.RecordCount();
    }
    bool Postgres() const { return GetParam() == TestEngine::Postgres; }
    // A second server connection of that name, as a station's; its server process's id (0
    // when it could not be opened).
    int OpenStationConnection(const QString& name) const {
        // Opens the connection with the admin credentials. pg_backend_pid exists only on
        // PostgreSQL, so only PostgreSQL tests call this.
        if (!Database::OpenConnection(name, db->Server(), db->Name(), db->AdminUser(),
                                      db->AdminPassword())) {
            return 0;
        }
        QSqlQuery pid = Database::Execute(QSqlDatabase::database(name, false),
                                          QStringLiteral("SELECT pg_backend_pid()"));
        return pid.next() ? pid.value(0).toInt() : 0;
    }
};

// ---------------------------------------------------------------------------------------
// An engine's error: a plain message for the operator, the statement only in the log

TEST_P(RecordFaultsTest, AnEngineErrorShowsNoSqlAndLogsTheStatement) {
    // The reader is made before the failing load, so Added holds only this error's entry.
    const LogReader log;
    GradeListEntry grades;
    const RecordError error =
        Caught([&] { grades.LoadWhere(QStringLiteral("CompanyCode = 1 + ")); });
    const QString message = error.message();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Database Error: The database could not carry out the request")))
        << message.toStdString();
    // Nothing from the statement, the view, the column or the engine's wording may reach the
    // operator. That includes the digit 1 from the criteria.
    for (const char* inner : {"SELECT", "vgradelist", "CompanyCode", "syntax", "ERROR:", "LINE",
                              "42601", "near", "incomplete", "1"}) {
        EXPECT_FALSE(message.contains(QString::fromLatin1(inner)))
            << inner << " in: " << message.toStdString();
    }
    // A syntax error falls under no specific kind.
    EXPECT_EQ(error.fault(), RecordFault::Other);
    const QString logged = log.Added();
    // The log, unlike the message, keeps the statement text.
    EXPECT_TRUE(logged.contains(QStringLiteral("FROM vgradelist WHERE CompanyCode = 1 +")))
        << logged.toStdString();
    // The engine's own words: PostgreSQL's and SQLite's.
    EXPECT_TRUE(logged.contains(QStringLiteral("syntax error")) ||
                logged.contains(QStringLiteral("incomplete input")))
        << logged.toStdString();
    // The statement and the engine text share one log line.
    EXPECT_EQ(logged.count(u'\n'), 1);  // one entry, one line
}

TEST_P(RecordFaultsTest, AFailedStatementsKindIsToldInPlainWords) {
    PlantFixture plant{*db};
    plant.Company(QStringLiteral("RBH"));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> action;
        RecordFault fault;
        const char* words;
    };
    const auto addUser = [](const QString& name) {
        User user;
        user.AddNew();
        user.SetUserName(name);
        user.Save();
    };
    const Case cases[] = {
        {"a second user of one name", [&] { addUser(QStringLiteral("Dup")); },
         [&] { addUser(QStringLiteral("DUP")); }, RecordFault::Conflict,
         "the change conflicts with data stored already"},
        // A PostgreSQL server that only reads is left for one that writes instead
        // (ConnectionTest.AServerThatOnlyReadsIsToldPlainlyAndTheNextActionFindsOneThatWrites).
        {"a database file that may not be written",
         [&] {
             // Makes SQLite refuse every write on the main connection from here on.
             Database::Execute(Database::Connection(), QStringLiteral("PRAGMA query_only = ON"));
         },
         [&] { addUser(QStringLiteral("Reader")); }, RecordFault::ReadOnly,
         "the database cannot be written"},
    };
    for (const Case& c : cases) {
        if (Postgres() && c.fault == RecordFault::ReadOnly)
            continue;
        c.arrange();
        const RecordError error = Caught(c.action);
        EXPECT_EQ(error.fault(), c.fault) << c.what;
        EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.words)))
            << c.what << ": " << error.message().toStdString();
        // Every message ends by pointing to the log.
        EXPECT_TRUE(error.message().endsWith(QStringLiteral("The details are in the log.")));
    }
}

// The kind of failure as each engine reports it: PostgreSQL's SQLSTATE, SQLite's (extended)
// result code, libpq's words for a connection that went away.
TEST(EngineFaults, EachEnginesCodesReadAsTheKindOfFailure) {
    // Each case gives an engine's code, its text and Qt's error type, together with the expected
    // RecordFault. PostgreSQL codes are five-character SQLSTATEs, while SQLite codes are numbers.
    struct Case {
        const char* code;
        const char* engineText;
        QSqlError::ErrorType type;
        RecordFault fault;
    } cases[] = {
        {"08006", "connection failure", QSqlError::StatementError, RecordFault::ConnectionLost},
        {"57P01", "terminating connection due to administrator command", QSqlError::StatementError,
         RecordFault::ConnectionLost},
        {"53100", "could not extend file: No space left on device", QSqlError::StatementError,
         RecordFault::DiskFull},
        {"25006", "cannot execute INSERT in a read-only transaction", QSqlError::StatementError,
         RecordFault::ServerReadOnly},
        {"42501", "permission denied for table users", QSqlError::StatementError,
         RecordFault::NotPermitted},
        {"57014", "canceling statement due to statement timeout", QSqlError::StatementError,
         RecordFault::TimedOut},
        {"23505", "duplicate key value", QSqlError::StatementError, RecordFault::Conflict},
        {"40P01", "deadlock detected", QSqlError::StatementError, RecordFault::Busy},
        {"42601", "syntax error", QSqlError::StatementError, RecordFault::Other},
        {"13", "database or disk is full", QSqlError::StatementError, RecordFault::DiskFull},
        {"10", "disk I/O error: database or disk is full", QSqlError::StatementError,
         RecordFault::DiskFull},
        {"10", "disk I/O error", QSqlError::StatementError, RecordFault::Other},
        {"8", "attempt to write a readonly database", QSqlError::StatementError,
         RecordFault::ReadOnly},
        {"1032", "attempt to write a readonly database", QSqlError::StatementError,
         RecordFault::ReadOnly},
        {"5", "database is locked", QSqlError::StatementError, RecordFault::Busy},
        {"2067", "UNIQUE constraint failed", QSqlError::StatementError, RecordFault::Conflict},
        {"9", "interrupted", QSqlError::StatementError, RecordFault::TimedOut},
        {"", "server closed the connection unexpectedly", QSqlError::StatementError,
         RecordFault::ConnectionLost},
        {"", "no connection to the server", QSqlError::UnknownError, RecordFault::ConnectionLost},
        {"", "could not connect", QSqlError::ConnectionError, RecordFault::ConnectionLost},
        {"", "something else", QSqlError::StatementError, RecordFault::Other},
    };
    for (const Case& c : cases) {
        const QSqlError error(QStringLiteral("driver"), QString::fromLatin1(c.engineText), c.type,
                              QString::fromLatin1(c.code));
        EXPECT_EQ(Database::FaultOf(error), c.fault) << c.code << " " << c.engineText;
    }
    // An empty QSqlError is no fault at all.
    EXPECT_EQ(Database::FaultOf(QSqlError()), RecordFault::None);
    // The message is built from the caller's title, a fixed sentence, the plain words for the
    // fault, and the log pointer. The statement and the engine text stay out of it.
    const RecordError lost = Database::StatementError(
        QStringLiteral("The Run List Could Not Be Read"),
        QSqlError(QString(), QStringLiteral("server closed the connection unexpectedly"),
                  QSqlError::StatementError),
        QStringLiteral("SELECT 1"));
    EXPECT_EQ(lost.message(), QStringLiteral("The Run List Could Not Be Read: The database could "
                                             "not carry out the request: the connection to the "
                                             "database was lost. The details are in the log."));
}

// A server connection ended under a station (a restart, an administrator's kill) fails its
// next statement with the plain words for it.
TEST_P(RecordFaultsTest, AStatementOnAConnectionTheServerEndedSaysTheConnectionWasLost) {
    if (!Postgres()) {
        GTEST_SKIP() << "an embedded file has no server connection to lose";
    }
    const QString name = QStringLiteral("ended-by-server");
    const int backend = OpenStationConnection(name);
    ASSERT_NE(backend, 0);
    QSqlDatabase station = QSqlDatabase::database(name, false);
    // The admin connection kills the station's server process, while Qt still holds the station
    // connection open.
    db->Exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {backend});
    const RecordError error =
        Caught([&] { Database::Execute(station, QStringLiteral("SELECT COUNT(*) FROM company")); });
    EXPECT_EQ(error.fault(), RecordFault::ConnectionLost);
    EXPECT_EQ(error.message(), QStringLiteral("Database Error: The database could not carry out "
                                              "the request: the connection to the database was "
                                              "lost. The details are in the log."));
    // The handle is released before closing, because Qt warns when a connection is removed while
    // still in use.
    station = QSqlDatabase();
    Database::CloseConnection(name);
}

// The rows of a forward-only query come as the server sends them: an answer cut by a lost
// connection ends early, and is told as a lost connection, never taken for a short one.
TEST_P(RecordFaultsTest, AnAnswerCutByALostConnectionIsToldNotTakenForAShortOne) {
    if (!Postgres()) {
        GTEST_SKIP() << "an embedded file has no server connection to lose";
    }
    const QString name = QStringLiteral("cut-by-server");
    const int backend = OpenStationConnection(name);
    ASSERT_NE(backend, 0);
    QSqlDatabase station = QSqlDatabase::database(name, false);
    // With 2,000,000 rows, part of the answer is still on its way when the server process is
    // killed.
    constexpr int kRows = 2000000;  // more than the sockets between them hold
    QSqlQuery rows = Database::Execute(
        station, QStringLiteral("SELECT g FROM generate_series(1, %1) g").arg(kRows));
    // The first row is read before the kill, so the query is already streaming.
    ASSERT_TRUE(rows.next());
    db->Exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {backend});
    int read = 1;
    // The loop just stops early: next() reports no failure of its own.
    while (rows.next()) {
        ++read;
    }
    EXPECT_LT(read, kRows);
    // RequireEnded tells a cut answer apart from a complete one, and reports the cut as
    // ConnectionLost.
    const RecordError error = Caught([&] { Database::RequireEnded(rows); });
    EXPECT_EQ(error.fault(), RecordFault::ConnectionLost);
    // The query and the handle are released before the connection is closed.
    rows = QSqlQuery();
    station = QSqlDatabase();
    Database::CloseConnection(name);
}

TEST_P(RecordFaultsTest, APasswordInAFailedStatementNeverReachesTheLog) {
    const LogReader log;
    // The role does not exist, so the statement fails and gets logged.
    EXPECT_THROW(Database::Execute(Database::Connection(),
                                   QStringLiteral("ALTER ROLE no_such_role_h1 LOGIN PASSWORD "
                                                  "'hunter''2' VALID UNTIL 'infinity'")),
                 RecordError);
    const QString logged = log.Added();
    // The whole quoted password, including its doubled quote, is masked, while the rest of the
    // statement is logged as it was.
    EXPECT_TRUE(logged.contains(QStringLiteral("PASSWORD '***' VALID UNTIL 'infinity'")))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("hunter")));
}

// ---------------------------------------------------------------------------------------
// A save that cannot write what was changed says so, and writes nothing

TEST_P(RecordFaultsTest, ASaveThatCannotWriteAChangeRefusesItAndWritesNothing) {
    PlantFixture plant{*db};
    const int company = plant.Company(QStringLiteral("RBH"));
    const int grade = plant.Grade(QStringLiteral("RBH-803-10"), company, 2010,
                                  QStringLiteral("RBH"), QStringLiteral("803"));
    // The stage is created with Copies set to 2, the value checked after each refused save.
    const int stageId = plant.Stage(plant.Run(QStringLiteral("RL"), 1), grade, 0, 2);
    const QString stageCriteria = KeyCriteria(QStringLiteral("PrizedHeaderStageId"), stageId);
    struct Case {
        const char* what;
        std::function<void(PrizedHeaderStage&)> change;
        const char* named;
    };
    // The three cases are a column from a joined table, a stored column changed together with such
    // a column, and a change to the stored row's key.
    const Case cases[] = {
        {"a column of another table",
         [](PrizedHeaderStage& s) { s.SetGradeCode(QStringLiteral("OTHER")); }, "GradeCode"},
        {"with a column it stores",
         [](PrizedHeaderStage& s) {
             s.SetCopies(7);
             s.SetCompanyCode(QStringLiteral("JTI"));
         },
         "CompanyCode"},
        {"the key of a stored row", [](PrizedHeaderStage& s) { s.SetPrizedHeaderStageId(999); },
         "PrizedHeaderStageId"},
    };
    for (const Case& c : cases) {
        PrizedHeaderStage stage;
        ASSERT_TRUE(stage.LoadWhere(stageCriteria));
        c.change(stage);
        const RecordError error = Caught([&] { stage.Save(); });
        // The message opens with the column that cannot be written.
        EXPECT_TRUE(error.message().startsWith(QString::fromLatin1(c.named)))
            << c.what << ": " << error.message().toStdString();
        EXPECT_TRUE(error.message().endsWith(QStringLiteral("Nothing Was Saved"))) << c.what;
        // The record keeps its changes, so the operator can correct them.
        EXPECT_TRUE(stage.IsChanged()) << c.what;  // what was typed is kept
        // Copies is still 2 even in the case that also changed Copies: a refused save writes
        // nothing at all.
        EXPECT_EQ(db->Scalar(QStringLiteral("SELECT Copies FROM prizedheaderstage WHERE "
                                            "PrizedHeaderStageId = ?"),
                             {stageId})
                      .toInt(),
                  2)
            << c.what;
    }
    // The grade table behind the joined column is unchanged.
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT GradeCode FROM grade WHERE GradeId = ?"), {grade})
                  .toString(),
              QStringLiteral("RBH-803-10"));

    // A fresh record that changes only a stored column saves normally.
    PrizedHeaderStage stage;  // what the class stores still saves
    stage.LoadWhere(stageCriteria);
    stage.SetCopies(5);
    stage.Save();
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT Copies FROM prizedheaderstage WHERE "
                                        "PrizedHeaderStageId = ?"),
                         {stageId})
                  .toInt(),
              5);
}

// ---------------------------------------------------------------------------------------
// Criteria call no function but the known ones, and read numbers alike

TEST(CriteriaCalls, OnlyKnownFunctionsMayBeCalled) {
    // Refused calls include variants in letter case, a newline before the parenthesis, a
    // schema-qualified name, a call inside a subquery's FROM, cast, and pg_catalog.upper. The last
    // shows that a permitted name is refused once it is qualified.
    const char* refused[] = {
        "set_config('standard_conforming_strings', 'off', false) = 'off'",
        "CompanyCode = SET_CONFIG\n('standard_conforming_strings', 'off', false)",
        "CompanyCode = pg_catalog.set_config ('a.b', 'c', false)",
        "CompanyId = (select count(*) from set_config('a.b', 'c', false))",
        "CompanyId in (select 1 from pg_sleep(5))",
        "CompanyCode = current_setting('standard_conforming_strings')",
        "CompanyCode = load_extension('x')",
        "CompanyCode = cast(1 as text)",
        "CompanyCode = pg_catalog.upper('x')",
        "CompanyId = lo_import('/etc/passwd')",
        "CompanyCode = ünknown('x')",
    };
    for (const char* criteria : refused) {
        try {
            CheckCriteria(QString::fromUtf8(criteria));
            ADD_FAILURE() << "accepted: " << criteria;
        } catch (const RecordError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("Is Not One A Criteria May Call")))
                << error.message().toStdString();
        }
    }
    // Permitted calls include upper, lower, length, coalesce, abs, nullif, substr, max, count and
    // exists, plus IN lists and subqueries. A function name inside quoted text is not a call.
    const char* accepted[] = {
        "upper(CompanyCode) = 'RBH' AND lower(CompanyName) LIKE 'o%'",
        "length(CompanyCode) < 4 AND coalesce(CompanyName, '') <> '' AND abs(CompanyId) > 0",
        "nullif(CompanyCode, '') IS NOT NULL AND substr(CompanyCode, 1, 1) = 'R'",
        "CompanyId in (1, 2) AND (CompanyId = 1 OR CompanyId = 2) AND NOT (CompanyId = 3)",
        "ContainerProfileId not in (SELECT gc.ContainerProfileId FROM gradecase gc WHERE "
        "gc.GradeId = 5)",
        "CompanyId = (select max(CompanyId) from company) AND exists (select 1 from company)",
        "dbo.udfuserdefstring('Grade', GradeId, '|') = ''",
        "CompanyName = 'set_config(''a'', ''b'', false)'",  // text, not a call
    };
    for (const char* criteria : accepted) {
        EXPECT_NO_THROW(CheckCriteria(QString::fromUtf8(criteria))) << criteria;
    }
    // The dispatcher's whole queries may call any function (read-only, with a time-out).
    EXPECT_NO_THROW(CheckQueryText(QStringLiteral("select pg_sleep(600) as n")));
    EXPECT_THROW(CheckQueryText(QStringLiteral("select 1; select 2")), RecordError);
}

TEST(CriteriaCalls, NumbersMustBePlainDecimal) {
    // Hex, binary, octal, underscores, trailing letters, a bare exponent and doubled points are
    // all refused, so both engines read every number the same way.
    const char* refused[] = {"CompanyId = 0x1F",  "CompanyId = 0X1f",  "CompanyId = 1_000",
                             "CompanyId = 12abc", "CompanyId = 1e",    "CompanyId = 1e+",
                             "CompanyId = 1.2.3", "CompanyId = 0b101", "CompanyId = 0o17",
                             "CompanyId = 1e5x",  "CompanyId = .5.5"};
    for (const char* criteria : refused) {
        try {
            CheckCriteria(QString::fromUtf8(criteria));
            ADD_FAILURE() << "accepted: " << criteria;
        } catch (const RecordError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("Is Not Written In Plain Decimal")))
                << error.message().toStdString();
        }
    }
    // Leading zeros, exponents, a leading or trailing point and an attached sign are accepted.
    // Digits inside names and quoted text are not numbers.
    for (const char* criteria : {"CompanyId = 31", "CompanyId = 007", "CompanyId < 1e2",
                                 "CompanyId = 3.1E+1", "CompanyId > .5", "CompanyId < 5.",
                                 "CompanyId=-1", "Code2 = 'x0x1F' AND t.Col1 = 1", "a1b2 = 3"}) {
        EXPECT_NO_THROW(CheckCriteria(QString::fromUtf8(criteria))) << criteria;
    }
}

TEST_P(RecordFaultsTest, NoCriteriaChangesTheSessionAndQuotedTextStaysText) {
    PlantFixture plant{*db};
    plant.Company(QStringLiteral("RBH"));
    plant.Company(QStringLiteral("JTI"));
    Company company;
    // The set_config criteria is refused before anything runs, and on PostgreSQL the session
    // setting reads "on" afterwards.
    EXPECT_THROW(company.LoadWhere(QStringLiteral(
                     "set_config('standard_conforming_strings', 'off', false) = 'off'")),
                 RecordError);
    if (Postgres()) {
        QSqlQuery setting = Database::Execute(Database::Connection(),
                                              QStringLiteral("SHOW standard_conforming_strings"));
        ASSERT_TRUE(setting.next());
        EXPECT_EQ(setting.value(0).toString(), QStringLiteral("on"));
    }
    // A backslash before the closing quote stays a backslash: the text cannot widen the query.
    const QString hostile = QStringLiteral("x\\' OR CompanyId > 0 OR CompanyCode = '");
    // If the backslash escaped the quote, "OR CompanyId > 0" would match every row. SqlText keeps
    // the whole text as one literal, which matches none.
    EXPECT_EQ(CountCompanies(QStringLiteral("CompanyCode = ") + SqlText(hostile)), 0);
    EXPECT_EQ(CountCompanies(QStringLiteral("CompanyCode LIKE ") + SqlText(hostile)), 0);
}

TEST_P(RecordFaultsTest, KnownFunctionsAndNumbersAnswerAlikeOnBothEngines) {
    PlantFixture plant{*db};
    // Forty companies, C01 to C40, are made, with ids 1 to 40. Odd-numbered ones are named "Odd"
    // and even ones get an empty name.
    for (int i = 1; i <= 40; ++i) {
        plant.Company(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')),
                      i % 2 ? QStringLiteral("Odd") : QStringLiteral(""));
    }
    struct Case {
        const char* criteria;
        int expected;
    } cases[] = {
        {"CompanyId = 31", 1},
        {"CompanyId = 031", 1},
        {"CompanyId = 3.1e1", 1},
        {"CompanyId < 1e1", 9},
        {"CompanyId <= 10.", 10},
        {"CompanyId * 2 = 62", 1},
        {"CompanyId / 2 = 15", 2},  // whole numbers divide to a whole number on both
        {"upper(CompanyCode) = 'C07'", 1},
        {"lower(CompanyCode) LIKE 'c0%'", 9},
        {"length(CompanyCode) = 3", 40},
        {"substr(CompanyCode, 2, 1) = '1'", 10},
        {"coalesce(nullif(CompanyName, ''), 'none') = 'none'", 20},
        {"abs(CompanyId - 40) < 2", 2},
        {"CompanyId = (select max(CompanyId) from company)", 1},
        {"CompanyId in (select min(CompanyId) from company) OR CompanyId = 2", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountCompanies(QString::fromLatin1(c.criteria)), c.expected) << c.criteria;
    }
    // A hex number is refused at the load too, not only when the criteria is checked.
    EXPECT_THROW(CountCompanies(QStringLiteral("CompanyId = 0x1F")), RecordError);
}

// ---------------------------------------------------------------------------------------
// Letter case outside ASCII: the same answer on both engines

TEST_P(RecordFaultsTest, LettersOutsideAsciiCompareWithoutCaseOnBothEngines) {
    PlantFixture plant{*db};
    plant.Company(QStringLiteral("ÜNÏ"), QStringLiteral("ÜNÏCÖDÉ"));
    plant.Company(QStringLiteral("ÄRG"), QStringLiteral("Ärger & Söhne"));
    plant.Company(QStringLiteral("ÉTÉ"), QStringLiteral("100% été"));
    plant.Company(QStringLiteral("ASC"), QStringLiteral("ascii"));
    struct Case {
        const char* criteria;
        int expected;
    } cases[] = {
        {"CompanyName = 'ünïcödé'", 1},
        {"CompanyName = 'ÜNÏCÖDÉ'", 1},
        {"CompanyCode = 'üNï'", 1},
        {"CompanyName LIKE 'ünï%'", 1},
        {"CompanyName LIKE '%CÖD%'", 1},
        {"CompanyName LIKE 'ärg_r%'", 1},
        {"CompanyName LIKE '_RGER%'", 1},
        {"CompanyName LIKE '100!% ÉTÉ' ESCAPE '!'", 1},
        {"CompanyName LIKE '100!%%' ESCAPE '!'", 1},
        {"CompanyName NOT LIKE '%é%' AND CompanyId > 0", 2},
        {"CompanyCode in ('üNÏ', 'äRG')", 2},
        {"upper(CompanyName) = 'ÄRGER & SÖHNE'", 1},
        {"lower(CompanyName) = 'ärger & söhne'", 1},
        {"CompanyName = 'ASCII'", 1},
        {"CompanyName = 'unicode'", 0},  // no letter is taken for another
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountCompanies(QString::fromUtf8(c.criteria)), c.expected) << c.criteria;
    }
    // Sorting ignores case too; the grade lookup's index answers the same.
    Company sorted;
    sorted.LoadWhere(QStringLiteral("CompanyId > 0 ORDER BY CompanyName"));
    QStringList names;
    for (; !sorted.EndOfSet(); sorted.MoveNext()) {
        names << sorted.CompanyName();
    }
    // Digits sort first, and the other names sort with case ignored.
    EXPECT_EQ(names, (QStringList{QStringLiteral("100% été"), QStringLiteral("ascii"),
                                  QStringLiteral("Ärger & Söhne"), QStringLiteral("ÜNÏCÖDÉ")}));
    const int company = plant.Company(QStringLiteral("G"));
    plant.Grade(QStringLiteral("ÄB1-Ö"), company, 2011, QStringLiteral("G"), QStringLiteral("AB1"));
    GradeListEntry grades;
    // A grade code of mixed case outside ASCII is found by equality and by LIKE.
    EXPECT_TRUE(grades.LoadWhere(QStringLiteral("GradeCode = 'äb1-ö'")));
    EXPECT_TRUE(grades.LoadWhere(QStringLiteral("GradeCode LIKE 'äB1%'")));
}

// A unique name is unique whatever the case of its letters, as on the plant server.
TEST_P(RecordFaultsTest, UniqueNamesIgnoreLetterCaseOutsideAscii) {
    User first;
    first.AddNew();
    first.SetUserName(QStringLiteral("Ömer Çelik"));
    first.Save();
    User second;
    second.AddNew();
    second.SetUserName(QStringLiteral("ömer çelik"));
    const LogReader log;
    // Any failure prints the log entries added during the save.
    EXPECT_EQ(Caught([&] { second.Save(); }).fault(), RecordFault::Conflict)
        << log.Added().toStdString();
    if (!Postgres()) {
        // On SQLite, the unique index stays consistent with the case rule after the refused
        // insert.
        EXPECT_EQ(db->Scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
    }
}

// A file made before, its text indexes ordered by SQLite's own NOCASE, is brought to the
// new order when the program connects to it.
TEST(UnicodeCaseUpgrade, AnOlderFilesTextIndexesAreRebuiltOnConnect) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("older.db"));
    const QString connection = QStringLiteral("older-file");
    {
        // As an older Tolvane made it: no letter case rules of our own registered.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        Schema::Migrate(db, 3);
        Database::SetLocalLogin(db, QStringLiteral("owner"), QStringLiteral("pw"));
        // SQLite's own NOCASE orders these Äm < ÄX < äa; folded they sort äa < äm < äx.
        for (const char* code : {"ÄX", "äa", "Äm", "B1"}) {
            Database::Execute(db,
                              QStringLiteral("INSERT INTO grade (GradeCode, PrizedCompanyCode, "
                                             "PrizedGradeCode) VALUES (?, 'G', 'B1')"),
                              {QString::fromUtf8(code)});
        }
        db.close();
    }
    // The connection is removed only after its handle has gone out of scope.
    QSqlDatabase::removeDatabase(connection);

    // Connecting through Database upgrades the file and rebuilds its text indexes in the folded
    // order.
    ASSERT_TRUE(Database::Connect(QStringLiteral("(local)"), path, QStringLiteral("owner"),
                                  QStringLiteral("pw")));
    EXPECT_EQ(Schema::CurrentVersion(Database::Connection()), Schema::LatestVersion());
    QSqlQuery check =
        Database::Execute(Database::Connection(), QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    check.finish();
    // Each code is looked up in a different letter case from the stored one.
    for (const char* code : {"äx", "ÄA", "äM", "b1"}) {
        GradeListEntry grade;
        EXPECT_TRUE(
            grade.LoadWhere(QStringLiteral("GradeCode = ") + SqlText(QString::fromUtf8(code))))
            << code;
    }
    Database::Disconnect();
}

// ---------------------------------------------------------------------------------------
// Codes no case barcode can carry are refused where a grade that prints labels gets them

TEST_P(RecordFaultsTest, CodesNoBarcodeCanCarryAreRefusedAndNothingIsLost) {
    PlantFixture plant{*db};
    const int company = plant.Company(QStringLiteral("RBH"));
    const int leaf = plant.GradeType(QStringLiteral("LEAF"), QStringLiteral("CASE"));
    const int stem = plant.GradeType(QStringLiteral("STEM"), QStringLiteral("STEM"));
    const int gradeId = plant.Grade(QStringLiteral("RBH-803-10"), company, 2010,
                                    QStringLiteral("RBH"), QStringLiteral("803"), leaf);
    struct Case {
        QString company;
        QString grade;
        const char* why;
    };
    // The refused cases show the limits: at most 13 characters for a company code and 15 for a
    // grade code, no "|", no control characters, printable ASCII only, and no blank at either end.
    const Case refused[] = {
        {QStringLiteral("ABCDEFGHIJKLMN"), QStringLiteral("803"), "Has 14 Characters"},
        {QStringLiteral("RBH"), QString(16, u'G'), "Has 16 Characters"},
        {QStringLiteral("R|H"), QStringLiteral("803"), "Holds A \"|\""},
        {QStringLiteral("RBH"), QStringLiteral("8\t3"), "Control Character"},
        {QStringLiteral("RBH"), QStringLiteral("ÄB"), "Printable ASCII"},
        {QStringLiteral("RBH "), QStringLiteral("803"), "Begins Or Ends With A Blank"},
    };
    for (const Case& c : refused) {
        Grade grade;
        ASSERT_TRUE(grade.LoadWhere(KeyCriteria(QStringLiteral("GradeId"), gradeId)));
        grade.SetPrizedCompanyCode(c.company);
        grade.SetPrizedGradeCode(c.grade);
        // The batch number changes too, which shows that the refusal drops the whole save.
        grade.SetJtiBatchNo(QStringLiteral("JB-1"));
        const RecordError error = Caught([&] { grade.Save(); });
        EXPECT_TRUE(
            error.message().startsWith(QStringLiteral("The Grade RBH-803-10 Was Not Saved")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.why)))
            << c.why << ": " << error.message().toStdString();
        EXPECT_FALSE(grade.Validate());
        EXPECT_EQ(grade.PrizedGradeCode(), c.grade);  // what was typed is kept for a fix
        // The stored row keeps its old codes, and its batch number stays empty.
        EXPECT_EQ(db->Strings(QStringLiteral("SELECT PrizedCompanyCode || '/' || PrizedGradeCode "
                                             "|| '/' || JtiBatchNo FROM grade WHERE GradeId = ?"),
                              {gradeId}),
                  QStringList{QStringLiteral("RBH/803/")});
    }

    // Codes a barcode carries save, and a label's barcode made of them reads them back.
    const Case printable[] = {{QStringLiteral("ABCDEFGHIJKLM"), QString(15, u'G'), ""},
                              {QStringLiteral("O'N"), QStringLiteral("K_L"), ""}};
    for (const Case& c : printable) {
        Grade grade;
        grade.LoadWhere(KeyCriteria(QStringLiteral("GradeId"), gradeId));
        grade.SetPrizedCompanyCode(c.company);
        grade.SetPrizedGradeCode(c.grade);
        EXPECT_NO_THROW(grade.Save());
        // A case with a net weight gives the view a label, whose barcode must decode back to the
        // same codes.
        plant.Case(gradeId, 1);
        db->Exec(QStringLiteral("UPDATE container SET NetWeight = 90.41 WHERE GradeId = ?"),
                 {gradeId});
        const QString barcode =
            db->Scalar(QStringLiteral("SELECT CaseBarcode FROM vprizedcaselabel WHERE GradeId = ?"),
                       {gradeId})
                .toString();
        const CaseBarcode::Fields read = CaseBarcode::Decode(barcode);
        EXPECT_TRUE(read.valid) << barcode.toStdString();
        EXPECT_EQ(read.companyCode, c.company);
        EXPECT_EQ(read.gradeCode, c.grade);
        // The case is removed, so the next pass starts with no container.
        db->Exec(QStringLiteral("DELETE FROM container WHERE GradeId = ?"), {gradeId});
    }

    // A stem grade prints no case barcode: its codes are its own affair.
    const int stemGrade = plant.Grade(QStringLiteral("FWK-STM"), company, 2011,
                                      QStringLiteral("FWK"), QStringLiteral("STM"), stem);
    Grade stems;
    stems.LoadWhere(KeyCriteria(QStringLiteral("GradeId"), stemGrade));
    // A grade of the STEM type accepts a code outside ASCII.
    stems.SetPrizedGradeCode(QStringLiteral("STÄM"));
    EXPECT_NO_THROW(stems.Save());
    // Changing what the grade does not print leaves stored codes alone.
    db->Exec(QStringLiteral("UPDATE grade SET PrizedGradeCode = 'BAD|' WHERE GradeId = ?"),
             {gradeId});
    Grade old;
    old.LoadWhere(KeyCriteria(QStringLiteral("GradeId"), gradeId));
    // Changing only the batch number leaves the codes unchecked, so the save goes through.
    old.SetJtiBatchNo(QStringLiteral("JB-2"));
    EXPECT_NO_THROW(old.Save());
}

// A new row counts as saved only once its statement has ended: on PostgreSQL the key it
// returns arrives before the commit, which can still fail (here a check deferred to the
// commit refuses it; a server that goes away while the commit waits for its standby gives
// the same order of answers).
TEST_P(RecordFaultsTest, ARowWhoseCommitFailsAfterItsKeyCameBackIsNotSaved) {
    if (db->Engine() != TestEngine::Postgres)
        GTEST_SKIP() << "a commit after the returned key is PostgreSQL's";
    // The deferred constraint trigger lets the INSERT and its returned key succeed, then raises an
    // error at commit.
    db->Exec(
        QStringLiteral("CREATE FUNCTION refuse_at_commit() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN RAISE EXCEPTION 'refused at commit'; END $$"));
    db->Exec(QStringLiteral(
        "CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER INSERT ON company DEFERRABLE "
        "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_at_commit()"));
    Company company;
    company.AddNew();
    company.SetCompanyCode(QStringLiteral("NEW"));
    company.SetCompanyName(QStringLiteral("Refused At Commit"));
    // The save has to report the failed commit, even though a key has already come back.
    const RecordError error = Caught([&] { company.Save(); });
    EXPECT_TRUE(
        error.message().startsWith(QStringLiteral("Database Error: The database could not "
                                                  "carry out the request")))
        << error.message().toStdString();
    // No company row remains after the failed commit.
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM company")).toInt(), 0);
}

INSTANTIATE_ON_BOTH_ENGINES(RecordFaultsTest);

}  // namespace
