/*
 * Runs the admin tool as a child process against a PostgreSQL test server and checks, by querying
 * that server directly, what each command changed and what it left alone. Each test gets a fresh
 * ServerTarget in SetUp, and the test is skipped when no server is configured. AdminHome::Run
 * takes the arguments and the standard input and returns the exit code, the output and the error
 * text. The Admin helper builds the command line in the order the tool expects: the command, then
 * the target options, then the command's own arguments, with the administrator's password line fed
 * ahead of any other input. The tests cover creating the schema, refusing foreign databases,
 * password handling, login roles and argument checks.
 */
#include "AdminProcess.h"
#include "ServerTarget.h"

#include "Database.h"
#include "DemoPlant.h"
#include "Schema.h"
#include "Station.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/wait.h>

#include <memory>
#include <vector>

namespace {

// tolvane-admin run on an empty database of the test server of its own.
class ServerAdminTest : public ::testing::Test {
protected:
    // A new target is built for every test, and the test is skipped when Ready is false, so every
    // test body may assume a reachable server.
    void SetUp() override {
        server = std::make_unique<ServerTarget>();
        if (!server->Ready()) {
            GTEST_SKIP() << "no PostgreSQL test server (TOLVANE_TEST_PG*)";
        }
    }

    // The command, then the server's target options, then the rest of its arguments.
    AdminHome::Result Admin(const QString& command, const QStringList& rest,
                            const QByteArray& moreInput = {}) const {
        // The administrator's password line goes first on standard input, because the tool reads
        // it before any password the command itself asks for; moreInput follows it, for example a
        // login's new password ending in a newline.
        return home.Run(QStringList{command} + server->Arguments() + rest,
                        server->AdminLine() + moreInput);
    }

    // Counts only ordinary tables and views (relkind 'r' and 'v') outside the system schemas, so 0
    // means the database holds nothing the tool created; types, sequences and indexes are not
    // counted.
    int TableCount() const {
        return server
            ->Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON "
                                    "n.oid = c.relnamespace WHERE c.relkind IN ('r', 'v') AND "
                                    "n.nspname NOT IN ('pg_catalog', 'information_schema')"))
            .toInt();
    }

    // Gives each test its own place for files, such as the password and service files written
    // through home.Path, and runs the tool there.
    AdminHome home;
    // Held by pointer so that SetUp builds it fresh for each test.
    std::unique_ptr<ServerTarget> server;
};

TEST_F(ServerAdminTest, CreateAppliesTheSchemaOnceAndAgainChangesNothing) {
    AdminHome::Result r = Admin("create", {});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Created the Tolvane schema")) << r.out.toStdString();
    EXPECT_EQ(r.err, QString()) << "no server notice on the console: " << r.err.toStdString();
    // The version table is expected to hold one row per applied version, so the maximum and the
    // count both equal the latest version; a second create that inserted rows again would raise
    // the count checked below.
    EXPECT_EQ(server->Scalar("SELECT MAX(Version) FROM schemaversion").toInt(),
              Schema::LatestVersion());
    EXPECT_EQ(server->Scalar("SELECT COUNT(*) FROM schemaversion").toInt(),
              Schema::LatestVersion());
    // Recorded so the second create can be shown to add no relation.
    const int tables = TableCount();

    r = Admin("create", {});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("already up to date")) << r.out.toStdString();
    EXPECT_EQ(server->Scalar("SELECT COUNT(*) FROM schemaversion").toInt(),
              Schema::LatestVersion());
    EXPECT_EQ(TableCount(), tables);

    // The demo plant goes only into an empty database.
    r = Admin("create", {"--demo"});
    // --demo is refused once the schema exists, and no grade row appears, so the demo data was not
    // partly loaded.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("only into an empty database")) << r.err.toStdString();
    EXPECT_EQ(server->Scalar("SELECT COUNT(*) FROM grade").toInt(), 0);
}

// Each case prepares a fresh database holding something the tool did not make, and create must
// refuse it, name the offending relation and change nothing.
TEST_F(ServerAdminTest, RefusesADatabaseWithTablesOfAnotherProgram) {
    struct Case {
        const char* name;
        QStringList setup;
        const char* named;  // the table the message names
    };
    // Names are expected schema-qualified; the last case adds a quoted name containing a quote, a
    // semicolon, a comment dash and LIKE wildcards, which the message must show literally, and it
    // sits beside tables that carry the tool's own names.
    const std::vector<Case> cases = {
        {"a table of its own", {"CREATE TABLE orders (x integer)"}, "public.orders"},
        {"a view", {"CREATE VIEW totals AS SELECT 1 AS one"}, "public.totals"},
        {"a table of our name in another schema",
         {"CREATE SCHEMA shop", "CREATE TABLE shop.station (x integer)"},
         "shop.station"},
        {"our tables beside another one",
         {"CREATE TABLE schemaversion (Version integer NOT NULL)",
          "INSERT INTO schemaversion VALUES (1)", "CREATE TABLE grade (x integer)",
          "CREATE TABLE \"it's; --%_\" (x integer)"},
         "public.it's; --%_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh target for each case, so that one case's setup never counts for the next.
        ServerTarget fresh;
        for (const QString& sql : c.setup) {
            fresh.Exec(sql);
        }
        // pg_class counts every relation, including indexes and sequences, so an unchanged count
        // shows that the refused create made none of them.
        const int before = fresh.Scalar("SELECT COUNT(*) FROM pg_class").toInt();
        const AdminHome::Result r =
            home.Run(QStringList{"create"} + fresh.Arguments(), fresh.AdminLine());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("not Tolvane's")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named))) << r.err.toStdString();
        EXPECT_EQ(fresh.Scalar("SELECT COUNT(*) FROM pg_class").toInt(), before);
        // The citext extension must not be installed either, so the refusal comes before any
        // change to the database.
        EXPECT_EQ(
            fresh.Scalar("SELECT COUNT(*) FROM pg_extension WHERE extname = 'citext'").toInt(), 0);
    }
}

// The schema is one transaction: a statement that fails half way leaves nothing.
TEST_F(ServerAdminTest, CreateThatFailsHalfWayLeavesTheDatabaseEmpty) {
    // Not a table, so the database counts as empty; but its name is taken by a type.
    server->Exec("CREATE TYPE station AS (x integer)");
    // The demo create reaches a table named station, fails on the type that holds that name, and
    // the single transaction leaves no table and no extension behind.
    const AdminHome::Result r = Admin("create", {"--demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("station")) << r.err.toStdString();
    EXPECT_EQ(TableCount(), 0);
    EXPECT_EQ(server->Scalar("SELECT COUNT(*) FROM pg_extension WHERE extname = 'citext'").toInt(),
              0);
}

TEST_F(ServerAdminTest, AdministratorsPasswordIsCheckedAndComesFromStandardInputOrPgpass) {
    // A wrong password: nothing is done.
    AdminHome::Result r = home.Run(QStringList{"create"} + server->Arguments(), "wrong\n");
    // A wrong password on standard input instead of AdminLine: the tool must stop before doing
    // anything.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("cannot be opened as")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("password authentication failed")) << r.err.toStdString();
    // The real administrator password must not appear in the error text.
    EXPECT_FALSE(r.err.contains(server->AdminPassword()));
    // Nothing of how the password reached the client library, nor the driver's own words.
    EXPECT_FALSE(r.err.contains("password retrieved from file")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("QPSQL")) << r.err.toStdString();
    EXPECT_EQ(TableCount(), 0);

    // The server says why: here, a database that is not there.
    r = home.Run({"create", "--server", server->Server(), "--database", server->Name() + "_no",
                  "--admin", server->AdminRole()},
                 server->AdminLine());
    // The database name with "_no" appended does not exist, and the tool passes on the server's
    // own reason.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("does not exist")) << r.err.toStdString();

    // --no-password: PostgreSQL's password file supplies it; standard input is not read.
    const QString passFile = home.Path("pgpass");
    {
        // The pgpass line leaves host and port as wildcards and matches only this database and
        // role; the file is made owner-only because libpq ignores a password file that others can
        // read, and QFile closes it at the end of the block.
        QFile file(passFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("*:*:%1:%2:%3\n")
                       .arg(server->Name(), server->AdminRole(), server->AdminPassword())
                       .toUtf8());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // PGPASSFILE is set only around this run, and Run gets no input, so the tool must take the
    // password from the file rather than from standard input.
    qputenv("PGPASSFILE", passFile.toUtf8());
    r = home.Run(QStringList{"create"} + server->Arguments() + QStringList{"--no-password"});
    qunsetenv("PGPASSFILE");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(server->Scalar("SELECT MAX(Version) FROM schemaversion").toInt(),
              Schema::LatestVersion());
}

// A login made by add-login is a real server role: the record library's connection test succeeds
// with its exact password and fails otherwise.
TEST_F(ServerAdminTest, LoginsAreServerRolesThatTheRecordLibraryConnectsWith) {
    ASSERT_EQ(Admin("create", {}).exitCode, 0);
    // The name contains a quote, a semicolon, a comment dash and wildcards, so it reaches the
    // server only if the tool passes it as a literal identifier.
    const QString login = ServerTarget::UniqueName("o'brien;--%_");
    // The password also holds a quote, a percent sign and a semicolon; the newline only ends the
    // line, as the CanLogin without it shows.
    AdminHome::Result r = Admin("add-login", {login}, "first pass'%;\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const ConnectOutcome right = server->CanLogin(login, "first pass'%;");
    EXPECT_TRUE(right) << right.Reason().toStdString();
    EXPECT_TRUE(right.Reason().isEmpty());
    // A password that differs only by its final semicolon must fail, and the reason must not quote
    // any part of the password.
    const ConnectOutcome wrong = server->CanLogin(login, "first pass'%");
    EXPECT_FALSE(wrong);
    EXPECT_TRUE(wrong.Reason().contains("password authentication failed"))
        << wrong.Reason().toStdString();
    EXPECT_FALSE(wrong.Reason().contains("first pass"));

    // A second add-login of the same name is refused, and the first password keeps working.
    r = Admin("add-login", {login}, "other\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("exists already")) << r.err.toStdString();
    EXPECT_TRUE(server->CanLogin(login, "first pass'%;"));

    // set-password replaces the password: the new one opens, the old one no longer does.
    r = Admin("set-password", {login}, "second\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(server->CanLogin(login, "second"));
    EXPECT_FALSE(server->CanLogin(login, "first pass'%;"));

    // The login works on the plant's data, not on who holds which right.
    ASSERT_EQ(Admin("add-user", {login}).exitCode, 0);
    // grant stores the right in userrights; the join must find exactly one row for this user and
    // right.
    ASSERT_EQ(Admin("grant", {login, "Can Update Grade Cases"}).exitCode, 0);
    EXPECT_EQ(server
                  ->Scalar("SELECT COUNT(*) FROM userrights r JOIN users u ON u.UserId = "
                           "r.UserId JOIN rights g ON g.RightId = r.RightId WHERE u.UserName = ? "
                           "AND g.RightName = 'Can Update Grade Cases'",
                           {login})
                  .toInt(),
              1);
    // Through the station role: it creates cases, and stations are the administrator's.
    EXPECT_EQ(server->Scalar("SELECT has_table_privilege(?, 'container', 'INSERT')", {login}),
              true);
    // Stations and right assignments stay writable only by the administrator, even for a login
    // holding a right.
    EXPECT_EQ(server->Scalar("SELECT has_table_privilege(?, 'station', 'INSERT')", {login}), false);
    EXPECT_EQ(server->Scalar("SELECT has_table_privilege(?, 'userrights', 'INSERT')", {login}),
              false);
}

// Only a database without the schema version table is "not a Tolvane database"; a version
// the administrator's role may not read is told as the server says it, and nothing changes.
TEST_F(ServerAdminTest, AVersionTheRoleMayNotReadIsToldAsItIs) {
    // Before create there is no version table, so the command reports a database that is not the
    // program's.
    AdminHome::Result r = Admin("add-user", {"ann"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("is not a Tolvane database")) << r.err.toStdString();

    ASSERT_EQ(Admin("create", {}).exitCode, 0);
    const QString role = ServerTarget::UniqueName("no_version_");
    // A login role with no grants: reading the version table fails with permission denied, and
    // that must be reported as it is, not as a missing schema.
    server->Exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'reader-pw'").arg(role));
    r = home.Run(QStringList{"add-user", "--server", server->Server(), "--database", server->Name(),
                             "--admin", role, "ann"},
                 "reader-pw\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("The Schema Version Cannot Be Read")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("permission denied for table schemaversion")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("not a Tolvane database")) << r.err.toStdString();
    // The refused command added no user.
    EXPECT_EQ(server->Scalar("SELECT COUNT(*) FROM users WHERE UserName = 'ann'").toInt(), 0);
}

// At a terminal the administrator's password is typed once, then the login's twice.
TEST_F(ServerAdminTest, PasswordsTypedAtATerminal) {
    // Runs add-login with a terminal as its input, so that the tool prompts instead of reading
    // plain lines.
    ASSERT_EQ(Admin("create", {}).exitCode, 0);
    const QString login = ServerTarget::UniqueName("tty_");
    TerminalRun terminal(home, QStringList{"add-login"} + server->Arguments() + QStringList{login});
    ASSERT_TRUE(terminal.Started());
    // The prompts come in a fixed order: the administrator role's password on the server, then the
    // login's password twice.
    EXPECT_TRUE(terminal.ReadUntil(QStringLiteral("Password for the role %1 on %2: ")
                                       .arg(server->AdminRole(), server->Server())
                                       .toUtf8()));
    EXPECT_TRUE(terminal.Type(server->AdminPassword().toUtf8()));
    EXPECT_TRUE(terminal.ReadUntil(QStringLiteral("Password for %1: ").arg(login).toUtf8()));
    EXPECT_TRUE(terminal.Type("Typed-s3cret"));
    EXPECT_TRUE(terminal.ReadUntil("Type it again: "));
    EXPECT_TRUE(terminal.Type("Typed-s3cret"));
    // Finish reports through echoOn whether echo was on when the tool ended, so a tool that turned
    // echo off for the passwords must have turned it back on.
    bool echoOn = false;
    const int status = terminal.Finish(echoOn);
    EXPECT_TRUE(echoOn);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << terminal.Screen().toStdString();
    // The substring "s3cre" also catches a partly echoed password on the screen.
    EXPECT_FALSE(terminal.Screen().contains("s3cre"));
    EXPECT_FALSE(terminal.Screen().contains(server->AdminPassword().toUtf8()));
    EXPECT_TRUE(server->CanLogin(login, "Typed-s3cret"));
}

// As a plant sets it up: the database's owner may create roles but is no superuser.
TEST_F(ServerAdminTest, PlantAdministratorWhoIsNoSuperuser) {
    // A plant target whose administrator role and password contain blanks, quotes and semicolons;
    // the names are made unique for each run.
    const ServerTarget plant(
        {ServerTarget::UniqueName("plant admin '"), ServerTarget::UniqueName("pw;'-")});
    // Same argument order as Admin, but aimed at the plant's target and its administrator line.
    auto run = [&](const QStringList& arguments, const QByteArray& more = {}) {
        return home.Run(QStringList{arguments.at(0)} + plant.Arguments() + arguments.mid(1),
                        plant.AdminLine() + more);
    };
    AdminHome::Result r = run({"create"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString login = ServerTarget::UniqueName("pack_");
    r = run({"add-login", login}, "pack-pw\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The station's scanner port is stored here and read back below through the login's
    // connection.
    ASSERT_EQ(run({"add-station", "PACK1", "--port", "COM1"}).exitCode, 0);
    ASSERT_EQ(run({"add-user", login}).exitCode, 0);

    // The station's login reads its station through the record library.
    ASSERT_TRUE(Database::Connect(plant.Server(), plant.Name(), login, "pack-pw"));
    // Loaded over the default connection that Database::Connect opened as the station login, so
    // the station role's read rights are what is being tested.
    Station station;
    EXPECT_TRUE(station.LoadWhere("StationCode = 'PACK1'"));
    EXPECT_EQ(station.ScannerPort(), "COM1");
    Database::Disconnect();
    // A trailing blank makes a different password: passwords are compared as given.
    EXPECT_FALSE(Database::Connect(plant.Server(), plant.Name(), login, "pack-pw "));

    // The administrator's own password is PostgreSQL's business.
    r = run({"set-password", plant.AdminRole()}, "other\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(plant.CanLogin(plant.AdminRole(), plant.AdminPassword()));
}

// The server is handed the password's hash only: a server that logs every statement
// never writes a login's password.
TEST_F(ServerAdminTest, PasswordsNeverReachTheServersLog) {
    // The server's log lies in TOLVANE_TEST_PGDIR; when it cannot be read, the test is skipped.
    const QString log = qEnvironmentVariable("TOLVANE_TEST_PGDIR") + "/server.log";
    if (!QFile(log).open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "the test server's log cannot be read here";
    }
    ASSERT_EQ(Admin("create", {}).exitCode, 0);
    // Sessions opened on this database afterwards log every statement, so the tool's commands
    // below are logged in full.
    server->Exec(QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(server->Name()));
    const QString login = ServerTarget::UniqueName("logged_");
    const QString first = ServerTarget::UniqueName("first-");
    const QString second = ServerTarget::UniqueName("second-");
    // Unique passwords ensure that any match in the log can only come from these two commands.
    ASSERT_EQ(Admin("add-login", {login}, first.toUtf8() + '\n').exitCode, 0);
    ASSERT_EQ(Admin("set-password", {login}, second.toUtf8() + '\n').exitCode, 0);
    EXPECT_TRUE(server->CanLogin(login, second));

    const QByteArray written = FileBytes(log);
    // The login's name in the log shows that the statements were logged at all; the absence of
    // both passwords then means the tool never sent them in clear.
    EXPECT_TRUE(written.contains(login.toUtf8())) << "statements are logged";
    EXPECT_FALSE(written.contains(first.toUtf8()));
    EXPECT_FALSE(written.contains(second.toUtf8()));
}

// Each case is a refused login change; exit code 2 is the code the option errors below also give,
// and 1 is used for the rest.
TEST_F(ServerAdminTest, LoginChangesThatAreRefused) {
    ASSERT_EQ(Admin("create", {}).exitCode, 0);
    struct Case {
        const char* name;
        const char* command;
        QString login;
        int exitCode;
        const char* message;
    };
    // A name of 64 bytes is one byte over the 63 that the message states as the limit.
    const std::vector<Case> cases = {
        {"a password for a role that is not there", "set-password",
         ServerTarget::UniqueName("nobody_"), 1, "There is no login"},
        {"the server's administrator", "set-password", server->AdminRole(), 1,
         "administers the server"},
        {"a name PostgreSQL would cut short", "add-login", QString(64, u'x'), 1,
         "at most 63 bytes"},
        {"a name of PostgreSQL's own", "add-login", "pg_tolvane", 1, "belong to PostgreSQL"},
        {"a name with a blank at the end", "add-login", "ann ", 2, "begin or end with a blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminHome::Result r = Admin(c.command, {c.login}, "pass-word\n");
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // After each refusal no role of that name exists, except the administrator's own role,
        // which existed before and is still counted once.
        EXPECT_EQ(
            server->Scalar("SELECT COUNT(*) FROM pg_roles WHERE rolname = ?", {c.login}).toInt(),
            c.login == server->AdminRole() ? 1 : 0);
    }
    // None of the refused attempts changed the administrator's password.
    EXPECT_TRUE(server->CanLogin(server->AdminRole(), server->AdminPassword()));
}

// Wrong combinations of target options must be rejected with exit code 2 before anything touches
// the server.
TEST_F(ServerAdminTest, ServerOptionsThatAreWrong) {
    struct Case {
        const char* name;
        QStringList arguments;
        const char* message;
    };
    const QString host = server->Server();
    // "--server=a" counts as giving the option, so the later --server is a second one.
    const std::vector<Case> cases = {
        {"no database", {"create", "--server", host, "--admin", "x"}, "needs --database"},
        {"database without server", {"create", "--database", "d", "plant.db"}, "go with --server"},
        {"a file as well",
         {"create", "--server", host, "--database", "d", "--admin", "x", "f.db"},
         "Wrong number"},
        {"option without its value", {"add-user", "--server", host, "--database"}, "needs a value"},
        {"option given twice",
         {"create", "--server=a", "--server", host, "--database", "d", "--admin", "x"},
         "given twice"},
        {"empty admin role",
         {"create", "--server", host, "--database", "d", "--admin", ""},
         "must not be empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The administrator line is offered even though each case must fail before it is read.
        const AdminHome::Result r = home.Run(c.arguments, server->AdminLine());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // No case created a table.
    EXPECT_EQ(TableCount(), 0);
}

// Connection options smuggled into a name reach no other database.
TEST_F(ServerAdminTest, HostileServerAndDatabaseNamesOpenNothing) {
    const QString host = server->Server();
    // Each target tries to slip connection keywords into a value, using quotes or blanks; the tool
    // must treat every value as one whole name.
    const std::vector<QStringList> targets = {
        {"--server", host, "--database", server->Name() + "' dbname='postgres"},
        {"--server", host, "--database", server->Name() + " dbname=postgres"},
        {"--server", host + " dbname=postgres", "--database", server->Name()},
        {"--server", host, "--database", "postgres;--", "--admin=x' user='" + server->AdminRole()},
    };
    for (QStringList target : targets) {
        SCOPED_TRACE(target.join(' ').toStdString());
        // The admin role is added unless the target carries its own --admin.
        if (!target.join(' ').contains("--admin")) {
            target << "--admin" << server->AdminRole();
        }
        const AdminHome::Result r = home.Run(QStringList{"create"} + target, server->AdminLine());
        // Each injected value names a database or host that does not exist, so opening must fail
        // with exit code 1.
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains("cannot be opened")) << r.err.toStdString();
    }
    EXPECT_EQ(TableCount(), 0);
    // The server's own database holds no schema either.
    const QString connection = "admin-test-postgres";
    // A separate named connection to the server's postgres database, to show that the injected
    // dbname did not lead create there.
    ASSERT_TRUE(Database::OpenConnection(connection, host, "postgres", server->AdminRole(),
                                         server->AdminPassword()));
    EXPECT_FALSE(Database::Connection(connection).tables().contains("schemaversion"));
    Database::CloseConnection(connection);
}

// The demo plant on a server: its logins become roles unless the server has them already.
TEST_F(ServerAdminTest, DemoPlantWithItsLoginsAsRoles) {
    // A role of a demo name that a real plant might have: it keeps its password.
    const QString keptPassword = ServerTarget::UniqueName("kept-");
    // The server may be shared with other test runs, so the role is created only when it is
    // missing, and then given a unique password.
    server->Exec(
        QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                       "'former') THEN CREATE ROLE former LOGIN; END IF; END $$"));
    server->Exec(QStringLiteral("ALTER ROLE former PASSWORD '%1'").arg(keptPassword));

    const AdminHome::Result r = Admin("create", {"--demo"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The tool reports the demo logins that already existed as left alone.
    EXPECT_TRUE(r.out.contains("left as they are")) << r.out.toStdString();
    EXPECT_EQ(server->Scalar("SELECT COUNT(*) FROM station WHERE StationCode = 'PACK1'").toInt(),
              1);
    // The demo settings name the target database as the label data source.
    EXPECT_EQ(server->Scalar("SELECT LabelDataSource FROM productionsettings").toString(),
              server->Name());

    EXPECT_TRUE(server->CanLogin("former", keptPassword));
    // The existing role kept its own password and was not given the demo password.
    EXPECT_FALSE(server->CanLogin("former", DemoPlant::Password));
    for (const QString& login : DemoPlant::Logins()) {
        SCOPED_TRACE(login.toStdString());
        // Other tests of the server may have made some of them before: those were kept.
        const bool kept = r.out.section("had the roles", 1).section(';', 0, 0).contains(login);
        if (!kept) {
            // Only roles the demo created are expected to open with the demo password and to read
            // stations.
            EXPECT_TRUE(server->CanLogin(login, DemoPlant::Password));
            EXPECT_EQ(server->Scalar("SELECT has_table_privilege(?, 'station', 'SELECT')", {login}),
                      true);
        }
    }
}

}  // namespace
