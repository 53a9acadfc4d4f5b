/*
 * Runs the Database connection layer and the record classes against a real engine: most tests are
 * parameterised over PostgreSQL and the embedded SQLite file through EngineTest, whose db member
 * is the test database. They cover logins that do not open and the reasons given, case creation
 * from several connections at once, PostgreSQL server lists and servers that only read, and, for
 * the embedded file, its path rules, creation, write lock, open errors, schema migration and log
 * checkpoint. Tests that open named connections with OpenConnection or OpenSqliteFile release
 * their QSqlDatabase handles and then call CloseConnection, so no connection name is left over for
 * the next test.
 */
#include "Company.h"
#include "ConnectionsAtOnce.h"
#include "Database.h"
#include "EngineTest.h"
#include "Grade.h"
#include "PasswordHash.h"
#include "PlantFixture.h"
#include "PrizedCase.h"
#include "RecordError.h"
#include "Schema.h"
#include "Transaction.h"
#include "User.h"
#include "WalCheckpoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

namespace {

// Adds nothing to EngineTest; INSTANTIATE_ON_BOTH_ENGINES runs each of its tests once per engine.
class ConnectionTest : public EngineTest {};

// The quote in the login name and the blanks in the password check that credentials are used
// exactly as given: the trimmed password, an empty password, an unknown user and an SQL fragment
// as the user name all fail to open. After each attempt, both Database::IsConnected and a fresh
// Company must report the same state, so a failed ConnectAs leaves no usable default connection.
TEST_P(ConnectionTest, AWrongLoginIsAConnectionThatDoesNotOpen) {
    db->AddLogin(QStringLiteral("oper'ator"), QStringLiteral(" pass word "));
    struct Case {
        QString user, password;
        bool opens;
    } cases[] = {
        {QStringLiteral("oper'ator"), QStringLiteral(" pass word "), true},
        {QStringLiteral("oper'ator"), QStringLiteral("pass word"), false},
        {QStringLiteral("oper'ator"), QString(), false},
        {QStringLiteral("nobody"), QStringLiteral(" pass word "), false},
        {QStringLiteral("x'; DROP TABLE company; --"), QStringLiteral("x"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db->ConnectAs(c.user, c.password), c.opens) << c.user.toStdString();
        EXPECT_EQ(Database::IsConnected(), c.opens);
        EXPECT_EQ(Company().IsConnected(), c.opens);
    }
    EXPECT_TRUE(db->ConnectAsAdmin());
    EXPECT_NO_THROW(Company().LoadWhere(QString()));
    // A database name that does not exist fails even with the administrator's credentials.
    EXPECT_FALSE(Database::Connect(db->Server(), db->Name() + QStringLiteral("_missing"),
                                   db->AdminUser(), db->AdminPassword()));
}

// A connection that does not open says why, for an administrator, and never repeats the
// password it was given; one that opens has nothing to say.
TEST_P(ConnectionTest, ARefusedConnectionCarriesItsReason) {
    db->AddLogin(QStringLiteral("packer"), QStringLiteral("Right-Pw"));
    struct Case {
        const char* what;
        QString database, user, password;
        const char* reasonPart;  // empty: it opens
    } cases[] = {
        {"the right login", db->Name(), QStringLiteral("packer"), QStringLiteral("Right-Pw"), ""},
        {"a wrong password", db->Name(), QStringLiteral("packer"), QStringLiteral("Wrong-Pw"),
         "packer"},
        {"an unknown login", db->Name(), QStringLiteral("stranger"), QStringLiteral("Right-Pw"),
         "stranger"},
        {"a missing database", db->Name() + QStringLiteral("_missing"), db->AdminUser(),
         db->AdminPassword(), "_missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConnectOutcome outcome = Database::OpenConnection(
            QStringLiteral("reasons"), db->Server(), c.database, c.user, c.password);
        // An empty reasonPart marks the row that opens. Because contains("") is true for any text,
        // the next contains check passes trivially there, while the isEmpty check demands that no
        // reason is given.
        const bool opens = *c.reasonPart == '\0';
        EXPECT_EQ(outcome.IsOpen(), opens) << outcome.Reason().toStdString();
        EXPECT_EQ(Database::IsOpen(QStringLiteral("reasons")), opens);
        EXPECT_EQ(outcome.Reason().isEmpty(), opens) << outcome.Reason().toStdString();
        EXPECT_TRUE(outcome.Reason().contains(QString::fromLatin1(c.reasonPart)))
            << outcome.Reason().toStdString();
        EXPECT_FALSE(outcome.Reason().contains(c.password)) << outcome.Reason().toStdString();
        // Each row reopens under the name "reasons", so the connection is closed before the next
        // row.
        Database::CloseConnection(QStringLiteral("reasons"));
    }
}

// A login without administrator rights must be able to create cases, load and update a Grade and
// run the label query, whose dbo.udfuserdefstring call AdaptSql rewrites for the engine
// Schema::EngineOf reports.
TEST_P(ConnectionTest, AnOperatorLoginWorksThroughTheRecordLibrary) {
    PlantFixture plant{*db};
    const int company = plant.Company(QStringLiteral("RBH"));
    const int grade = plant.Grade(QStringLiteral("803F"), company, 2010, QStringLiteral("RBH"),
                                  QStringLiteral("803"));
    db->AddLogin(QStringLiteral("station1"), QStringLiteral("s3cret"));
    ASSERT_TRUE(db->ConnectAs(QStringLiteral("station1"), QStringLiteral("s3cret")));
    PrizedCase cases;
    // CreateCases returns how many cases it created: starting at 1, three of them give 3, and
    // LastPrizedCase(true) then reports case 3.
    EXPECT_EQ(cases.CreateCases(grade, 1, 3, 1, 0, 1, QDate(2010, 1, 1)), 3);
    Grade loaded;
    ASSERT_TRUE(loaded.LoadWhere(QStringLiteral("GradeId = %1").arg(grade)));
    EXPECT_EQ(loaded.LastPrizedCase(true), 3);
    loaded.FindStationRetag(1);
    loaded.SetLastRetag(3);
    QSqlDatabase connection = Database::Connection();
    QSqlQuery label(connection);
    EXPECT_TRUE(label.exec(Database::AdaptSql(
        QStringLiteral("select *, dbo.udfuserdefstring('Grade', %1, '|') UserStringGrade from "
                       "vprizedcaselabel where gradeid = %1")
            .arg(grade),
        Schema::EngineOf(connection))));
}

// Four connections create 1–6000, 3001–9000, 5001–7000 and 8001–9000 at once. The union is 1–9000,
// so exactly 9000 distinct rows with a maximum of 9000 must exist. The created counts summed over
// all threads must also be 9000: each number is counted by the one connection that inserted it,
// and the overlaps are skipped rather than duplicated or failed.
TEST_P(ConnectionTest, TwoConnectionsCreatingOverlappingRangesLoseAndDuplicateNothing) {
    PlantFixture plant{*db};
    const int company = plant.Company(QStringLiteral("RBH"));
    const int grade = plant.Grade(QStringLiteral("803F"), company, 2010, QStringLiteral("RBH"),
                                  QStringLiteral("803"));
    struct Range {
        int start, howMany;
    };
    const Range ranges[] = {{1, 6000}, {3001, 6000}, {5001, 2000}, {8001, 1000}};
    // Atomic because the lambda runs on several threads at once.
    std::atomic<int> created{0};
    // Each call gets its own connection name and its index into ranges; the returned count of
    // failed calls must be 0.
    const int failures = RunOnConnectionsAtOnce(
        *db, static_cast<int>(std::size(ranges)), [&](const QString& connection, int i) {
            PrizedCase cases;
            cases.UseConnection(connection);
            created += cases.CreateCases(grade, ranges[i].start, ranges[i].howMany, i, 0, 1,
                                         QDate(2010, 1, 1));
        });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(created.load(), 9000);
    EXPECT_EQ(plant.Count(QStringLiteral("SELECT COUNT(*) FROM container")), 9000);
    EXPECT_EQ(plant.Count(QStringLiteral("SELECT COUNT(DISTINCT ContainerNumber) FROM container")),
              9000);
    EXPECT_EQ(plant.Count(QStringLiteral("SELECT MAX(ContainerNumber) FROM container")), 9000);
}

TEST_P(ConnectionTest, ACaseAnotherStationWritesDuringTheCreationIsKeptOnceAndNotCounted) {
    PlantFixture plant{*db};
    const int company = plant.Company(QStringLiteral("RBH"));
    const int grade = plant.Grade(QStringLiteral("803F"), company, 2010, QStringLiteral("RBH"),
                                  QStringLiteral("803"));
    // The other station's case 500 is written but not committed when the creation of
    // 1 to 1000 starts; it commits while the creation waits for it. The creation skips it
    // whichever of the two comes first.
    std::latch written(1);
    std::atomic<bool> committed{false};
    // The other station opens its own named connection inside the thread, because a Qt database
    // connection may only be used on the thread that created it.
    std::thread station([&] {
        const QString name = QStringLiteral("other-station");
        ASSERT_TRUE(Database::OpenConnection(name, db->Server(), db->Name(), db->AdminUser(),
                                             db->AdminPassword()));
        {
            // The Transaction stays open across the sleep and commits only afterwards, so the row
            // is visible to the creation only once it has been waiting.
            Transaction transaction(Database::Connection(name));
            Database::Execute(Database::Connection(name),
                              QStringLiteral("INSERT INTO container (GradeId, ContainerNumber, "
                                             "ContainerStatus) VALUES (?, 500, 'IN')"),
                              {grade});
            written.count_down();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            transaction.Commit();
            committed = true;
        }
        Database::CloseConnection(name);
    });
    written.wait();

    PrizedCase cases;
    const int created = cases.CreateCases(grade, 1, 1000, 1, 0, 1, QDate(2010, 1, 1));
    // Joined before committed is read, so the commit has surely happened by the time the counts
    // are checked: 999 created, 1000 rows, and case 500 kept once with the other station's 'IN'
    // status.
    station.join();

    EXPECT_TRUE(committed.load());
    EXPECT_EQ(created, 999);
    EXPECT_EQ(plant.Count(QStringLiteral("SELECT COUNT(*) FROM container")), 1000);
    EXPECT_EQ(plant.Count(QStringLiteral("SELECT COUNT(*) FROM container WHERE ContainerNumber "
                                         "= 500 AND ContainerStatus = 'IN'")),
              1);
}

// On PostgreSQL, a user whose AdministratorFlag is 'N' may save a new password for itself, but
// saving the flag as 'Y' throws RecordError and leaves the stored row at 'N'.
TEST_P(ConnectionTest, AServerOperatorCanChangeAPasswordButNotTheRights) {
    if (GetParam() != TestEngine::Postgres) {
        GTEST_SKIP() << "an embedded file is the station's own: its logins may change it all";
    }
    db->Insert(QStringLiteral("users"), QStringLiteral("UserId"),
               QStringLiteral("UserName, AdministratorFlag"),
               {QStringLiteral("op2"), QStringLiteral("N")});
    db->AddLogin(QStringLiteral("op2"), QStringLiteral("pw2"));
    ASSERT_TRUE(db->ConnectAs(QStringLiteral("op2"), QStringLiteral("pw2")));
    User user;
    ASSERT_TRUE(user.LoadWhere(QStringLiteral("UserName = 'op2'")));
    user.SetPassword(QStringLiteral("pw2"));
    EXPECT_NO_THROW(user.Save());
    user.SetAdministratorFlag(QStringLiteral("Y"));
    EXPECT_THROW(user.Save(), RecordError);
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT AdministratorFlag FROM users")).toString(),
              QStringLiteral("N"));
}

// The Server box names the primary and its standbys: "db1,db2:5433". The connection opens
// to the one of them that takes writes, whichever place it has in the list.
TEST_P(ConnectionTest, AServerListOpensToTheServerThatWrites) {
    if (db->Engine() != TestEngine::Postgres)
        GTEST_SKIP() << "a list of servers is PostgreSQL's";
    const QString server = db->Server();
    const QString down = QStringLiteral("127.0.0.1:1");  // no server listens on port 1
    struct Case {
        QString servers;
        bool opens;
        const char* reasonPart;
    } cases[] = {
        {down + u',' + server, true, ""},
        {server + QStringLiteral(" , ") + down, true, ""},
        {QStringLiteral("[::1]:1,") + server, true, ""},
        {down + QStringLiteral(",127.0.0.1:2"), false, "127.0.0.1"},
        {server + u',', false, "not valid"},
        {u',' + server, false, "not valid"},
        {server + QStringLiteral(",127.0.0.1:x"), false, "not valid"},
        {server + QStringLiteral(",127.0.0.1:70000"), false, "not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.servers.toStdString());
        const ConnectOutcome outcome = Database::OpenConnection(
            QStringLiteral("list"), c.servers, db->Name(), db->AdminUser(), db->AdminPassword());
        EXPECT_EQ(outcome.IsOpen(), c.opens) << outcome.Reason().toStdString();
        EXPECT_TRUE(outcome.Reason().contains(QString::fromLatin1(c.reasonPart)))
            << outcome.Reason().toStdString();
        if (c.opens) {
            // Creating a temporary table proves the connection reached a server that takes writes.
            EXPECT_NO_THROW(Database::Execute(Database::Connection(QStringLiteral("list")),
                                              QStringLiteral("CREATE TEMPORARY TABLE w (x int)")));
        }
        Database::CloseConnection(QStringLiteral("list"));
    }
}

// A station still connected to a server that stopped taking writes (its administrator
// fenced it off before a switch to the standby) is told so plainly when a write is refused,
// with nothing changed; once its server has said it only reads, the next action connects to
// a server that writes, and finds none while every one of them only reads.
TEST_P(ConnectionTest, AServerThatOnlyReadsIsToldPlainlyAndTheNextActionFindsOneThatWrites) {
    if (db->Engine() != TestEngine::Postgres)
        GTEST_SKIP() << "a server that only reads is PostgreSQL's";
    PlantFixture plant{*db};
    const int grade = plant.Grade(QStringLiteral("803F"), plant.Company(QStringLiteral("RBH")),
                                  2010, QStringLiteral("RBH"), QStringLiteral("803"));
    db->AddLogin(QStringLiteral("station1"), QStringLiteral("s3cret"));
    ASSERT_TRUE(db->ConnectAs(QStringLiteral("station1"), QStringLiteral("s3cret")));
    const QString insert =
        QStringLiteral("INSERT INTO container (GradeId, ContainerNumber) VALUES (%1, 1)")
            .arg(grade);

    // A write the server refuses because the transaction only reads (SQLSTATE 25006).
    {
        // SET TRANSACTION READ ONLY makes only this transaction read-only, so the refused insert
        // is produced without touching any server setting; the message must be plain and must not
        // repeat the SQL.
        Transaction transaction(Database::Connection());
        Database::Execute(Database::Connection(), QStringLiteral("SET TRANSACTION READ ONLY"));
        try {
            Database::Execute(Database::Connection(), insert);
            ADD_FAILURE() << "a transaction that only reads wrote";
        } catch (const RecordError& error) {
            EXPECT_EQ(error.fault(), RecordFault::ServerReadOnly);
            EXPECT_EQ(error.message(),
                      QStringLiteral("The Database Server Only Reads Now: It Is No Longer The "
                                     "Plant's Writable Server. Nothing Was Changed By This "
                                     "Action; Try It Again, And Tolvane Connects To The Server "
                                     "That Writes."));
            EXPECT_FALSE(error.message().contains(QStringLiteral("INSERT")));
        }
    }

    // The server fenced off: new sessions only read, and so does the station's own, which
    // the server reports to it.
    const QString fence = QStringLiteral("ALTER DATABASE %1 %2 default_transaction_read_only");
    // The destructor resets the database setting even when a failed assertion or an exception ends
    // the test early, so later tests never run against a database that only reads; it repeats the
    // reset already done below, which changes nothing.
    struct Unfence {
        const TestDatabase& db;
        QString sql;
        ~Unfence() { db.Exec(sql); }
    } unfence{*db, fence.arg(db->Name(), QStringLiteral("RESET"))};
    // ALTER DATABASE affects only new sessions, so the next statement sets the station's existing
    // session too.
    db->Exec(fence.arg(db->Name(), QStringLiteral("SET")) + QStringLiteral(" = on"));
    Database::Execute(Database::Connection(),
                      QStringLiteral("SET default_transaction_read_only = on"));
    PrizedCase cases;
    try {
        // The creation against a server that only reads must throw with fault ConnectionLost and
        // write no rows.
        cases.CreateCases(grade, 1, 3, 1, 0, 1, QDate(2010, 1, 1));
        ADD_FAILURE() << "a server that only reads was taken for the writable one";
    } catch (const RecordError& error) {
        EXPECT_EQ(error.fault(), RecordFault::ConnectionLost) << error.message().toStdString();
    }
    EXPECT_EQ(plant.Count(QStringLiteral("SELECT COUNT(*) FROM container")), 0);

    // With the fence lifted, the same PrizedCase creates all three cases on its next action.
    db->Exec(fence.arg(db->Name(), QStringLiteral("RESET")));
    EXPECT_EQ(cases.CreateCases(grade, 1, 3, 1, 0, 1, QDate(2010, 1, 1)), 3);
    EXPECT_EQ(plant.Count(QStringLiteral("SELECT COUNT(*) FROM container")), 3);
}

INSTANTIATE_ON_BOTH_ENGINES(ConnectionTest);

// ---------------------------------------------------------------------------------------
// The embedded database file

// The cost of a new hash is the build's (or one a program sets in code): the variable that
// once lowered it is no longer read.
TEST(PasswordHashCost, TheEnvironmentNeverLowersIt) {
    // The build's cost is saved first and, together with the environment variable, restored last.
    // With the variable set, each cost set in code must still produce a hash carrying its own
    // memory and time parameters and verify the password.
    const PasswordHash::Cost build = PasswordHash::CurrentCost();
    qputenv("TOLVANE_PWHASH_LIMITS", "min");
    struct Case {
        PasswordHash::Cost cost;
        const char* parameters;  // as the hash names them
    };
    for (const Case& c : {Case{PasswordHash::Cost::Interactive, "$m=65536,t=2,"},
                          Case{PasswordHash::Cost::Minimum, "$m=8,t=1,"}}) {
        PasswordHash::SetCost(c.cost);
        const QString hash = PasswordHash::Hash(QStringLiteral("cost-pw"));
        EXPECT_TRUE(hash.contains(QString::fromLatin1(c.parameters))) << hash.toStdString();
        EXPECT_TRUE(PasswordHash::Verify(hash, QStringLiteral("cost-pw")));
    }
    // Restores the build's cost, so later tests hash at the cost they expect.
    PasswordHash::SetCost(build);
    qunsetenv("TOLVANE_PWHASH_LIMITS");
}

// A relative name resolves under LocalDataFolder. Connecting to a missing file fails without
// creating it. "(local)" and "(LOCAL)" both select the embedded file, and the user "SA" is
// accepted for a file created with "sa". Creating over an existing file throws.
TEST(EmbeddedDatabase, ARelativeNameIsLookedUpInTheDataFolder) {
    const QString name = QStringLiteral("relative-test.db");
    const QString path = Database::LocalDatabasePath(name);
    EXPECT_TRUE(path.startsWith(Database::LocalDataFolder()));
    EXPECT_TRUE(path.contains(QStringLiteral("/tolvane/")));
    QFile::remove(path);
    EXPECT_FALSE(Database::Connect(QStringLiteral("(local)"), name, QStringLiteral("a"),
                                   QStringLiteral("b")));
    EXPECT_FALSE(QFileInfo::exists(path));  // connecting never creates a file
    Database::CreateLocalDatabase(path, QStringLiteral("sa"), QStringLiteral("pw"));
    EXPECT_TRUE(Database::Connect(QStringLiteral("(LOCAL)"), name, QStringLiteral("SA"),
                                  QStringLiteral("pw")));
    Database::Disconnect();
    EXPECT_THROW(Database::CreateLocalDatabase(path, QStringLiteral("sa"), QStringLiteral("pw")),
                 RecordError);  // an existing file is left alone
    EXPECT_TRUE(Database::Connect(QStringLiteral("(local)"), name, QStringLiteral("sa"),
                                  QStringLiteral("pw")));
    Database::Disconnect();
    QFile::remove(path);
}

// A name starting with ":" is a file of the data folder too: neither a Qt resource nor
// SQLite's ":memory:" (tolvane-admin create :memory: wrote into the current folder).
TEST(EmbeddedDatabase, OnlyANameStartingWithASlashIsOutsideTheDataFolder) {
    // The rows show that the path is also cleaned: "/srv//a/../plant.db" becomes "/srv/plant.db".
    const QString folder = Database::LocalDataFolder();
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {":memory:", folder + QStringLiteral("/:memory:")},
        {":x.db", folder + QStringLiteral("/:x.db")},
        {"plant.db", folder + QStringLiteral("/plant.db")},
        {"/srv/plant.db", QStringLiteral("/srv/plant.db")},
        {"/srv//a/../plant.db", QStringLiteral("/srv/plant.db")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Database::LocalDatabasePath(QString::fromUtf8(c.name)), c.path) << c.name;
    }
}

// A blank user or an empty password throws before anything is written, so the folder stays empty;
// a folder that cannot be created throws too.
TEST(EmbeddedDatabase, AFailedCreationLeavesNoFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("new.db"));
    EXPECT_THROW(Database::CreateLocalDatabase(path, QStringLiteral("  "), QStringLiteral("pw")),
                 RecordError);
    EXPECT_THROW(Database::CreateLocalDatabase(path, QStringLiteral("sa"), QString()), RecordError);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_THROW(Database::CreateLocalDatabase(QStringLiteral("/proc/no/such/place.db"),
                                               QStringLiteral("sa"), QStringLiteral("pw")),
                 RecordError);
}

// udfuserdefstring, written in mixed case with blanks, must run on a file opened by
// OpenSqliteFile: it joins the StringValue rows of Grade 5 in Sequence order with the separator,
// so 'A' and 'B' give "A|B".
TEST(EmbeddedDatabase, TheDispatcherOpensTheFileWithTheSameFunctions) {
    TestDatabase db(TestEngine::Sqlite);
    db.Exec(
        QStringLiteral("INSERT INTO userdefinedstring (TableName, RecordId, Sequence, StringValue) "
                       "VALUES ('Grade', 5, 1, 'A'), ('Grade', 5, 2, 'B')"));
    QSqlDatabase label = Database::OpenSqliteFile(db.Name(), QStringLiteral("dispatcher"));
    ASSERT_TRUE(label.isOpen());
    {
        QSqlQuery query(label);
        ASSERT_TRUE(query.exec(
            Database::AdaptSql(QStringLiteral("select DBO.udfuserdefstring( 'grade', 5, '|' ) x"),
                               SqlEngine::Sqlite)));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("A|B"));
    }
    // The handle is released before CloseConnection, so no copy of the connection is still in use
    // when it is closed.
    label = QSqlDatabase();
    Database::CloseConnection(QStringLiteral("dispatcher"));
}

// A connection that finds the file's write lock taken waits for it and then writes: the
// statement is not refused while the other connection's transaction is still open.
TEST(EmbeddedDatabase, AWriteWaitsForTheLockAnotherConnectionHolds) {
    // BEGIN IMMEDIATE takes the file's write lock at once, and the insert keeps it held until the
    // COMMIT below.
    TestDatabase db(TestEngine::Sqlite);
    QSqlDatabase holder = Database::OpenSqliteFile(db.Name(), QStringLiteral("holder"));
    {
        QSqlQuery begin(holder);
        ASSERT_TRUE(begin.exec(QStringLiteral("BEGIN IMMEDIATE")));
        ASSERT_TRUE(begin.exec(QStringLiteral("INSERT INTO company (CompanyCode) VALUES ('A')")));
    }
    std::latch waiting(1);
    std::atomic<bool> written{false};
    QString failure;
    std::thread writer([&] {
        {
            // The writer opens its own connection on its own thread and counts down only once it
            // is open, so the wait below measures the insert alone.
            QSqlDatabase other = Database::OpenSqliteFile(db.Name(), QStringLiteral("writer"));
            waiting.count_down();
            try {
                Database::Execute(other,
                                  QStringLiteral("INSERT INTO company (CompanyCode) VALUES ('B')"));
                written = true;
            } catch (const RecordError& error) {
                failure = error.message();
            }
        }
        Database::CloseConnection(QStringLiteral("writer"));
    });
    waiting.wait();
    // Written still being false after the pause shows the insert is blocked on the lock rather
    // than refused; if the insert had failed, failure would hold its message.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the writer is waiting
    EXPECT_FALSE(written);
    {
        QSqlQuery commit(holder);
        EXPECT_TRUE(commit.exec(QStringLiteral("COMMIT")));
    }
    writer.join();
    // Once the holder commits, the waiting insert goes through, and both rows exist.
    EXPECT_TRUE(written) << failure.toStdString();
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM company WHERE CompanyCode IN "
                                       "('A', 'B')"))
                  .toInt(),
              2);
    holder = QSqlDatabase();
    Database::CloseConnection(QStringLiteral("holder"));
}

// A file the dispatcher (or tolvane-admin) cannot open is an error that says why, and no
// connection of it is left behind.
TEST(EmbeddedDatabase, AFileThatCannotBeOpenedSaysWhy) {
    QTemporaryDir folder;
    // SQLite takes paths of at most 512 bytes; the file system takes this one.
    QString deep = folder.path();
    // Appends 51 characters per step until the path passes 600 characters, beyond SQLite's limit
    // but within the file system's.
    while (deep.size() < 600) {
        deep += u'/' + QString(50, u'f');
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString tooDeep = deep + QStringLiteral("/plant.db");
    Database::CreateLocalDatabase(folder.filePath(QStringLiteral("plant.db")), QStringLiteral("sa"),
                                  QStringLiteral("pw"));
    // A valid database file is copied into the deep path, so the path length is the only reason it
    // cannot be opened.
    ASSERT_TRUE(QFile::copy(folder.filePath(QStringLiteral("plant.db")), tooDeep));
    const struct {
        const char* what;
        QString path;
        const char* reasonPart;
    } cases[] = {
        {"missing", folder.filePath(QStringLiteral("missing.db")), "Does Not Exist"},
        {"a folder", folder.path(), "Does Not Exist"},
        {"a path too long for SQLite", tooDeep, "unable to open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Database::OpenSqliteFile(c.path, QStringLiteral("unopened"));
            ADD_FAILURE() << "opened";
        } catch (const RecordError& error) {
            EXPECT_TRUE(error.message().contains(c.path)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.reasonPart)))
                << error.message().toStdString();
        }
        // A failed open leaves no connection named "unopened" registered.
        EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("unopened")));
    }
}

// A migration inside the caller's transaction is undone by its rollback; one that fails
// in a transaction of its own leaves no part of the schema behind.
TEST(EmbeddedDatabase, SchemaMigrationsAreWholeOrNothing) {
    QTemporaryDir folder;
    const QString connection = QStringLiteral("migration-test");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(folder.filePath(QStringLiteral("m.db")));
        ASSERT_TRUE(db.open());
        {
            // The Transaction is destroyed without Commit, so the whole migration rolls back: the
            // version is back to 0 and no table remains.
            Transaction transaction(db);
            Schema::MigrateInTransaction(db);
            EXPECT_EQ(Schema::CurrentVersion(db), Schema::LatestVersion());
        }  // rolled back
        EXPECT_EQ(Schema::CurrentVersion(db), 0);
        EXPECT_TRUE(db.tables().isEmpty());

        // An existing station table makes Migrate fail; afterwards station is the only table, so
        // the migration's own transaction left nothing of its schema behind.
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE station (x integer)"));
        EXPECT_THROW(Schema::Migrate(db), RecordError);
        EXPECT_EQ(db.tables(), QStringList{QStringLiteral("station")});

        QSqlQuery(db).exec(QStringLiteral("DROP TABLE station"));
        {
            Transaction transaction(db);
            Schema::MigrateInTransaction(db);
            transaction.Commit();
        }
        Schema::Migrate(db);  // up to date: nothing to do
        EXPECT_EQ(Schema::CurrentVersion(db), Schema::LatestVersion());
        // A version above LatestVersion makes Migrate throw instead of running against a schema it
        // does not know.
        QSqlQuery(db).exec(QStringLiteral("UPDATE schemaversion SET Version = Version + 1"));
        EXPECT_THROW(Schema::Migrate(db), RecordError);  // made by a newer program
        db.close();
    }
    // Called after the QSqlDatabase handle has gone out of scope, so no copy of the connection is
    // still in use when it is removed.
    QSqlDatabase::removeDatabase(connection);
}

TEST(ServerDatabase, AnUnreachableServerIsAConnectionThatDoesNotOpen) {
    // A closed port on IPv4 and IPv6, a port that is not a number, an empty server and a port
    // without a host must each fail with a reason and leave nothing connected.
    const char* servers[] = {"127.0.0.1:1", "[::1]:1", "127.0.0.1:notaport", "", ":5432"};
    for (const char* server : servers) {
        const ConnectOutcome outcome =
            Database::Connect(QString::fromLatin1(server), QStringLiteral("x"), QStringLiteral("u"),
                              QStringLiteral("p"));
        EXPECT_FALSE(outcome) << server;
        EXPECT_FALSE(outcome.Reason().isEmpty()) << server;
        EXPECT_FALSE(Database::IsConnected());
    }
}

// The embedded file alone: its write-ahead log.
class EmbeddedLogTest : public EngineTest {};

// Runs on SQLite only: 60000 cases make a large log, and WaitUntilIdle waits for the worker
// thread, so the file size is read only after the checkpoint.
TEST_P(EmbeddedLogTest, ABigCreationsLogReachesTheFileWithoutAnotherCommit) {
    // The commit hands the checkpoint of its log to the worker thread rather than running
    // it; the worker copies the log into the file.
    PlantFixture plant{*db};
    const int company = plant.Company(QStringLiteral("RBH"));
    const int grade = plant.Grade(QStringLiteral("803F"), company, 2010, QStringLiteral("RBH"),
                                  QStringLiteral("803"));
    const QString file = Database::LocalDatabasePath(db->Name());
    // Measured before the creation, so the growth below counts only the new cases.
    const qint64 before = QFileInfo(file).size();
    PrizedCase cases;
    ASSERT_EQ(cases.CreateCases(grade, 1, 60000, 1, 0, 1, QDate(2010, 1, 1)), 60000);

    WalCheckpoint::WaitUntilIdle();

    // More than 50 bytes per case must have reached the database file itself and not just its log.
    EXPECT_GT(QFileInfo(file).size() - before, 60000 * 50);
    EXPECT_EQ(plant.Count(QStringLiteral("SELECT COUNT(*) FROM container")), 60000);
}

// Instantiated for SQLite alone, since only the embedded file has this write-ahead log.
INSTANTIATE_ON_SQLITE(EmbeddedLogTest);

}  // namespace
