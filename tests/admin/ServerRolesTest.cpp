// The rights hold at the server: each login made by tolvane-admin may make exactly the
// writes that the program lets its user make, and the dispatcher's login only reads.
#include "AdminProcess.h"
#include "ServerTarget.h"

#include "CaseScanLog.h"
#include "ContainerProfile.h"
#include "Database.h"
#include "Grade.h"
#include "GradeCase.h"
#include "LabelJobLog.h"
#include "MessageBox.h"
#include "Permissions.h"
#include "PrizedCase.h"
#include "RecordError.h"
#include "RunPlan.h"
#include "Schema.h"
#include "ServerRoles.h"
#include "UomConversion.h"
#include "User.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Every login made by StationLogin gets this password, and ConnectAs relies on it.
const QString kPassword = QStringLiteral("role-test-pw");
// Inserted into rights in SetUp; the run planning rights are expected to be present already.
const QString kUpdateGradeCases = QStringLiteral("Can Update Grade Cases");
const QString kPlanRuns = QStringLiteral("Can Plan Runs");
const QString kStartPrizing = QStringLiteral("Can Start Prizing");

// The rows one login works on, its own so that the logins' writes never meet.
struct OwnRows {
    // Filled by RowsFor with ids returned from the inserts; 0 until then.
    int grade = 0;
    int station = 0;
    int lightProfile = 0;  // assigned to the grade, its default
    int heavyProfile = 0;  // assigned, not the default
    int spareProfile = 0;  // not assigned
    int run = 0;
    int header = 0;
};

// What a write gives at the server: done, or refused for want of a privilege.
enum class Outcome { Done, Refused };

// Outcomes are compared as strings so that a failing check prints "done" or "refused".
const char* Name(Outcome outcome) {
    return outcome == Outcome::Done ? "done" : "refused";
}

// Only a RecordError whose fault is NotPermitted counts as a refusal; any other RecordError fails
// the test and is counted as Done, and exceptions of other types propagate.
Outcome Attempt(const std::function<void()>& write) {
    try {
        write();
        return Outcome::Done;
    } catch (const RecordError& error) {
        if (error.fault() == RecordFault::NotPermitted) {
            return Outcome::Refused;
        }
        ADD_FAILURE() << "not a refusal: " << error.message().toStdString();
        return Outcome::Done;
    }
}

// Runs on the default connection and finishes the query; errors surface as RecordError from
// Database::Execute, which the tests catch.
void Sql(const QString& statement, const QVariantList& values = {}) {
    Database::Execute(Database::Connection(), statement, values).finish();
}

class ServerRolesTest : public ::testing::Test {
protected:
    // Every test starts from a newly created schema, seeded as the server administrator with two
    // units, one company, the plant settings and the grade cases right.
    void SetUp() override {
        server = std::make_unique<ServerTarget>();
        if (!server->Ready()) {
            GTEST_SKIP() << "no PostgreSQL test server (TOLVANE_TEST_PG*)";
        }
        ASSERT_EQ(Admin("create", {}).exitCode, 0);
        server->Exec(
            "INSERT INTO unitofmeasure (UomCode, SortSequence) VALUES ('KG', 1), "
            "('LB', 2)");
        server->Exec("INSERT INTO company (CompanyCode) VALUES ('RBH')");
        server->Exec("INSERT INTO productionsettings (PlantName) VALUES ('Role Plant')");
        // The plant knows every right, so the program's check answers for each of them (the
        // run planning rights are in every database).
        server->Exec("INSERT INTO rights (RightName) VALUES (?)", {kUpdateGradeCases});
        // In test mode a check the database cannot answer is recorded instead of shown, and
        // TearDown requires that none was recorded.
        MessageBox::setTestMode(true);
        MessageBox::clearShown();
    }
    void TearDown() override {
        // Disconnecting first leaves no open connection for the next test.
        Database::Disconnect();
        EXPECT_TRUE(MessageBox::shown().isEmpty());  // no check the database could not answer
        MessageBox::setTestMode(false);
    }

    AdminHome::Result Admin(const QString& command, const QStringList& rest,
                            const QByteArray& moreInput = {}) const {
        return home.Run(QStringList{command} + server->Arguments() + rest,
                        server->AdminLine() + moreInput);
    }

    // A station login with its application user and the rights given.
    QString StationLogin(const char* prefix, const QStringList& rights,
                         bool administrator = false) {
        const QString login = ServerTarget::UniqueName(QString::fromLatin1(prefix));
        EXPECT_EQ(Admin("add-login", {login}, kPassword.toUtf8() + '\n').exitCode, 0);
        QStringList user{login};
        if (administrator) {
            user << QStringLiteral("--administrator");
        }
        EXPECT_EQ(Admin("add-user", user).exitCode, 0);
        for (const QString& right : rights) {
            EXPECT_EQ(Admin("grant", {login, right}).exitCode, 0);
        }
        m_logins << login;
        return login;
    }

    // Inserts this login's own rows as the server administrator, naming the grade and station
    // after the login so that the rows of different logins never collide.
    OwnRows RowsFor(const QString& login) const {
        OwnRows rows;
        const auto id = [this](const QString& sql, const QVariantList& values = {}) {
            return server->Scalar(sql, values).toInt();
        };
        rows.grade =
            id("INSERT INTO grade (GradeCode, PrizedCompanyCode, PrizedGradeCode, "
               "GrowingYear, CompanyId) SELECT ?, 'RBH', '803', 2010, CompanyId FROM "
               "company RETURNING GradeId",
               {login});
        rows.station =
            id("INSERT INTO station (StationCode) VALUES (?) RETURNING StationID", {login});
        // Net weight is derived on insert as gross minus 2.5, so 92.91 gives 90.41, the net weight
        // of the container inserted below.
        const QString profile = QStringLiteral(
            "INSERT INTO containerprofile (GrossWeight, TareWeight, NetWeight, WeightUomId) "
            "SELECT ?, 2.5, ? - 2.5, UomId FROM unitofmeasure WHERE UomCode = 'KG' RETURNING "
            "ContainerProfileId");
        rows.lightProfile = id(profile, {92.91, 92.91});
        rows.heavyProfile = id(profile, {210.0, 210.0});
        rows.spareProfile = id(profile, {25.0, 25.0});
        // The light profile is the grade's default and the heavy one is assigned but not default;
        // the spare profile stays unassigned so the assignment write can add it.
        server->Exec(
            "INSERT INTO gradecase (GradeId, ContainerProfileId, DefaultFlag) VALUES "
            "(?, ?, 'Y'), (?, ?, 'N')",
            {rows.grade, rows.lightProfile, rows.grade, rows.heavyProfile});
        // Container number 1 is in inventory with the light profile; the profile update write
        // works on it, and the label query reads it.
        server->Exec(
            "INSERT INTO container (ContainerNumber, GradeId, ContainerProfileId, "
            "GrossWeight, NetWeight, ContainerStatus) VALUES (1, ?, ?, 92.91, 90.41, "
            "'IN')",
            {rows.grade, rows.lightProfile});
        // A released run of the grade, ready to start prizing (its sequence the grade's id:
        // one of its own for each login).
        server->Exec("UPDATE grade SET LabelFormatFile = 'StandardCase.btw' WHERE GradeId = ?",
                     {rows.grade});
        // Using the grade id as run sequence gives each login a run of its own on the same date
        // and shift.
        rows.run =
            id("INSERT INTO productionrun (RunDate, ShiftNumber, RunSequence, PrizingStatus) "
               "VALUES ('2026-12-17', 1, ?, 'RL') RETURNING ProductionRunId",
               {rows.grade});
        rows.header =
            id("INSERT INTO prizedheader (ProductionRunId, GradeId) VALUES (?, ?) "
               "RETURNING PrizedHeaderId",
               {rows.run, rows.grade});
        // The run's header and a staged case profile, which starting the prizing needs.
        server->Exec(
            "INSERT INTO prizedheaderstage (ProductionRunId, GradeId, ContainerProfileId, "
            "IncludeFlag) VALUES (?, ?, ?, 'Y')",
            {rows.run, rows.grade, rows.lightProfile});
        return rows;
    }

    // Opens the default connection as the login; a failure is reported here with the server's
    // reason, and the result lets callers assert on it.
    bool ConnectAs(const QString& login) const {
        const ConnectOutcome opened =
            Database::Connect(server->Server(), server->Name(), login, kPassword);
        EXPECT_TRUE(opened) << opened.Reason().toStdString();
        return opened.IsOpen();
    }

    AdminHome home;
    std::unique_ptr<ServerTarget> server;
    QStringList m_logins;
};

// Every write the program makes, with the rights the program lets make it (none: every
// user may; several: any of them, as a screen of each makes the same write).
struct ProgramWrite {
    // Named for the scoped trace when a write gives the wrong outcome.
    const char* what;
    // Empty when every user may make the write, otherwise any one of these rights suffices.
    QStringList rights;
    // Acts on the current default connection, so its outcome depends on the login connected.
    std::function<void(const OwnRows&)> write;
};

// Builds a new list on each call; each write goes through the program's own record classes, so the
// statements tested are the program's.
std::vector<ProgramWrite> ProgramWrites() {
    return {
        {"print: create a range of cases",
         {},
         [](const OwnRows& r) {
             PrizedCase cases;
             cases.CreateCases(r.grade, 100, 5, r.station, r.lightProfile, 1, QDate(2026, 12, 17));
         }},
        {"print: record the label job",
         {},
         [](const OwnRows& r) {
             LabelJobLog log;
             log.AddNew();
             log.SetJobKind(LabelJobLog::kCaseLabels);
             log.SetGradeId(r.grade);
             log.SetResult(LabelJobLog::kPrinted);
             log.Save();
         }},
        {"print: set the station's last retag",
         {},
         [](const OwnRows& r) {
             Grade grade;
             // The grade is found by the id interpolated into the condition.
             grade.LoadWhere(QStringLiteral("GradeId = %1").arg(r.grade));
             grade.FindStationRetag(r.station);
             grade.SetLastRetag(250);
         }},
        {"print: save the grade's label data",
         {},
         [](const OwnRows& r) {
             Grade grade;
             grade.LoadWhere(QStringLiteral("GradeId = %1").arg(r.grade));
             grade.SetValue(QStringLiteral("PrizedGradeCode"), QStringLiteral("804"));
             grade.SetValue(QStringLiteral("LabelFormatFile"), QStringLiteral("RbhCase.btw"));
             grade.SetValue(QStringLiteral("FirstCaseNo"), QStringLiteral("12001"));
             grade.Save();
         }},
        {"login: keep the hash of the password that opened the connection",
         {},
         [](const OwnRows&) {
             // The user row is found by the connection's own user name, so the write touches only
             // the login's own row.
             User user;
             user.LoadWhere(
                 QStringLiteral("UserName = '%1'").arg(Database::Connection().userName()));
             // An arbitrary hash string; only whether the update is permitted is checked.
             user.SetPasswordHash(QStringLiteral("$argon2id$stand-in"));
             user.Save();
         }},
        {"scan: log the scan",
         {},
         [](const OwnRows& r) {
             CaseScanLog log;
             log.AddNew();
             log.SetStationId(r.station);
             log.SetGradeId(r.grade);
             log.SetScannedText(QStringLiteral("RBH 80310012150009041"));
             log.Save();
         }},
        {"grade cases: assign a profile",
         {},
         [](const OwnRows& r) {
             GradeCase assignment;
             assignment.AddNew();
             assignment.SetGradeId(r.grade);
             assignment.SetContainerProfileId(r.spareProfile);
             assignment.SetDefaultFlag(QStringLiteral("N"));
             assignment.Save();
         }},
        {"grade cases: set the default",
         {},
         [](const OwnRows& r) {
             GradeCase assignment;
             assignment.LoadWhere(QStringLiteral("GradeId = %1 AND ContainerProfileId = %2")
                                      .arg(r.grade)
                                      .arg(r.heavyProfile));
             assignment.MakeDefault();
         }},
        {"grade cases: remove a profile",
         {},
         [](const OwnRows& r) {
             GradeCase assignment;
             assignment.LoadWhere(QStringLiteral("GradeId = %1 AND ContainerProfileId = %2")
                                      .arg(r.grade)
                                      .arg(r.spareProfile));
             // Issues a DELETE that matches no row, so the server still rules on the DELETE
             // privilege and the outcome matches what Remove would give.
             if (assignment.EndOfSet()) {  // the assignment was refused before
                 Sql(QStringLiteral("DELETE FROM gradecase WHERE GradeCaseId = 0"));
                 return;
             }
             assignment.Remove();
         }},
        {"case profile: save a new profile and its equivalent",
         {},
         [](const OwnRows& r) {
             ContainerProfile profile;
             profile.AddNew();
             profile.SetValue(QStringLiteral("GrossWeight"), QStringLiteral("40.50"));
             profile.SetValue(QStringLiteral("TareWeight"), QStringLiteral("0.50"));
             profile.SetValue(QStringLiteral("NetWeight"), QStringLiteral("40.00"));
             profile.SetValue(QStringLiteral("WeightUomId"), QStringLiteral("2"));
             profile.Save();
             UomConversion conversion;
             conversion.AddNew();
             // The conversion links the new profile to the light one and is deleted again, so both
             // insert and delete on the conversion table are exercised.
             conversion.SetFromID(profile.ContainerProfileId());
             conversion.SetToID(r.lightProfile);
             conversion.Save();
             conversion.Delete();
         }},
        {"grade cases: Update gives the cases in inventory a profile",
         {kUpdateGradeCases},
         [](const OwnRows& r) {
             ContainerProfile profile;
             profile.LoadWhere(QStringLiteral("ContainerProfileId = %1").arg(r.heavyProfile));
             // The only write here that needs the grade cases right: it updates the profile of the
             // grade's cases in inventory.
             profile.UpdateInventoryCases(r.grade);
         }},
        {"run planning: plan, release, prize, finish, reopen and delete a run",
         {kPlanRuns},
         [](const OwnRows& r) {
             const QString me = Database::Connection().userName();
             // A new run for the grade is saved with RL, PR and CL in turn, then reopened and
             // deleted, so each status change passes through the server.
             RunPlan plan = RunPlanning::NewRun(QDate(2026, 12, 18));
             plan.grades << RunPlanning::GradeToAdd(r.grade);
             for (const QString& status :
                  {QStringLiteral("RL"), QStringLiteral("PR"), QStringLiteral("CL")}) {
                 plan.status = status;
                 const PlanAnswer saved = RunPlanning::Save(plan, me, r.station);
                 // An ASSERT inside the lambda returns only from the lambda; the failure is still
                 // recorded.
                 ASSERT_TRUE(saved.Done()) << saved.refusal.toStdString();
             }
             ASSERT_TRUE(RunPlanning::Reopen(plan, me).Done());
             const PlanAnswer deleted = RunPlanning::Delete(plan, me);
             ASSERT_TRUE(deleted.Done()) << deleted.refusal.toStdString();
         }},
        // The board's commands; Run Planning sets the same statuses for the office.
        {"run planning: the supervisor starts and finishes prizing",
         {kStartPrizing, kPlanRuns},
         [](const OwnRows& r) {
             const QString me = Database::Connection().userName();
             // Starts and finishes prizing on the released run that RowsFor made.
             const PlanAnswer started = RunPlanning::StartPrizing(r.run, me, r.station);
             ASSERT_TRUE(started.Done()) << started.refusal.toStdString();
             const PlanAnswer finished = RunPlanning::FinishPrizing(r.run, me);
             ASSERT_TRUE(finished.Done()) << finished.refusal.toStdString();
         }},
    };
}

// Each right alone, none, and an administrator (every right without a database check):
// every write is done at the server exactly when the program's check lets the user make it.
TEST_F(ServerRolesTest, EveryWriteOfTheProgramIsAllowedExactlyWhenTheProgramAllowsIt) {
    // Five logins: no right, each right alone, and an administrator.
    struct Holder {
        const char* prefix;
        QStringList rights;
        bool administrator;
    };
    const std::vector<Holder> holders = {{"no_rights_", {}, false},
                                         {"grade_cases_", {kUpdateGradeCases}, false},
                                         {"plans_runs_", {kPlanRuns}, false},
                                         {"starts_prizing_", {kStartPrizing}, false},
                                         {"administrator_", {}, true}};
    for (const Holder& holder : holders) {
        const QString login = StationLogin(holder.prefix, holder.rights, holder.administrator);
        // Each holder gets a new login and its own rows, so writes that succeeded for one holder
        // cannot change what the next one finds.
        const OwnRows rows = RowsFor(login);
        ASSERT_TRUE(ConnectAs(login));
        User user;
        // Loaded over the login's own connection, which is what HasPermission asks.
        user.LoadWhere(QStringLiteral("UserName = '%1'").arg(login));
        for (const ProgramWrite& write : ProgramWrites()) {
            SCOPED_TRACE(login.toStdString() + ": " + write.what);
            // programAllows starts true for a write that needs no right and becomes true if the
            // program's check grants any listed right; holds is the same answer worked out from
            // the holder's setup. For a write needing Start Prizing or Plan Runs, the plans_runs_
            // holder gets true through Plan Runs.
            bool programAllows = write.rights.isEmpty();
            bool holds = write.rights.isEmpty() || holder.administrator;
            for (const QString& right : write.rights) {
                programAllows = programAllows || HasPermission(&user, right);
                holds = holds || holder.rights.contains(right);
            }
            // The program's check must agree with the rights this test gave the holder before the
            // server's answer is compared.
            EXPECT_EQ(programAllows, holds);
            // The server must then do the write exactly when the program allows it, and refuse it
            // otherwise.
            const Outcome outcome = Attempt([&] { write.write(rows); });
            EXPECT_STREQ(Name(outcome), Name(programAllows ? Outcome::Done : Outcome::Refused));
        }
        Database::Disconnect();
    }
}

// What psql gives an operator's own password: the writes that the right guards, and the
// users, rights and their holders, are refused at the server.
TEST_F(ServerRolesTest, AnOperatorCannotWriteWhatItsRightsDoNotAllow) {
    const QString login = StationLogin("operator_", {});
    const QString other = StationLogin("other_", {kUpdateGradeCases});
    RowsFor(login);
    // Stored so the other user's hash can be shown unchanged after the operator's attempts.
    const QString otherHash =
        server->Scalar("SELECT Password FROM users WHERE UserName = ?", {other}).toString();
    ASSERT_TRUE(ConnectAs(login));
    // Writes that the operator's rights do not permit: case weights and statuses, logs, grades,
    // stations, users, rights, their holders, the schema version and the settings.
    const char* refused[] = {
        "UPDATE container SET GrossWeight = 1, NetWeight = 1 WHERE ContainerStatus = 'IN'",
        "UPDATE container SET ContainerProfileId = 0",
        "DELETE FROM container",
        "UPDATE container SET ContainerStatus = 'SH'",
        "DELETE FROM casescanlog",
        "UPDATE labeljoblog SET Result = 'PRINTED'",
        "DELETE FROM labeljoblog",
        "UPDATE grade SET DeletedFlag = 'Y'",
        "INSERT INTO station (StationCode) VALUES ('PACK7')",
        "INSERT INTO users (UserName) VALUES ('intruder')",
        "UPDATE users SET AdministratorFlag = 'Y'",
        "DELETE FROM users",
        "INSERT INTO rights (RightName) VALUES ('Can Update Grade Cases')",
        "INSERT INTO userrights (UserId, RightId) VALUES (1, 1)",
        "DELETE FROM userrights",
        "UPDATE schemaversion SET Version = 99",
        "UPDATE productionsettings SET LabelFolder = '/tmp'",
    };
    for (const char* statement : refused) {
        SCOPED_TRACE(statement);
        EXPECT_STREQ(Name(Attempt([&] { Sql(QString::fromLatin1(statement)); })), "refused");
    }
    // Set Default is every user's command; a statement that would give a grade a second
    // default is refused all the same.
    EXPECT_THROW(Sql(QStringLiteral("UPDATE gradecase SET DefaultFlag = 'Y'")), RecordError);
    // Its own user's stored password, and nobody else's.
    QSqlQuery own = Database::Execute(
        Database::Connection(), "UPDATE users SET Password = 'x' WHERE UserName = ?", {login});
    // The update of its own stored password touches exactly its row.
    EXPECT_EQ(own.numRowsAffected(), 1);
    own.finish();
    QSqlQuery others = Database::Execute(
        Database::Connection(), "UPDATE users SET Password = 'x' WHERE UserName <> ?", {login});
    // The update of other users' passwords raises no error but touches no row, so other rows are
    // filtered out rather than refused.
    EXPECT_EQ(others.numRowsAffected(), 0);
    others.finish();
    Database::Disconnect();
    // Read back as the server administrator after disconnecting.
    EXPECT_EQ(server->Scalar("SELECT Password FROM users WHERE UserName = ?", {other}).toString(),
              otherHash);
    // RowsFor made only the operator's rows, with one default, and the update that would have made
    // every row a default was refused, so the count stays 1.
    EXPECT_EQ(server->Scalar("SELECT COUNT(*) FROM gradecase WHERE DefaultFlag = 'Y'").toInt(), 1);
}

// The dispatcher's login reads what label formats read, and writes nothing.
TEST_F(ServerRolesTest, TheDispatchersLoginReadsTheLabelsDataOnly) {
    const QString labels = ServerTarget::UniqueName("labels_");
    // --labels makes the dispatcher login instead of a station login.
    const AdminHome::Result r = Admin("add-login", {"--labels", labels}, kPassword.toUtf8() + '\n');
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("label dispatcher")) << r.out.toStdString();
    // A station login's rows give the dispatcher label data to read.
    const QString station = StationLogin("station_", {kUpdateGradeCases});
    const OwnRows rows = RowsFor(station);

    ASSERT_TRUE(ConnectAs(labels));
    // The reads a label format makes: the label view with the user-defined string function, the
    // grade view and the plant settings.
    const char* reads[] = {
        "SELECT *, dbo.udfuserdefstring('Grade', GradeId, ' ') FROM vprizedcaselabel",
        "SELECT * FROM vprizinggrade WHERE Category IN ('STEM', 'BYPRODUCT')",
        "SELECT PlantName, LabelDataSource FROM productionsettings",
    };
    for (const char* statement : reads) {
        SCOPED_TRACE(statement);
        EXPECT_STREQ(Name(Attempt([&] { Sql(QString::fromLatin1(statement)); })), "done");
    }
    // Users, right holders and the label job log stay unreadable, and every write is refused.
    const char* refused[] = {
        "SELECT * FROM users",
        "SELECT * FROM userrights",
        "SELECT * FROM labeljoblog",
        "UPDATE grade SET LabelFormatFile = 'x'",
        "UPDATE gradecase SET DefaultFlag = 'Y'",
        "UPDATE container SET GrossWeight = 1, NetWeight = 1 WHERE ContainerStatus = 'IN'",
        "DELETE FROM container",
        "UPDATE users SET Password = 'x'",
        "INSERT INTO casescanlog (ScannedText) VALUES ('x')",
    };
    for (const char* statement : refused) {
        SCOPED_TRACE(statement);
        EXPECT_STREQ(Name(Attempt([&] { Sql(QString::fromLatin1(statement)); })), "refused");
    }
    // All of the program's writes are refused as well, whatever rights they need.
    for (const ProgramWrite& write : ProgramWrites()) {
        SCOPED_TRACE(write.what);
        EXPECT_STREQ(Name(Attempt([&] { write.write(rows); })), "refused");
    }
    Database::Disconnect();

    // The dispatcher prints a case label through the service that names the login.
    const QString folder = home.Path(QStringLiteral("out"));
    // The dispatcher writes its PDF into this folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    // The server is given as host and port separated by a colon, so "localhost:5433" splits into
    // "localhost" and "5433".
    const QString host = server->Server().section(u':', 0, 0);
    const QString port = server->Server().section(u':', 1);
    QFile service(home.Path(QStringLiteral("pg_service.conf")));
    ASSERT_TRUE(service.open(QIODevice::WriteOnly));
    // A service named plant carries host, port, database and user, and the password comes from the
    // pgpass file, so the dispatcher's command line holds no credentials.
    service.write(QStringLiteral("[plant]\nhost=%1\nport=%2\ndbname=%3\nuser=%4\n")
                      .arg(host, port, server->Name(), labels)
                      .toUtf8());
    service.close();
    QFile passwords(home.Path(QStringLiteral("pgpass")));
    ASSERT_TRUE(passwords.open(QIODevice::WriteOnly));
    // Made owner-only before the password is written, since libpq ignores a password file that
    // others can read.
    passwords.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    passwords.write(QStringLiteral("*:*:*:%1:%2\n").arg(labels, kPassword).toUtf8());
    passwords.close();
    QProcess quillon;
    quillon.setEnvironment(home.Environment() + QStringList{"QUILLON_PDF_DIR=" + folder,
                                                            "PGSERVICEFILE=" + service.fileName(),
                                                            "PGPASSFILE=" + passwords.fileName()});
    // The argument names the standard case label from the source tree, the plant service and a
    // query for container 1.
    quillon.start(BinFolder() + QStringLiteral("/Quillon"),
                  {"-f[" + qEnvironmentVariable("TOLVANE_SOURCE_DIR") +
                   "/labels/StandardCase.btw] -c[1] -d[plant] -p[] -s[select * from "
                   "vprizedcaselabel where containernumber = 1]"});
    // Waits up to 60 seconds for the print to end.
    ASSERT_TRUE(quillon.waitForFinished(60000));
    EXPECT_EQ(quillon.exitCode(), 0) << quillon.readAllStandardError().toStdString();
    // Exactly one PDF shows the label was rendered from the data the login could read.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 1);
}

// A command the login may not carry out says why in its own words, one line, and no
// line of the engine's or Qt's before it.
TEST_F(ServerRolesTest, ACommandThatTheLoginMayNotCarryOutSaysSoInItsOwnWords) {
    // A station login used as --admin lacks the rights that add-user needs.
    const QString login = StationLogin("not_admin_", {});
    const AdminHome::Result r =
        home.Run(QStringList{"add-user", "--server", server->Server(), "--database", server->Name(),
                             "--admin", login, "intruder"},
                 kPassword.toUtf8() + '\n');
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    // The error is one line with the tool's prefix, and no driver or Qt message precedes it.
    EXPECT_TRUE(r.err.startsWith("tolvane-admin: ")) << r.err.toStdString();
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Unable to free statement")) << r.err.toStdString();
    // The refused command added no user.
    EXPECT_EQ(server->Scalar("SELECT COUNT(*) FROM users WHERE UserName = 'intruder'").toInt(), 0);
}

// The password typed is the one the server checks, whatever PGPASSWORD the station's
// environment holds (libpq would take it before any password file).
TEST_F(ServerRolesTest, TheTypedPasswordWinsOverTheEnvironments) {
    const QString login = StationLogin("typed_", {});
    // A wrong PGPASSWORD is set in the process environment while the login connects with the right
    // password.
    qputenv("PGPASSWORD", "not-the-password");
    EXPECT_TRUE(ConnectAs(login));
    Database::Disconnect();
    // A wrong typed password still fails, so the environment's value is never used in its place.
    EXPECT_FALSE(Database::Connect(server->Server(), server->Name(), login, "wrong"));
    // Unset at the end so that later tests do not see it.
    qunsetenv("PGPASSWORD");
}

// grant and revoke give and take the right's role with the right; add-user of an
// administrator gives them all.
TEST_F(ServerRolesTest, GrantAndRevokeFollowTheRightsAtTheServer) {
    const QString login = StationLogin("granted_", {});
    // The right's role is named by its suffix, '@' and the database name, so suffix "x" on
    // database "d" gives "x@d".
    auto member = [&](const QString& right) {
        return server
            ->Scalar(
                "SELECT pg_has_role(?, CAST(? AS text) || '@' || current_database(), 'MEMBER')",
                {login, ServerRoles::OfRight(right)->suffix})
            .toBool();
    };
    // add-user already makes the login a member of the station role.
    EXPECT_TRUE(
        server->Scalar("SELECT pg_has_role(?, 'station@' || current_database(), 'MEMBER')", {login})
            .toBool());
    EXPECT_FALSE(member(kUpdateGradeCases));
    ASSERT_EQ(Admin("grant", {login, kUpdateGradeCases}).exitCode, 0);
    EXPECT_TRUE(member(kUpdateGradeCases));
    EXPECT_FALSE(member(kPlanRuns));

    AdminHome::Result r = Admin("revoke", {login, kUpdateGradeCases});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("no longer holds")) << r.out.toStdString();
    EXPECT_FALSE(member(kUpdateGradeCases));
    EXPECT_EQ(server->Scalar("SELECT COUNT(*) FROM userrights").toInt(), 0);
    // Revoking a right not held still succeeds and reports it; an unknown user is an error with
    // exit code 1.
    r = Admin("revoke", {login, kUpdateGradeCases});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("did not hold")) << r.out.toStdString();
    r = Admin("revoke", {"nobody", kUpdateGradeCases});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("There is no user nobody")) << r.err.toStdString();

    // add-user with --administrator gives membership of all three rights' roles.
    const QString administrator = StationLogin("admin_user_", {}, true);
    for (const QString& right : {kUpdateGradeCases, kPlanRuns, kStartPrizing}) {
        EXPECT_TRUE(
            server
                ->Scalar("SELECT pg_has_role(?, CAST(? AS text) || '@' || current_database(), "
                         "'MEMBER')",
                         {administrator, ServerRoles::OfRight(right)->suffix})
                .toBool())
            << right.toStdString();
    }
}

// A plant made by the previous version keeps working: its logins become members of the
// station role and of their rights' roles in the upgrade, and lose their own grants.
TEST_F(ServerRolesTest, UpgradingGivesTheExistingLoginsTheirRoles) {
    // Rebuilds the database at the version just before roles were introduced, so create has to run
    // the upgrade.
    const int previous = ServerRoles::kRolesVersion - 1;
    server->Exec("DROP SCHEMA public CASCADE");
    server->Exec("DROP SCHEMA dbo CASCADE");
    server->Exec("CREATE SCHEMA public");
    {
        const QString connection = ServerTarget::UniqueName("upgrade_");
        ASSERT_TRUE(Database::OpenConnection(connection, server->Server(), server->Name(),
                                             server->AdminRole(), server->AdminPassword()));
        // Migrates up to the previous version only, over a named connection opened as the server
        // administrator.
        Schema::Migrate(Database::Connection(connection), previous);
        Database::CloseConnection(connection);
    }
    // Logins as the previous version made them: every table granted to the role itself.
    const QString holder = ServerTarget::UniqueName("old_holder_");
    const QString plain = ServerTarget::UniqueName("old_plain_");
    for (const QString& login : {holder, plain}) {
        // Old-style logins: table privileges granted to each role directly and a users row for
        // each, with only the holder given the grade cases right.
        server->Exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(login, kPassword));
        server->Exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN "
                                    "SCHEMA public TO %1")
                         .arg(login));
        server->Exec("INSERT INTO users (UserName) VALUES (?)", {login});
    }
    server->Exec("INSERT INTO rights (RightName) VALUES (?)", {kUpdateGradeCases});
    server->Exec(
        "INSERT INTO userrights (UserId, RightId) SELECT u.UserId, r.RightId FROM "
        "users u, rights r WHERE u.UserName = ?",
        {holder});
    // A grade with two defaults (a statement of an operator's own): it keeps its oldest.
    server->Exec(
        "INSERT INTO gradecase (GradeId, ContainerProfileId, DefaultFlag) VALUES "
        "(7, 1, 'N'), (7, 2, 'Y'), (7, 3, 'Y')");

    // create here upgrades the existing schema to the latest version.
    const AdminHome::Result r = Admin("create", {});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(server->Scalar("SELECT MAX(Version) FROM schemaversion").toInt(),
              Schema::LatestVersion());
    auto member = [&](const QString& login, const QString& suffix) {
        return server
            ->Scalar(
                "SELECT pg_has_role(?, CAST(? AS text) || '@' || current_database(), 'MEMBER')",
                {login, suffix})
            .toBool();
    };
    // string_agg yields "2" only when profile 2 is the one default row left for the grade.
    EXPECT_EQ(server
                  ->Scalar("SELECT string_agg(ContainerProfileId::text, ',') FROM gradecase "
                           "WHERE DefaultFlag = 'Y'")
                  .toString(),
              "2");
    const QString gradeCases = ServerRoles::OfRight(kUpdateGradeCases)->suffix;
    // Both old logins become members of the station role, and only the holder of the right joins
    // its role.
    EXPECT_TRUE(member(holder, QStringLiteral("station")));
    EXPECT_TRUE(member(plain, QStringLiteral("station")));
    EXPECT_TRUE(member(holder, gradeCases));
    EXPECT_FALSE(member(plain, gradeCases));
    // The direct grants are gone: DELETE on container is denied to both, and the gross weight
    // update comes only through the right's role.
    for (const QString& login : {holder, plain}) {
        SCOPED_TRACE(login.toStdString());
        // No grant of its own is left: a DELETE of cases needs one, no role gives it.
        EXPECT_FALSE(server->Scalar("SELECT has_table_privilege(?, 'container', 'DELETE')", {login})
                         .toBool());
        EXPECT_EQ(
            server
                ->Scalar("SELECT has_column_privilege(?, 'container', 'grossweight', 'UPDATE')",
                         {login})
                .toBool(),
            login == holder);
        // Both logins still connect with their old passwords after the upgrade.
        EXPECT_TRUE(Database::Connect(server->Server(), server->Name(), login, kPassword));
        Database::Disconnect();
    }
}

}  // namespace
