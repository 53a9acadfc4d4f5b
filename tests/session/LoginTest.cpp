/*
 * Makes full login attempts through the login screen against a fresh database on each engine, then
 * checks what the session, the settings store, the shown messages, the log and the users table
 * hold. Arrange stores the test database's server and name as the connection settings dialog
 * would, and adds one productionsettings row. AddUser makes a server login and, if asked, an
 * application user; AddStation adds a station row. Login works on the open screen, or opens one if
 * none is open, fills the boxes, clicks Login and reports whether LoginSucceeded fired exactly
 * once.
 */
#include <gtest/gtest.h>

#include "Beep.h"
#include "CRegAPI.h"
#include "FormServices.h"
#include "Log.h"
#include "LoginProcedure.h"
#include "LoginSettings.h"
#include "LoginThrottle.h"
#include "MessageBox.h"
#include "PasswordHash.h"
#include "Permissions.h"
#include "Platform.h"
#include "ScreenTest.h"
#include "Session.h"
#include "User.h"
#include "frmUserLogin.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUuid>

#include <chrono>
#include <vector>

namespace {

// The texts must match exactly, with the \r\n and the two blanks after "Application.".
const QString kInvalidLogin = QStringLiteral(
    "Could Not Login To SQL Server With The User Provided. Make Sure Your User Name Is Correct "
    "Then Type Your Password Again.\r\nOtherwise, Contact Your System Administrator.");
const QString kNotSetUp = QStringLiteral(
    "This User Has Not Been Set Up In The Application.  Contact Your System Administrator");
const QString kStationError =
    QStringLiteral("Station Setup Error. Please Contact Your System Administrator.");

QLineEdit* Box(QWidget& screen, const char* name) {
    return ScreenTest::Find<QLineEdit>(&screen, name);
}

// Walks every name in the section, so a test can tell whether a key was written at all, whatever
// it would read as.
bool IsStored(const QString& key) {
    for (const auto& [name, value] : OpenSettingsStore().GetAllSettings(kRegAppName, kRegSection)) {
        if (name == key)
            return true;
    }
    return false;
}

SettingValue Stored(const QString& key) {
    return OpenSettingsStore().GetSetting(kRegAppName, kRegSection, key);
}

// The login screen over a fresh database: the connection settings are stored as the
// connection settings dialog would store them; the operator types user name and password
// and presses Login.
class LoginTest : public ScreenTest {
protected:
    // The operating-system user "pack1" becomes the station code when the command line names none;
    // the first test adds a station with that code. The productionsettings row is where the
    // session's LabelDataSource "plantdsn" comes from.
    void Arrange() override {
        Platform::setTestOsUserName(QStringLiteral("pack1"));
        CRegAPI store = OpenSettingsStore();
        store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Server"), db->Server());
        store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Database"), db->Name());
        db->Exec(
            QStringLiteral("INSERT INTO productionsettings (PlantName, LabelDataSource) VALUES "
                           "('Test', 'plantdsn')"));
    }

    // A login that the server accepts and, when active is not empty, an application user.
    int AddUser(const QString& name, const QString& password, const QString& active = "Y",
                const QString& storedPassword = QString(), const QString& administrator = "N") {
        db->AddLogin(name, password);
        // An empty active flag means the login exists with no application user, and the result is
        // 0.
        if (active.isEmpty())
            return 0;
        db->ConnectAsAdmin();  // an operator login may not add application users
        User user;
        user.AddNew();
        user.SetUserName(name);
        user.SetActiveFlag(active);
        user.SetAdministratorFlag(administrator);
        // A null storedPassword gives the record the login's own password; any other text makes
        // the record disagree with the login.
        user.SetPassword(storedPassword.isNull() ? password : storedPassword);
        user.Save();
        return user.UserId();
    }

    int AddStation(const QString& code, const QString& deleted) {
        return db->Insert(QStringLiteral("station"), QStringLiteral("StationID"),
                          QStringLiteral("StationCode, DeletedFlag"), {code, deleted});
    }

    // The command line is set before the screen opens, because the screen parses it at start-up.
    static frmUserLogin& Screen(const QString& commandLine = QString()) {
        Session::instance().CommandLine = commandLine;
        return Open<frmUserLogin>();
    }

    // Types the credentials and presses Login; true when the board was to be shown.
    bool Login(const QString& userName, const QString& password, const QString& shift = {}) {
        // Reusing the open screen lets several calls act as one operator retrying on the same
        // window.
        frmUserLogin* opened = Opened<frmUserLogin>();
        frmUserLogin& screen = opened ? *opened : Screen();
        QSignalSpy succeeded(&screen, &frmUserLogin::LoginSucceeded);
        Box(screen, "txtUserName")->setText(userName);
        Box(screen, "txtPassword")->setText(password);
        // The shift box is enabled only in plant mode; a disabled box is left as it is.
        if (Box(screen, "txtShift")->isEnabled())
            Box(screen, "txtShift")->setText(shift);
        Find<QPushButton>(&screen, "cmdLogin")->click();
        EXPECT_EQ(BusyCount(), 0);  // every attempt ends with the pointer restored
        return succeeded.count() == 1;
    }

    QStringList ShownTitles() const {
        QStringList titles;
        for (const ShownMessage& message : MessageBox::shown())
            titles << message.title;
        return titles;
    }

    // A user name of this test alone: PostgreSQL roles belong to the whole server, which
    // tests running at the same time share.
    QString N(const char* base) const { return QString::fromLatin1(base) + m_tag; }

    // "_" plus the first 8 of the 32 hex digits of a new UUID, for example "_3f2a9c01".
    QString m_tag = QStringLiteral("_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
};

// With no -STATION the station is found by the operating-system user "pack1". The two flag options
// set ShowDispatcher and RbhRelabel, and the path is the default designer path in quotes. The
// password box is cleared once the board is to open.
TEST_P(LoginTest, GoodLoginCompletesTheSessionAndOpensTheBoard) {
    const int userId = AddUser(N("alice"), QStringLiteral("s3cret"));
    const int stationId = AddStation(QStringLiteral("pack1"), QStringLiteral("N"));
    frmUserLogin& screen = Screen(QStringLiteral("-SHOWBT -RBHRELABEL"));

    ASSERT_TRUE(Login(N("alice"), QStringLiteral("s3cret")));

    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(Box(screen, "txtPassword")->text().isEmpty());
    const Session& session = Session::instance();
    ASSERT_NE(session.CurrentUser(), nullptr);
    EXPECT_EQ(session.CurrentUser()->UserId(), userId);
    EXPECT_EQ(session.StationID, stationId);
    EXPECT_EQ(session.LabelDataSource, "plantdsn");
    EXPECT_EQ(
        session.BarTenderPath,
        QStringLiteral("\"%1/tolvane-designer\"").arg(QCoreApplication::applicationDirPath()));
    EXPECT_TRUE(session.ShowDispatcher);
    EXPECT_TRUE(session.RbhRelabel);
    EXPECT_FALSE(session.SystemAdministrator);
    EXPECT_EQ(Stored("LastUser").ToText(), N("alice"));
}

// The password differs only in case, and the database refuses it. The last user is stored anyway,
// and the typed password stays in its focused box so it can be retyped.
TEST_P(LoginTest, WrongPasswordIsRefusedByTheDatabaseButTheLastUserIsSaved) {
    AddUser(N("alice"), QStringLiteral("s3cret"));
    frmUserLogin& screen = Screen();

    EXPECT_FALSE(Login(N("alice"), QStringLiteral("S3CRET")));

    ASSERT_EQ(MessageBox::shown().size(), 1);
    const ShownMessage shown = MessageBox::shown().first();
    EXPECT_EQ(shown.text, kInvalidLogin);
    EXPECT_EQ(shown.title, "Invalid Login");
    EXPECT_EQ(shown.icon, MsgIcon::Exclamation);
    EXPECT_EQ(shown.buttons, MsgButtons::Ok);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(Box(screen, "txtPassword")->text(), "S3CRET");
    EXPECT_EQ(screen.focusWidget(), Box(screen, "txtPassword"));
    EXPECT_EQ(Stored("LastUser").ToText(), N("alice"));
    EXPECT_NE(Session::instance().CurrentUser(), nullptr);  // replaced even when refused
}

// The first attempt connects but finds no application user ("Logon"). A wrong password for a
// second user must still be refused, so the connection already open does not let it through.
TEST_P(LoginTest, ARefusedPasswordIsRefusedAlsoAfterAnotherUserConnected) {
    AddUser(N("alice"), QStringLiteral("s3cret"), QString());  // no app user
    AddUser(N("bob"), QStringLiteral("b0b"));
    Screen();

    EXPECT_FALSE(Login(N("alice"), QStringLiteral("s3cret")));  // connects
    EXPECT_FALSE(Login(N("bob"), QStringLiteral("wrong")));

    EXPECT_EQ(ShownTitles(), QStringList({"Logon", "Invalid Login"}));
}

// The lower-case name "sa" with no record gets an in-memory administrator user for this run. It
// holds the typed password and every right, even one that does not exist. No row is written to
// users.
TEST_P(LoginTest, SystemAdministratorWithoutAUserRecordGetsEveryRightForThisRun) {
    AddUser(QStringLiteral("sa"), QStringLiteral("Adm1n"), QString());
    Screen();

    ASSERT_TRUE(Login(QStringLiteral("sa"), QStringLiteral("Adm1n")));

    const Session& session = Session::instance();
    EXPECT_TRUE(session.SystemAdministrator);
    User* user = session.CurrentUser();
    EXPECT_EQ(user->UserName(), "sa");
    EXPECT_EQ(user->AdministratorFlag(), "Y");
    EXPECT_TRUE(user->PasswordEquals(QStringLiteral("Adm1n")));
    EXPECT_TRUE(HasPermission(user, QStringLiteral("Can Update Grade Cases")));
    EXPECT_TRUE(HasPermission(user, QStringLiteral("No Such Right")));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 0);
}

// Only an exact lower-case "sa" is the administrator, and only an exact "Y" flag is active. Each
// case gets the Logon message, one beep and the focus back on the password box.
TEST_P(LoginTest, UsersThatAreNotSetUpGetTheLogonMessage) {
    struct Case {
        const char* label;
        const char* login;   // the database login, and the typed user name
        const char* active;  // the application user's ActiveFlag; empty: no record
    };
    const Case cases[] = {
        {"upper-case SA is not the administrator", "SA", ""},
        {"no application user", "carol", ""},
        {"inactive", "dave", "N"},
        {"lower-case y is not active", "erin", "y"},
        {"blank flag", "frank", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MessageBox::clearShown();
        const int beeps = Platform::beepCount();
        const QString login = c.login == std::string("SA") ? QStringLiteral("SA") : N(c.login);
        AddUser(login, QStringLiteral("pw-1"), QString::fromLatin1(c.active));
        frmUserLogin& screen = Screen();

        EXPECT_FALSE(Login(login, QStringLiteral("pw-1")));

        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(MessageBox::shown().first().text, kNotSetUp);
        EXPECT_EQ(MessageBox::shown().first().title, "Logon");
        EXPECT_EQ(MessageBox::shown().first().icon, MsgIcon::Exclamation);
        EXPECT_EQ(Platform::beepCount(), beeps + 1);
        EXPECT_EQ(screen.focusWidget(), Box(screen, "txtPassword"));
        EXPECT_FALSE(Session::instance().SystemAdministrator);
    }
}

TEST_P(LoginTest, HostileUserNamesSelectExactlyTheirOwnRecord) {
    const QString names[] = {
        QStringLiteral("o'brien"),
        QStringLiteral("x' or '1'='1"),
        QStringLiteral("50%_off;--"),
        QStringLiteral("semi;colon /* c */"),
    };
    // Each password is "pw-" plus the name's length (7, 12, 10 and 18), so each name has its own
    // password. The user "o" shares the text before the first quote of the first name, so a lookup
    // that stopped at the quote would load the wrong record.
    for (const QString& name : names)
        AddUser(name, QStringLiteral("pw-") + QString::number(name.size()));
    AddUser(QStringLiteral("o"), QStringLiteral("pw-o"));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        MessageBox::clearShown();
        Screen();
        EXPECT_TRUE(Login(name, QStringLiteral("pw-") + QString::number(name.size())));
        EXPECT_TRUE(MessageBox::shown().isEmpty());
        EXPECT_EQ(Session::instance().CurrentUser()->UserName(), name);
        EXPECT_EQ(Stored("LastUser").ToText(), name);
    }
}

TEST_P(LoginTest, BlanksAroundThePasswordAndTheUserNameAreDropped) {
    AddUser(N("alice"), QStringLiteral("s3cret"));
    Screen();

    // Both boxes are trimmed before the connection is made and before the last user is stored.
    EXPECT_TRUE(Login("  " + N("alice") + " ", QStringLiteral("  s3cret   ")));

    EXPECT_EQ(Stored("LastUser").ToText(), N("alice"));
    EXPECT_TRUE(Session::instance().CurrentUser()->PasswordEquals(QStringLiteral("s3cret")));
}

// The login's password is "new-one" but the record holds "old-one". After a successful login the
// record matches the password that opened the connection.
TEST_P(LoginTest, TheUserRecordKeepsThePasswordThatLastOpenedTheConnection) {
    const int userId =
        AddUser(N("alice"), QStringLiteral("new-one"), "Y", QStringLiteral("old-one"));
    Screen();

    ASSERT_TRUE(Login(N("alice"), QStringLiteral("new-one")));

    User stored;
    stored.LoadWhere(QStringLiteral("UserId = ") + QString::number(userId));
    ASSERT_FALSE(stored.EndOfSet());
    EXPECT_TRUE(stored.PasswordEquals(QStringLiteral("new-one")));
    EXPECT_FALSE(stored.PasswordEquals(QStringLiteral("old-one")));
    // Kept as a hash, never as the text itself.
    const QString column =
        db->Scalar(QStringLiteral("SELECT Password FROM users WHERE UserId = ?"), {userId})
            .toString();
    EXPECT_FALSE(column.contains(QStringLiteral("new-one")));
    EXPECT_FALSE(column.isEmpty());
}

TEST_P(LoginTest, ALoginComputesArgon2idOnceAndRepeatsNoPasswordCheck) {
    // The embedded file checks the password against its login's hash once, and the user
    // record takes that hash; a server checks the password itself, and the record's hash
    // is checked once (and made anew only when the password changed since).
    const bool server = GetParam() == TestEngine::Postgres;
    struct Case {
        const char* label;
        QString userName;
        QString password;
        int computations;
    };
    AddUser(N("alice"), QStringLiteral("s3cret"));
    AddUser(N("bob"), QStringLiteral("new-one"), "Y", QStringLiteral("old-one"));
    AddUser(QStringLiteral("sa"), QStringLiteral("Adm1n"), QString());
    // On the embedded file every attempt costs one hash, a refused one included. On a server a
    // refused password costs none. A password that changed since the record's hash costs two: one
    // failed check of the old hash and one new hash. The next login with the same password costs
    // one again.
    const Case cases[] = {
        {"first login", N("alice"), QStringLiteral("s3cret"), 1},
        {"next login", N("alice"), QStringLiteral("s3cret"), 1},
        {"password changed since the record's hash", N("bob"), QStringLiteral("new-one"),
         server ? 2 : 1},
        {"same password again", N("bob"), QStringLiteral("new-one"), 1},
        {"administrator without a user record", QStringLiteral("sa"), QStringLiteral("Adm1n"), 1},
        {"refused password", N("alice"), QStringLiteral("wrong"), server ? 0 : 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Screen();
        const long long before = PasswordHash::Computations();
        Login(c.userName, c.password);
        EXPECT_EQ(PasswordHash::Computations() - before, c.computations);
    }
    ASSERT_TRUE(db->ConnectAsAdmin());  // the refused login left no connection
    // Bob's record now holds the password that last opened his connection.
    User stored;
    stored.LoadWhere(UserCriteria(N("bob")));
    EXPECT_TRUE(stored.PasswordEquals(QStringLiteral("new-one")));
}

TEST_P(LoginTest, TheStationIsFoundByTheCommandLineCode) {
    struct Case {
        const char* label;
        const char* commandLine;
        const char* deletedFlag;  // of the station Pack2; empty: no station Pack2
        bool found;
        bool message;
    };
    // In plant mode a missing or deleted station gives the setup error and StationID 0. Without
    // plant mode there is no message, and the deleted flag is not looked at, so the deleted Pack2
    // is still found. The login itself succeeds in every case.
    const Case cases[] = {
        {"plant, station present", "-STATION:Pack2 -PLANT", "N", true, false},
        {"plant, station missing", "-STATION:Pack2 -PLANT", "", false, true},
        {"plant, station deleted", "-PLANT -STATION:Pack2", "Y", false, true},
        {"not plant, station missing", "-STATION:Pack2", "", false, false},
        {"not plant, station deleted", "-STATION:Pack2", "Y", true, false},
    };
    AddUser(N("alice"), QStringLiteral("s3cret"));
    AddStation(QStringLiteral("Pack1"), QStringLiteral("N"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Pack2 is removed and added again per case, and StationID is reset to 0, so no earlier
        // case's row or id can pass the check.
        db->Exec(QStringLiteral("DELETE FROM station WHERE StationCode = 'Pack2'"));
        // An empty flag means no Pack2 row, and the expected id is 0.
        const int stationId = *c.deletedFlag ? AddStation("Pack2", c.deletedFlag) : 0;
        MessageBox::clearShown();
        Session::instance().StationID = 0;
        Screen(QString::fromLatin1(c.commandLine));

        EXPECT_TRUE(Login(N("alice"), QStringLiteral("s3cret"), QStringLiteral("2")));

        EXPECT_EQ(Session::instance().StationID, c.found ? stationId : 0);
        if (c.message) {
            ASSERT_EQ(MessageBox::shown().size(), 1);
            EXPECT_EQ(MessageBox::shown().first().text, kStationError);
            EXPECT_EQ(MessageBox::shown().first().title, "Station Setup Error");
            EXPECT_EQ(MessageBox::shown().first().icon, MsgIcon::Exclamation);
        } else {
            EXPECT_TRUE(MessageBox::shown().isEmpty());
        }
    }
}

// Every failed login is one line of the program's log: the station, the login name as
// typed (shown safely), which check failed; never the password.
TEST_P(LoginTest, EveryFailedLoginWritesOneLogLineWithoutThePassword) {
    AddUser(N("alice"), QStringLiteral("s3cret"));
    AddUser(N("carol"), QStringLiteral("c4rol"), QString());  // no application user
    // Only what this test appends after the current end of the log is read; a missing log starts
    // at 0.
    QFile log(Log::FilePath());
    const qint64 start = log.exists() ? log.size() : 0;
    Screen();

    EXPECT_FALSE(Login(N("alice"), QStringLiteral("Wr0ng-Guess")));
    EXPECT_FALSE(Login(N("carol"), QStringLiteral("c4rol")));
    // The name holds an escape character, which must reach the log written out as the text \x1b
    // rather than as the raw byte.
    EXPECT_FALSE(Login(QStringLiteral("x\x1b[2Jmallory"), QStringLiteral("An0ther-Guess")));
    EXPECT_TRUE(Login(N("alice"), QStringLiteral("s3cret")));

    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(start);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n')) {
        if (line.contains(QStringLiteral(" Login: ")))
            lines << line;
    }
    // Three failures give three lines; the good login writes no " Login: " line.
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral("Failed login at station pack1 as \"%1\": the database refused the "
                       "connection")
            .arg(N("alice"))))
        << lines[0].toStdString();
    EXPECT_TRUE(
        lines[1].contains(QStringLiteral("as \"%1\": no active application user").arg(N("carol"))))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("as \"x\\x1b[2Jmallory\"")))
        << lines[2].toStdString();
    const QString all = lines.join(u'\n');
    // No password appears in any login line, not even the accepted one.
    for (const char* password : {"Wr0ng-Guess", "c4rol", "An0ther-Guess", "s3cret"})
        EXPECT_FALSE(all.contains(QString::fromLatin1(password))) << password;
}

INSTANTIATE_ON_BOTH_ENGINES(LoginTest);

// Cases where the engine does not matter.
using LoginOnFileTest = LoginTest;

TEST_P(LoginOnFileTest, MissingServerOrDatabaseSavesAndConnectsNothing) {
    AddUser(N("alice"), QStringLiteral("s3cret"));
    struct Case {
        const char* server;
        const char* database;
    };
    // Blanks count as missing: each row has at least one side empty after trimming.
    const Case cases[] = {{"srv", ""}, {"srv", "   "}, {"", "db"}, {"  ", "  "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + "/" + c.database);
        MessageBox::clearShown();
        // Reset clears the user from the previous case, so the null check below sees only this
        // attempt.
        Session::instance().Reset();
        frmUserLogin& screen = Screen(QStringLiteral("-PLANT"));
        Box(screen, "txtServer")->setText(c.server);
        Box(screen, "txtDatabase")->setText(c.database);

        // The attempt stops before anything is stored or connected, and the typed password stays
        // in its box.
        EXPECT_FALSE(Login(N("alice"), QStringLiteral("s3cret"), QStringLiteral("3")));

        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(MessageBox::shown().first().text,
                  "Both The Server And The Database Must Be Specified");
        EXPECT_EQ(MessageBox::shown().first().title, "Missing Connection Info");
        EXPECT_FALSE(IsStored("LastUser"));
        EXPECT_FALSE(IsStored("Shift"));
        EXPECT_EQ(Session::instance().CurrentUser(), nullptr);
        EXPECT_EQ(Box(screen, "txtPassword")->text(), "s3cret");
    }
}

TEST_P(LoginOnFileTest, LastUserAndShiftAreStoredByTheStoreTypeRuleWithoutChangingTheText) {
    struct Case {
        const char* userName;
        bool asNumber;
    };
    // A user name that would not read back the same as a number stays a text.
    const Case cases[] = {{"1234", true}, {"007", false}, {"1e3", false}, {"alice", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userName);
        Screen(QStringLiteral("-PLANT"));
        Login(c.userName, QStringLiteral("wrong"), QStringLiteral("2"));
        EXPECT_EQ(Stored("LastUser").IsNumber(), c.asNumber);
        EXPECT_EQ(Stored("LastUser").ToText(), c.userName);
        EXPECT_TRUE(Stored("Shift").IsNumber());
        EXPECT_EQ(Stored("Shift").Number(), 2);
        // The next start shows it as typed.
        frmUserLogin& next = Screen(QStringLiteral("-PLANT"));
        EXPECT_EQ(Box(next, "txtUserName")->text(), c.userName);
    }
}

// Without -PLANT the shift box is disabled, so the last user is stored but no shift.
TEST_P(LoginOnFileTest, WithoutPlantModeTheShiftIsNotSaved) {
    Screen();
    Login(QStringLiteral("nobody"), QStringLiteral("x"));
    EXPECT_TRUE(IsStored("LastUser"));
    EXPECT_FALSE(IsStored("Shift"));
}

TEST_P(LoginOnFileTest, HostileTextInTheBoxesIsRefusedCleanly) {
    AddUser(N("alice"), QStringLiteral("s3cret"));
    // Quote-and-comment text, 5000 characters, accented and dash text, and Latin-1 high bytes.
    // Each is refused as an invalid login, is stored as the last user unchanged, and adds no row
    // to users.
    const QString texts[] = {
        QStringLiteral("'; DROP TABLE users; --"),
        QString(5000, QLatin1Char('x')),
        QString::fromUtf8("caf\xc3\xa9 \xe2\x80\x94 %_"),
        QString::fromLatin1("bad\xff\xfe"),
    };
    for (const QString& text : texts) {
        MessageBox::clearShown();
        Screen();
        EXPECT_FALSE(Login(text, text));
        EXPECT_EQ(ShownTitles(), QStringList({"Invalid Login"}));
        EXPECT_EQ(Stored("LastUser").ToText(), text);
    }
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 1);
}

TEST_P(LoginOnFileTest, AFailingDatabaseCallEndsTheAttemptAndTheScreenStays) {
    AddUser(N("alice"), QStringLiteral("s3cret"));
    // Without the users table the lookup after connecting fails. The guard ends the attempt with
    // one unexpected-error message, and the screen stays open with the last user already stored.
    db->Exec(QStringLiteral("DROP TABLE users"));
    frmUserLogin& screen = Screen();

    EXPECT_FALSE(Login(N("alice"), QStringLiteral("s3cret")));

    ASSERT_EQ(MessageBox::shown().size(), 1);  // the unexpected-error message of the guard
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(Stored("LastUser").ToText(), N("alice"));
}

// Wrong passwords in a row on the embedded file wait longer each time, up to a few
// seconds; a good login is never held back and starts the count again.
TEST_P(LoginOnFileTest, RepeatedFailuresWaitLongerEachTimeWithoutLockingAnyoneOut) {
    AddUser(N("alice"), QStringLiteral("s3cret"));
    std::vector<long long> waits;
    // The recorded waits replace real sleeping, so the test reads the delays without waiting for
    // them.
    LoginThrottle::SetWaitForTests(
        [&waits](std::chrono::milliseconds wait) { waits.push_back(wait.count()); });
    Screen();
    for (int attempt = 0; attempt < 6; ++attempt)
        EXPECT_FALSE(Login(N("alice"), QStringLiteral("guess%1").arg(attempt)));
    // The first failure waits nothing, then the waits double from 500 ms and stop at 4000 ms, so
    // six failures give five waits.
    EXPECT_EQ(waits, (std::vector<long long>{500, 1000, 2000, 4000, 4000}));

    waits.clear();
    EXPECT_TRUE(Login(N("alice"), QStringLiteral("s3cret")));
    EXPECT_TRUE(waits.empty());
    Screen();
    EXPECT_FALSE(Login(N("alice"), QStringLiteral("guess")));
    EXPECT_TRUE(waits.empty());  // the first failure after a login waits for nothing
    // The recorder refers to a vector that ends with this test, so a no-op waiter is put in its
    // place for the tests that follow.
    LoginThrottle::SetWaitForTests([](std::chrono::milliseconds) {});
}

INSTANTIATE_ON_SQLITE(LoginOnFileTest);

// UserCriteria trims and doubles single quotes. StationCriteria also trims, and when its second
// argument is true it adds DeletedFlag = 'N'.
TEST(LoginCriteria, QuotedAndTrimmed) {
    EXPECT_EQ(UserCriteria(QStringLiteral(" o'brien ")), "UserName = 'o''brien'");
    EXPECT_EQ(StationCriteria(QStringLiteral("Pack 2 "), false), "StationCode = 'Pack 2'");
    EXPECT_EQ(StationCriteria(QStringLiteral("it's"), true),
              "StationCode = 'it''s' AND DeletedFlag = 'N'");
}

}  // namespace
