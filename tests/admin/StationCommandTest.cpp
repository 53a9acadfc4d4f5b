/*
 * Runs tolvane-admin's add-station and delete-station through AdminHome against two kinds of
 * target: an embedded database file, and a database on the PostgreSQL test server. Each target is
 * first made by the tool's own "create" command in SetUp. After a command runs, the tests open the
 * record library with ConnectRecordLibrary and read Station records, checking what was written and
 * what was refused. Each test runs once per Kind, and TearDown drops the record library's
 * connection between runs.
 */
#include "AdminProcess.h"
#include "ServerTarget.h"

#include "Criteria.h"
#include "Database.h"
#include "Station.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

enum class Kind { File, Server };

// add-station and delete-station on an embedded file and on a server database, each made
// by tolvane-admin itself; the record library then reads what they wrote.
class StationCommandTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        // For the server kind, GTEST_SKIP inside SetUp stops the test body from running when the
        // environment gives no server.
        if (GetParam() == Kind::Server) {
            server = std::make_unique<ServerTarget>();
            if (!server->Ready()) {
                GTEST_SKIP() << "no PostgreSQL test server (TOLVANE_TEST_PG*)";
            }
            target = server->Arguments();
            // The administrator's password line becomes the input for every later Admin call on
            // the server. In the file kind, input stays empty after create.
            input = server->AdminLine();
            const AdminHome::Result r = home.Run(QStringList{"create"} + target, input);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        } else {
            target = {home.Path("plant.db")};
            const AdminHome::Result r = home.Run(QStringList{"create"} + target, "sa-secret\n");
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
    }

    // Closes the record library connection that ConnectRecordLibrary opened, so the next parameter
    // starts without it.
    void TearDown() override { Database::Disconnect(); }

    AdminHome::Result Admin(const QString& command, const QStringList& rest) const {
        return home.Run(QStringList{command} + target + rest, input);
    }
    // The byte-list overload lets a case pass arguments that are not valid UTF-8, which a
    // QStringList could not carry unchanged.
    AdminHome::Result Admin(const QString& command, const QList<QByteArray>& rest) const {
        QList<QByteArray> arguments{command.toUtf8()};
        for (const QString& t : target) {
            arguments << t.toUtf8();
        }
        return home.Run(arguments + rest, input);
    }

    ConnectOutcome ConnectRecordLibrary() const {
        if (server) {
            return Database::Connect(server->Server(), server->Name(), server->AdminRole(),
                                     server->AdminPassword());
        }
        // A file target is reached through the local server with the database file path, as sa
        // with the password that create was given in SetUp.
        return Database::Connect(QString::fromLatin1(Database::LocalServer), target.at(0), "sa",
                                 "sa-secret");
    }

    // The stations of the code (letter case ignored, as the program compares).
    int StationCount(const QString& code, const QString& more = QString()) const {
        // EXPECT rather than ASSERT, because an int-returning helper cannot use ASSERT; the count
        // is still taken when connecting fails.
        EXPECT_TRUE(ConnectRecordLibrary());
        Station station;
        // SqlText quotes the code. The optional extra text is appended as more criteria, for
        // example " AND DeletedFlag = 'Y'".
        station.LoadWhere(QStringLiteral("StationCode = %1%2").arg(SqlText(code), more));
        return station.RecordCount();
    }

    AdminHome home;
    std::unique_ptr<ServerTarget> server;
    QStringList target;
    QByteArray input;
};

TEST_P(StationCommandTest, AddedStationIsFoundWithItsSettings) {
    AdminHome::Result r =
        Admin("add-station", QStringList{"PACK7", "--port", "com3", "--settings=19200,e,7,1.5",
                                         "--description=Line 7 = \"north\" 100% ; --"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = Admin("add-station", QStringList{"OFFICE2"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    ASSERT_TRUE(ConnectRecordLibrary());
    Station station;
    // The stored code is PACK7 but the lookup uses pack7, so this also checks that finding a
    // station ignores letter case.
    ASSERT_TRUE(station.LoadWhere("StationCode = 'pack7'"));
    EXPECT_EQ(station.StationCode(), "PACK7");
    EXPECT_GT(station.StationID(), 0);
    EXPECT_EQ(station.StationDescription(), "Line 7 = \"north\" 100% ; --");
    // Port "com3" comes back as "COM3" and parity "e" as "E", so both are stored in upper case.
    // The quotes, percent sign, semicolon and dashes of the description come back unchanged.
    EXPECT_EQ(station.ScannerPort(), "COM3");
    EXPECT_EQ(station.ScannerBaudRate(), 19200);
    EXPECT_EQ(station.ScannerParity(), "E");
    EXPECT_EQ(station.ScannerDataBits(), "7");
    EXPECT_EQ(station.ScannerStopBits(), "1.5");
    EXPECT_EQ(station.DeletedFlag(), "N");

    // Without options: no scanner, the usual line settings.
    ASSERT_TRUE(station.LoadWhere("StationCode = 'OFFICE2'"));
    // Defaults without options: port NONE, and 9600 baud, no parity, 8 data bits, 1 stop bit.
    EXPECT_EQ(station.ScannerPort(), "NONE");
    EXPECT_EQ(station.ScannerBaudRate(), 9600);
    EXPECT_EQ(station.ScannerParity() + station.ScannerDataBits() + station.ScannerStopBits(),
              "N81");
    EXPECT_EQ(station.StationDescription(), "");
}

TEST_P(StationCommandTest, HostileCodesAreStoredExactly) {
    // Codes with a quote, LIKE wildcards, SQL text, backslash, doubled blanks, non-ASCII bytes,
    // and exactly 128 characters, the upper limit (129 is refused below).
    const std::vector<QString> codes = {"PACK'1",
                                        "100%_A",
                                        "A;DROP TABLE station;--",
                                        QString(128, u'W'),
                                        QString::fromUtf8("Str\xc3\xb6me-\xe2\x82\xac"),
                                        "back\\slash",
                                        "two  blanks"};
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        const AdminHome::Result r = Admin("add-station", QStringList{code});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Exactly 1 each, so a code's wildcards or quotes never match another stored code.
        EXPECT_EQ(StationCount(code), 1);
    }
    ASSERT_TRUE(ConnectRecordLibrary());
    Station all;
    // Ordering by StationID reads the codes back in the order they were added.
    all.LoadWhere("StationID > 0 ORDER BY StationID");
    ASSERT_EQ(all.RecordCount(), static_cast<int>(codes.size()));
    for (const QString& code : codes) {
        EXPECT_EQ(all.StationCode(), code);
        all.MoveNext();
    }
}

TEST_P(StationCommandTest, OneActiveStationPerCode) {
    ASSERT_EQ(Admin("add-station", QStringList{"Pack'1"}).exitCode, 0);

    AdminHome::Result r = Admin("add-station", QStringList{"PACK'1", "--port", "COM2"});
    // A clash with an active station exits with 1, whereas refused input exits with 2.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("active station PACK'1 already")) << r.err.toStdString();
    EXPECT_EQ(StationCount("pack'1"), 1);

    // A deleted station of the code is no conflict, either way round.
    ASSERT_EQ(Admin("add-station", QStringList{"PACK'1", "--deleted"}).exitCode, 0);
    EXPECT_EQ(StationCount("pack'1", " AND DeletedFlag = 'Y'"), 1);
    r = Admin("delete-station", QStringList{"pack'1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(StationCount("pack'1", " AND DeletedFlag = 'N'"), 0);
    r = Admin("delete-station", QStringList{"pack'1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("no active station")) << r.err.toStdString();
    ASSERT_EQ(Admin("add-station", QStringList{"PACK'1"}).exitCode, 0);
    EXPECT_EQ(StationCount("pack'1", " AND DeletedFlag = 'N'"), 1);
    EXPECT_EQ(StationCount("pack'1"), 3);
}

TEST_P(StationCommandTest, BadInputIsRefusedAndNothingIsStored) {
    struct Case {
        const char* name;
        QList<QByteArray> arguments;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"code not UTF-8", {"PA\xff\xfe"}, "not valid UTF-8"},
        {"code too long", {QByteArray(129, 'C')}, "longer than 128"},
        {"empty code", {""}, "must not be empty"},
        {"code with a blank in front", {" PACK1"}, "begin or end with a blank"},
        {"code with a control character", {"PA\tCK"}, "control characters"},
        {"port COM10 cannot be opened", {"P1", "--port", "COM10"}, "COM1 to COM9"},
        {"port of another kind", {"P1", "--port", "/dev/ttyS0"}, "COM1 to COM9"},
        {"port missing its value", {"P1", "--port"}, "needs a value"},
        {"settings short of a field", {"P1", "--settings", "9600,N,8"}, "9600,N,8,1"},
        {"settings with a bad parity", {"P1", "--settings", "9600,X,8,1"}, "9600,N,8,1"},
        {"settings with speed 0", {"P1", "--settings", "0,N,8,1"}, "9600,N,8,1"},
        {"settings with SQL in them", {"P1", "--settings", "9600,N,8,1;--"}, "9600,N,8,1"},
        {"description with a line break", {"P1", "--description", "a\nb"}, "control characters"},
        {"description too long", {"P1", "--description", QByteArray(256, 'd')}, "longer than 255"},
        {"unknown option", {"P1", "--baud", "9600"}, "Unknown option --baud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminHome::Result r = Admin("add-station", c.arguments);
        // Every refusal exits with 2 and names the rule broken, for example 255 characters for a
        // description against 256 given.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    ASSERT_TRUE(ConnectRecordLibrary());
    Station all;
    all.LoadWhere("StationID > 0");
    // Not one of the refused commands left a station behind.
    EXPECT_EQ(all.RecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, StationCommandTest, ::testing::Values(Kind::File, Kind::Server),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             // These strings become the File and Server suffixes of the test
                             // names.
                             return std::string(info.param == Kind::File ? "File" : "Server");
                         });

}  // namespace
