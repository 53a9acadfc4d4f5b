/*
 * Runs the real tolvane-admin program against files in a temporary home and checks its exit code,
 * its standard output and error, and the database files it leaves. AdminHome::Run starts the
 * program with raw or text arguments and feeds it standard input. Scalar and CanLogin then read
 * the result through the program's own Database layer, and TerminalRun drives the password prompts
 * through a pseudo-terminal. Usage errors are expected to end with code 2 and refused work with
 * code 1, and in both cases no file may be made or changed. Each test builds its own AdminHome, so
 * no state is shared between tests.
 */
#include "AdminProcess.h"

#include "AdminDatabase.h"
#include "Database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <vector>

namespace {

// A fresh embedded database made by the program, with the login sa.
class AdminDatabaseTest : public ::testing::Test {
protected:
    // Every test of the fixture starts from a real database made by the create command, whose sa
    // password is read as the first line of standard input.
    void SetUp() override {
        path = home.Path("plant.db");
        // The ASSERT stops the test at once if creation failed, so later checks never run against
        // a missing file.
        const AdminHome::Result r = home.Run(QStringList{"create", path}, "sa-secret\n");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    // The first column of the first row of a query on the file.
    QVariant Scalar(const QString& sql, const QVariantList& values = {}) {
        // Stays invalid when the query fails or returns no row, so a count compared with toInt()
        // then reads as 0.
        QVariant result;
        {
            // The inner block ends the query and the database handle before the connection is
            // closed by name, so nothing still uses the connection when it goes.
            QSqlDatabase db = Database::OpenSqliteFile(path, "admin-test-read");
            QSqlQuery query(db);
            query.prepare(sql);
            // Values are bound by position to the ? marks in order; names such as o'brien go in as
            // values, never as SQL text.
            for (const QVariant& v : values) {
                query.addBindValue(v);
            }
            if (query.exec() && query.next()) {
                result = query.value(0);
            }
        }
        Database::CloseConnection("admin-test-read");
        return result;
    }

    AdminHome home;
    QString path;
};

// Each bad command line must end with exit code 2, the reason and the usage text on standard
// error, and nothing on standard output.
TEST(AdminCommandLine, RefusesBadCommandLinesAndDoesNothing) {
    AdminHome home;
    struct Case {
        const char* name;
        QList<QByteArray> arguments;
        const char* message;
    };
    // The raw QByteArray list lets one case pass bytes that are not UTF-8. The 129-byte login is
    // one past the 128 limit. set-password with a fourth argument is refused as a wrong argument
    // count, so a password can never come from the command line.
    const std::vector<Case> cases = {
        {"no command", {}, "No command given."},
        {"unknown command", {"drop"}, "Unknown command \"drop\"."},
        {"missing file", {"create"}, "Wrong number of arguments."},
        {"extra argument", {"create", "a.db", "b.db"}, "Wrong number of arguments."},
        {"unknown option", {"create", "--force", "a.db"}, "Unknown option --force."},
        {"option of another command", {"grant", "a.db", "bob", "--demo"}, "Unknown option"},
        {"argument not UTF-8", {"create", "pl\xff\xfe.db"}, "not valid UTF-8"},
        {"empty file name", {"create", "--demo", ""}, "must not be empty"},
        {"blank login", {"add-login", "a.db", "   "}, "login name must not be empty"},
        {"login with blank at the end", {"add-login", "a.db", "bob "}, "begin or end with a blank"},
        {"login with a control character", {"add-login", "a.db", "bo\tb"}, "control characters"},
        {"login too long", {"add-login", "a.db", QByteArray(129, 'x')}, "longer than 128"},
        {"user with blank in front", {"add-user", "a.db", " ann"}, "begin or end with a blank"},
        {"empty right", {"grant", "a.db", "ann", ""}, "right must not be empty"},
        {"password on the command line",
         {"set-password", "a.db", "sa", "secret"},
         "Wrong number of arguments."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminHome::Result r = home.Run(c.arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage:"));
        EXPECT_TRUE(r.out.isEmpty());
    }
    // After all the refusals neither the program's data folder, where relative names such as a.db
    // are looked up, nor the test folder may hold any file.
    EXPECT_TRUE(QDir(home.TolvaneFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.Path("a.db")));
}

TEST(AdminCommandLine, HelpShowsEveryCommand) {
    AdminHome home;
    const AdminHome::Result r = home.Run(QStringList{"help"});
    EXPECT_EQ(r.exitCode, 0);
    // --server is listed with the commands because the help text must also name that option.
    for (const char* command : {"create", "add-login", "set-password", "add-user", "grant",
                                "add-station", "delete-station", "demo", "--server"}) {
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(command))) << command;
    }
}

// The first line of standard input is the password when it is not a terminal.
TEST_F(AdminDatabaseTest, PasswordsFromStandardInput) {
    // The command is add-login, which reads a password for the new login from standard input.
    struct Case {
        const char* name;
        QByteArray input;
        bool accepted;
        QString password;  // what then opens the login
        const char* message;
    };
    // An empty message is contained in any text, so accepted cases check no wording. Only the
    // first line counts, and a CR LF ending is cut off like LF. The 5000-byte line is well past
    // the 1024-byte limit.
    const std::vector<Case> cases = {
        {"plain line", "s3cret\n", true, "s3cret", ""},
        {"CR LF line end, more lines after", "s3cret\r\nother\n", true, "s3cret", ""},
        {"no line end", "s3cret", true, "s3cret", ""},
        {"hostile characters", "it's;--%_\"x\" DROP\n", true, "it's;--%_\"x\" DROP", ""},
        {"not ASCII", "p\xc3\xa4ss\xe2\x82\xac\n", true,
         QString::fromUtf8("p\xc3\xa4ss\xe2\x82\xac"), ""},
        {"nothing", "", false, {}, "No password was given"},
        {"empty line", "\n", false, {}, "must not be empty"},
        {"blank in front", " s3cret\n", false, {}, "begin or end with a blank"},
        {"blank at the end", "s3cret \n", false, {}, "begin or end with a blank"},
        {"not UTF-8",
         "s3\xff\xfe"
         "cret\n",
         false,
         {},
         "not valid UTF-8"},
        {"control character",
         "s3\x07"
         "cret\n",
         false,
         {},
         "control characters"},
        {"too long", QByteArray(5000, 'a') + "\n", false, {}, "longer than 1024 bytes"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh login per case (user1, user2, ...) keeps one case's login from making the next
        // one fail with "exists already".
        const QString login = QStringLiteral("user%1").arg(++n);
        const AdminHome::Result r = home.Run(QStringList{"add-login", path, login}, c.input);
        EXPECT_EQ(r.exitCode, c.accepted ? 0 : 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
        // The password text must never be echoed to either stream, whether it was accepted or
        // refused.
        EXPECT_FALSE(r.out.contains("s3cret") || r.err.contains("s3cret"));
        // A refused password must leave no login row behind, and an accepted one exactly one.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM logins WHERE LoginName = ?", {login}).toInt(),
                  c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_TRUE(CanLogin(path, login, c.password));
            // Appending one character must fail, so the stored hash matches only the exact
            // password and the line end was not kept in it.
            EXPECT_FALSE(CanLogin(path, login, c.password + "x"));
        }
    }
}

// The sa login made in SetUp opens with the password fed at creation.
TEST_F(AdminDatabaseTest, LoginsAndPasswords) {
    EXPECT_TRUE(CanLogin(path, "sa", "sa-secret"));
    // Only its owner may read the password hashes.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    // No group or other read or write bit may be set on the database file.
    EXPECT_FALSE(QFileInfo(path).permissions() & others);
    // A stored password is a hash, never the text.
    EXPECT_TRUE(Scalar("SELECT PasswordHash FROM logins WHERE LoginName = 'sa'")
                    .toString()
                    .startsWith("$argon2id$"));

    // Only the first add-login of a name may succeed. The second is refused and the first password
    // still opens, so the refusal replaced nothing.
    EXPECT_EQ(home.Run(QStringList{"add-login", path, "o'brien"}, "first\n").exitCode, 0);
    const AdminHome::Result again = home.Run(QStringList{"add-login", path, "o'brien"}, "second\n");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("exists already"));
    EXPECT_TRUE(CanLogin(path, "o'brien", "first"));

    // set-password replaces the hash, so afterwards only the new password opens.
    EXPECT_EQ(home.Run(QStringList{"set-password", path, "o'brien"}, "second\n").exitCode, 0);
    EXPECT_TRUE(CanLogin(path, "o'brien", "second"));
    EXPECT_FALSE(CanLogin(path, "o'brien", "first"));

    // Setting the password of an unknown login is refused and does not create that login.
    const AdminHome::Result missing = home.Run(QStringList{"set-password", path, "nobody"}, "x\n");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("There is no login nobody"));
    EXPECT_FALSE(CanLogin(path, "nobody", "x"));
}

// The steps run in order, and later steps depend on earlier ones: granting to o'brien needs the
// user made in the first step.
TEST_F(AdminDatabaseTest, UsersAndRights) {
    struct Step {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    const QString right = QStringLiteral("Can Update Grade Cases");
    // The repeated grant to o'brien still succeeds. O'BRIEN is refused as existing, so user names
    // are compared without regard to case.
    const std::vector<Step> steps = {
        {{"add-user", path, "o'brien"}, 0, ""},
        {{"add-user", path, "boss", "--administrator"}, 0, ""},
        {{"add-user", path, "gone", "--inactive"}, 0, ""},
        {{"add-user", path, "O'BRIEN"}, 1, "exists already"},
        {{"grant", path, "o'brien", right}, 0, ""},
        {{"grant", path, "o'brien", right}, 0, ""},
        {{"grant", path, "boss", right}, 0, ""},
        {{"grant", path, "nobody", right}, 1, "There is no user nobody"},
        {{"add-user", home.Path("missing.db"), "ann"}, 1, "There is no database file"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.arguments.join(' ').toStdString());
        const AdminHome::Result r = home.Run(s.arguments);
        EXPECT_EQ(r.exitCode, s.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(s.message)));
    }
    // The two flags are joined in one value: o'brien gets the defaults, not administrator (N) and
    // active (Y); --administrator gives YY and --inactive gives NN.
    EXPECT_EQ(
        Scalar("SELECT AdministratorFlag || ActiveFlag FROM users WHERE UserName = ?", {"o'brien"}),
        "NY");
    EXPECT_EQ(Scalar("SELECT AdministratorFlag || ActiveFlag FROM users WHERE UserName = 'boss'"),
              "YY");
    EXPECT_EQ(Scalar("SELECT AdministratorFlag || ActiveFlag FROM users WHERE UserName = 'gone'"),
              "NN");
    // The right is made once; the schema's own rights (run planning) are there from the start.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM rights WHERE RightName = ?", {right}).toInt(), 1);
    // 3 is the one right made by the grants plus the two the schema made itself.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM rights").toInt(), 3);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM userrights r JOIN users u ON u.UserId = r.UserId "
                     "WHERE u.UserName = ?",
                     {"o'brien"})
                  .toInt(),
              1);
    // 2 rows: the repeated grant to o'brien left one row, and boss has one.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM userrights").toInt(), 2);
    // A command on a missing file must not create it.
    EXPECT_FALSE(QFileInfo::exists(home.Path("missing.db")));
}

// Both the plain and the --demo create must refuse a path that already exists, and the file must
// stay byte for byte as it was.
TEST_F(AdminDatabaseTest, CreateNeverReplacesAFile) {
    const QByteArray before = FileBytes(path);
    for (const QStringList& arguments :
         {QStringList{"create", path}, QStringList{"create", "--demo", path}}) {
        const AdminHome::Result r = home.Run(arguments, "other\n");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("exists already")) << r.err.toStdString();
    }
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(CanLogin(path, "sa", "sa-secret"));
}

// A plain file named not-a-folder makes any path below it impossible to create.
TEST(AdminDatabase, FailedCreationLeavesNothingBehind) {
    AdminHome home;
    QFile blocker(home.Path("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* name;
        QStringList arguments;
        QByteArray input;
    };
    // The demo case gives no input, so its failure can come only from the folder, not from a
    // missing password.
    const std::vector<Case> cases = {
        {"no password", {"create", home.Path("a.db")}, ""},
        {"bad password", {"create", home.Path("a.db")}, " x \n"},
        {"folder is a file", {"create", home.Path("not-a-folder/a.db")}, "pw\n"},
        {"demo where the folder is a file",
         {"create", "--demo", home.Path("not-a-folder/b.db")},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminHome::Result r = home.Run(c.arguments, c.input);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.err.isEmpty());
    }
    // After the failures the only file left in the test folder is the blocker, so no partial
    // database or temporary file remains.
    EXPECT_EQ(QDir(home.Path("")).entryList(QDir::Files), QStringList{"not-a-folder"});
}

// A text file is refused and left byte for byte as it was.
TEST(AdminDatabase, RefusesAFileThatIsNotATolvaneDatabase) {
    AdminHome home;
    const QString path = home.Path("notes.db");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("these are my notes, not a database\n");
    file.close();
    const QByteArray before = FileBytes(path);
    const AdminHome::Result r = home.Run(QStringList{"add-user", path, "ann"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_EQ(FileBytes(path), before);
}

// Only a file without the schema version table is "not a Tolvane database"; a file whose
// version SQLite cannot read is told in SQLite's words. Either is left as it was.
TEST(AdminDatabase, AFileWhoseVersionCannotBeReadIsToldAsItIs) {
    AdminHome home;
    const QString plant = home.Path("plant.db");
    ASSERT_EQ(home.Run(QStringList{"create", plant}, "sa-secret\n").exitCode, 0);
    // Builds a valid SQLite database with a table of its own but none of Tolvane's, using a
    // connection name of its own that is removed once its handle is out of scope.
    const auto anotherProgramsDatabase = [&home] {
        const QString path = home.Path("orders.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "orders");
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            EXPECT_TRUE(QSqlQuery(db).exec("CREATE TABLE orders (x integer)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("orders");
        return path;
    };
    // Copies the real database made above and overwrites bytes at an offset, so each damaged file
    // starts out as a readable Tolvane database.
    const auto writtenOver = [&home, &plant](const char* name, qint64 at, const QByteArray& bytes) {
        const QString path = home.Path(name);
        EXPECT_TRUE(QFile::copy(plant, path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(at);
        file.write(bytes);
        return path;
    };
    // Offset 0 overwrites SQLite's 100-byte file header, so SQLite rejects the file as a whole.
    // Offset 100 leaves the header intact and damages what follows it on the first page.
    const struct {
        const char* what;
        QString path;
        const char* told;
    } cases[] = {
        {"another program's database", anotherProgramsDatabase(), "is not a Tolvane database"},
        {"a file of other content", writtenOver("notes.db", 0, QByteArray(100, 'x')),
         "The Schema Version Cannot Be Read: file is not a database"},
        // The first page's table header after the file header: the catalogue is unreadable.
        {"a damaged Tolvane database", writtenOver("damaged.db", 100, QByteArray(10, '\xff')),
         "The Schema Version Cannot Be Read: database disk image is malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = FileBytes(c.path);
        const AdminHome::Result r = home.Run(QStringList{"add-user", c.path, "ann"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.told))) << r.err.toStdString();
        EXPECT_EQ(FileBytes(c.path), before);
    }
}

// A refused file is not left open; a change holds the file's write lock from its start, so
// that reading first and writing later never meets a station's write in between.
TEST(AdminDatabase, AChangeHoldsTheWriteLockAndARefusedFileIsNotLeftOpen) {
    // The names of the registered connections before the calls; both calls must leave this list as
    // it was.
    AdminHome home;
    const QStringList connections = QSqlDatabase::connectionNames();
    AdminDatabase::Target notes;
    notes.file = home.Path("notes.db");
    QFile file(notes.file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("these are my notes, not a database\n");
    file.close();
    // Called in-process, AddUser on a text file must throw RecordError and still remove the
    // connection it opened.
    EXPECT_THROW(AdminDatabase::AddUser(notes, "ann", false, true), RecordError);
    EXPECT_EQ(QSqlDatabase::connectionNames(), connections);

    AdminDatabase::Target plant;
    plant.file = home.Path("plant.db");
    // The database here is made directly through Database, not by the program.
    Database::CreateLocalDatabase(plant.file, "sa", "pw");
    {
        // While this Transaction is alive it holds the file's write lock.
        AdminDatabase::Transaction change(plant);
        QSqlDatabase station = Database::OpenSqliteFile(plant.file, "station");
        QSqlQuery query(station);
        // With a busy timeout of 0, BEGIN IMMEDIATE fails at once instead of waiting for the lock,
        // so the expected failure shows the lock is held from the start of the change.
        ASSERT_TRUE(query.exec("PRAGMA busy_timeout = 0"));
        EXPECT_FALSE(query.exec("BEGIN IMMEDIATE"));
    }
    Database::CloseConnection("station");
    EXPECT_EQ(QSqlDatabase::connectionNames(), connections);
}

// Two creations of one file at the same moment: one database, made whole by one of them.
TEST(AdminDatabase, TwoCreationsAtOnceMakeOneDatabase) {
    AdminHome home;
    const QString path = home.Path("race.db");
    std::vector<std::unique_ptr<QProcess>> processes;
    // Both processes are started and given their passwords before either is waited for, so their
    // creations can overlap.
    for (const char* password : {"first\n", "second\n"}) {
        auto process = std::make_unique<QProcess>();
        process->setEnvironment(home.Environment());
        process->start(AdminProgram(), {"create", path});
        process->write(password);
        process->closeWriteChannel();
        processes.push_back(std::move(process));
    }
    int succeeded = 0;
    for (auto& process : processes) {
        process->waitForFinished(-1);
        succeeded += process->exitCode() == 0 ? 1 : 0;
    }
    EXPECT_EQ(succeeded, 1);
    // Exactly one of the two passwords opens sa, so the database was made whole by one process and
    // not mixed from both.
    EXPECT_NE(CanLogin(path, "sa", "first"), CanLogin(path, "sa", "second"));
    // The loser leaves no temporary or partial file beside race.db.
    EXPECT_EQ(QDir(home.Path("")).entryList(QDir::Files), QStringList{"race.db"});
}

// At a terminal the password is typed without echo, twice.
TEST(AdminTerminal, PasswordTypedWithoutEcho) {
    // Each case gets a fresh home and database, because a successful case adds bob.
    struct Case {
        const char* name;
        QByteArray first;
        QByteArray second;
        int exitCode;
        const char* message;
    };
    // The interrupted case expects a normal exit with code 128 plus the signal number; WIFEXITED
    // is checked below, so being killed by the signal fails the test.
    const std::vector<Case> cases = {
        {"same twice", "Typed-s3cret", "Typed-s3cret", 0, "Login bob added."},
        {"typed differently", "Typed-s3cret", "Typed-s3creT", 1, "differ"},
        {"interrupted at the second prompt", "Typed-s3cret", "\x03", 128 + SIGINT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdminHome home;
        const QString path = home.Path("tty.db");
        ASSERT_EQ(home.Run(QStringList{"create", path}, "sa-secret\n").exitCode, 0);

        TerminalRun terminal(home, {"add-login", path, "bob"});
        ASSERT_TRUE(terminal.Started());
        EXPECT_TRUE(terminal.ReadUntil("Password for bob: "));
        EXPECT_TRUE(terminal.Type(c.first));
        EXPECT_TRUE(terminal.ReadUntil("Type it again: "));
        EXPECT_TRUE(terminal.Type(c.second));  // Ctrl-C is a signal, whatever follows it
        bool echoOn = false;
        const int status = terminal.Finish(echoOn);
        const QByteArray& screen = terminal.Screen();
        // Echo must be back on after every case, including the interrupted one.
        EXPECT_TRUE(echoOn) << "the terminal is left without echo";

        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        EXPECT_TRUE(screen.contains(c.message)) << screen.toStdString();
        // s3cre is a prefix of both passwords typed, so neither may appear anywhere on the screen.
        EXPECT_FALSE(screen.contains("s3cre")) << screen.toStdString();
        // bob opens with the first password only when the command succeeded; a mismatch or an
        // interrupt must not add the login.
        EXPECT_EQ(CanLogin(path, "bob", QString::fromLatin1(c.first)), c.exitCode == 0);
    }
}

}  // namespace
