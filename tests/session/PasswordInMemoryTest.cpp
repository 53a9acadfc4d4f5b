// After a login, the station's process keeps no copy of the operator's password of its
// own: a core dump of a logged-in process (gdb's gcore) is searched for it. The PostgreSQL
// client library keeps the one copy it reconnects with (PQpass); that is libpq's.
#include "Database.h"
#include "LoginProcedure.h"
#include "PasswordCopy.h"
#include "Session.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <sodium.h>
#include <unistd.h>

#include <cstdio>

namespace {

const char kChildVariable[] = "TOLVANE_TEST_LOGGED_IN_CHILD";

// How often the bytes occur in the data.
int Occurrences(const QByteArray& data, const QByteArray& bytes) {
    int count = 0;
    for (qsizetype at = data.indexOf(bytes); at >= 0; at = data.indexOf(bytes, at + 1)) {
        ++count;
    }
    return count;
}

// What stands before each occurrence, printable: where a copy came from.
std::string Surroundings(const QByteArray& data, const QByteArray& bytes) {
    std::string text;
    for (qsizetype at = data.indexOf(bytes); at >= 0; at = data.indexOf(bytes, at + 1)) {
        QByteArray around = data.mid(std::max<qsizetype>(0, at - 48), 48 + bytes.size() + 16);
        for (char& c : around) {
            if (c < 32 || c > 126) {
                c = '.';
            }
        }
        text += around.toStdString() + "\n";
    }
    return text;
}

QByteArray Utf16(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// The logged-in process (disabled: PasswordInMemory runs it as its child): reads the password from
// standard input (into a buffer it wipes), logs in as the login screen does, says so, and stays
// logged in until its input ends.
TEST(LoggedInProcess, DISABLED_LogsInAndWaits) {
    if (qEnvironmentVariableIsEmpty(kChildVariable)) {
        GTEST_SKIP() << "run by PasswordInMemory as its child";
    }
    char line[256] = {};
    size_t length = 0;
    while (length + 1 < sizeof line && ::read(STDIN_FILENO, line + length, 1) == 1 &&
           line[length] != '\n') {
        ++length;
    }
    LoginEntries entries{qEnvironmentVariable("TOLVANE_TEST_SERVER"),
                         qEnvironmentVariable("TOLVANE_TEST_DATABASE"),
                         qEnvironmentVariable("TOLVANE_TEST_LOGIN"),
                         QString::fromUtf8(line, static_cast<qsizetype>(length)), QString()};
    sodium_memzero(line, sizeof line);
    LoginProcedure login(Session::instance(), {});
    const LoginOutcome outcome = login.Run(entries);
    PasswordCopy::Wipe(entries.password);
    ASSERT_EQ(outcome, LoginOutcome::LoggedIn);
    ASSERT_TRUE(Database::IsConnected());
    std::printf("logged in\n");
    std::fflush(stdout);
    while (::read(STDIN_FILENO, line, 1) == 1) {
    }
}

// AddressSanitizer maps terabytes of shadow memory: a core dump of such a process is as
// large as the disk, and the shadow holds nothing of the program's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(PasswordInMemory, ALoggedInStationHoldsNoCopyOfItsOwn) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "a core dump of a process under AddressSanitizer is as large as its "
                        "shadow memory";
    }
    const QString gcore = QStandardPaths::findExecutable(QStringLiteral("gcore"));
    if (gcore.isEmpty()) {
        GTEST_SKIP() << "gcore (gdb) is not installed";
    }
    struct Case {
        TestEngine engine;
        // What the engine's client library keeps: libpq its copy for the connection
        // (PQpass) and the one of its SCRAM exchange, which it frees without wiping.
        int libraryCopies;
    };
    for (const Case& c : {Case{TestEngine::Sqlite, 0}, Case{TestEngine::Postgres, 2}}) {
        SCOPED_TRACE(EngineName(c.engine));
        TestDatabase db(c.engine);
        if (!db.Ready()) {
            continue;  // no PostgreSQL test server
        }
        const QString password =
            QStringLiteral("Pw-") + QUuid::createUuid().toString(QUuid::Id128).left(20);
        const QString login =
            QStringLiteral("memory_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        db.AddLogin(login, password);
        db.Exec(QStringLiteral("INSERT INTO users (UserName, ActiveFlag) VALUES (?, 'Y')"),
                {login});
        db.Exec(QStringLiteral("INSERT INTO productionsettings (PlantName) VALUES ('Memory')"));

        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("TOLVANE_TEST_SERVER"), db.Server());
        environment.insert(QStringLiteral("TOLVANE_TEST_DATABASE"), db.Name());
        environment.insert(QStringLiteral("TOLVANE_TEST_LOGIN"), login);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath("config"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath("state"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath("data"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=LoggedInProcess.DISABLED_LogsInAndWaits")});
        ASSERT_TRUE(child.waitForStarted());
        child.write(password.toUtf8() + '\n');
        QByteArray said;
        while (!said.contains("logged in") && child.waitForReadyRead(60000)) {
            said += child.readAllStandardOutput();
        }
        ASSERT_TRUE(said.contains("logged in")) << said.toStdString();

        const QString core = home.filePath(QStringLiteral("core"));
        const QString pid = QString::number(child.processId());
        QProcess dump;
        dump.start(gcore, {QStringLiteral("-o"), core, pid});
        ASSERT_TRUE(dump.waitForFinished(120000));
        child.closeWriteChannel();
        EXPECT_TRUE(child.waitForFinished(60000));
        QFile file(core + u'.' + pid);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << dump.readAll().toStdString();
        const QByteArray memory = file.readAll();
        ASSERT_GT(memory.size(), 1000000);
        EXPECT_EQ(Occurrences(memory, Utf16(password)), 0);  // Qt's strings are UTF-16
        EXPECT_LE(Occurrences(memory, password.toUtf8()), c.libraryCopies)
            << Surroundings(memory, password.toUtf8());
    }
}

}  // namespace
