#include "FormServices.h"
#include "LabelJob.h"
#include "PrintingTestSupport.h"
#include "ProcessRunner.h"
#include "RunLabelJob.h"
#include "ShellAndWait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

TEST(ShellAndWait, WindowStylesOutsideZeroToSixBecomeSix) {
    struct Case {
        std::optional<int> given;
        int expected;
    };
    const Case cases[] = {{std::nullopt, 6}, {0, 0}, {3, 3}, {6, 6}, {7, 6}, {-1, 6}, {1000, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(NormaliseWindowStyle(c.given), c.expected);
    }
}

TEST(ShellAndWait, ReturnsZeroWhenTheProgramEndsWhateverItsExitCode) {
    EXPECT_EQ(ShellAndWait(QStringLiteral("/bin/true"), {}), kWaitEnded);
    EXPECT_EQ(ShellAndWait(QStringLiteral("/bin/false"), {}, kWindowHidden, 30000), kWaitEnded);
    // A dispatcher that crashes has ended too, with or without a time-out.
    const QStringList crash{QStringLiteral("-c"), QStringLiteral("kill -SEGV $$")};
    EXPECT_EQ(ShellAndWait(QStringLiteral("/bin/sh"), crash), kWaitEnded);
    EXPECT_EQ(ShellAndWait(QStringLiteral("/bin/sh"), crash, kWindowHidden, 30000), kWaitEnded);
}

// A program in a folder with blanks (and a quote) starts as it is: nothing splits its path.
TEST(ShellAndWait, AProgramFolderWithBlanksStarts) {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Program Files/Tol 'vane"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/touch");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/touch"), program));
    const QString made = home.filePath(QStringLiteral("made"));
    EXPECT_EQ(ShellAndWait(program, {made}), kWaitEnded);
    EXPECT_TRUE(QFile::exists(made));
}

TEST(ShellAndWait, AFailedStartReturnsTheErrorNumberAboveTheBase) {
    QTemporaryDir folder;
    QFile plain(folder.filePath(QStringLiteral("not-a-program")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QString program;
        int error;
    };
    const Case cases[] = {
        {folder.filePath(QStringLiteral("missing")), ENOENT},
        {folder.path(), EACCES},
        {plain.fileName(), EACCES},
    };
    for (const Case& c : cases) {
        const std::int32_t code = ShellAndWait(c.program, {}, std::nullopt, 1000);
        EXPECT_EQ(static_cast<std::uint32_t>(code), kStartFailedBase + c.error)
            << c.program.toStdString();
        EXPECT_LT(code, 0);
    }
}

// A child that copies one FIFO into another: it blocks until the test opens their other
// ends, so the wait runs out first, deterministically, and the child ends when let.
TEST(ShellAndWait, TimeOutReturns0x102AndLeavesTheProgramRunning) {
    QTemporaryDir folder;
    const QByteArray in = QFile::encodeName(folder.filePath(QStringLiteral("in")));
    const QByteArray out = QFile::encodeName(folder.filePath(QStringLiteral("out")));
    ASSERT_EQ(mkfifo(in.constData(), 0600), 0);
    ASSERT_EQ(mkfifo(out.constData(), 0600), 0);

    EXPECT_EQ(ShellAndWait(QStringLiteral("/bin/cp"),
                           {QFile::decodeName(in), QFile::decodeName(out)}, kWindowHidden, 50),
              kWaitTimedOut);

    // The child still runs: it takes what the test writes and hands it on.
    const int writer = ::open(in.constData(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "ok", 2), 2);
    ::close(writer);
    const int reader = ::open(out.constData(), O_RDONLY);
    ASSERT_GE(reader, 0);
    char buffer[8] = {};
    ssize_t total = 0;
    for (ssize_t n = 1; n > 0 && total < 8; total += n) {
        n = ::read(reader, buffer + total, sizeof buffer - total);
        if (n <= 0) {
            break;
        }
    }
    ::close(reader);
    EXPECT_EQ(QByteArray(buffer, total), QByteArray("ok"));
}

// No shell ever reads the option text: a hostile text arrives as one argument, byte for
// byte, and nothing in it runs.
TEST(ShellAndWait, TheOptionTextIsOneArgumentThatNoShellReads) {
    QTemporaryDir folder;
    const QString hostile = QStringLiteral(
        "-p[a b] -s[select 1]; touch pwned $(touch pwned2) `touch pwned3` | cat > x 'q' \"d\" %_ "
        "--");
    ProcessRunner::clearStarted();
    EXPECT_EQ(ShellAndWait(QStringLiteral("/usr/bin/touch"), {folder.filePath(hostile)}),
              kWaitEnded);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{hostile});
    const QList<StartedProcess> started = ProcessRunner::started();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().arguments, QStringList{folder.filePath(hostile)});
}

TEST(RunLabelJob, StartsTheDispatcherWithTheOptionTextAndComesBack) {
    const LabelJob job =
        MakeCaseLabelJob("/nowhere/Case.btw", "1", "/nowhere/plant.db", "P ] 1", "select 1");
    ProcessRunner::clearStarted();
    const int busyBefore = BusyCount();

    // The dispatcher runs and fails on the missing format: the job has not printed, and
    // says why in the dispatcher's own words.
    const LabelJobResult result = RunLabelJob(job);
    EXPECT_FALSE(result.printed);
    EXPECT_TRUE(result.reason.startsWith(QStringLiteral("Quillon: ")))
        << result.reason.toStdString();

    EXPECT_EQ(BusyCount(), busyBefore);
    const QList<StartedProcess> started = ProcessRunner::started();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().program, DispatcherPath());
    EXPECT_EQ(started.first().arguments, QStringList{BuildLabelJobOptions(job)});
}

}  // namespace
