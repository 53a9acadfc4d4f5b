/*
 * Tests Log, which appends one time-stamped line per Write to a file under XDG_STATE_HOME. The
 * fixture points that variable at a fresh temporary folder for each test and restores it
 * afterwards; one test changes it mid-test, showing that FilePath reads the variable on each call.
 * The tests cover where the file lies, the line shape and escaping, writers on many threads,
 * setting a large file aside and falling back to standard error.
 */
#include "Log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {

// Each test writes under its own state home, restored afterwards.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", m_dir.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_STATE_HOME", m_saved); }

    // Reads the whole log; a missing file gives an empty list, and empty pieces are skipped so the
    // final newline adds no line.
    QStringList Lines() const {
        QFile file(Log::FilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    QByteArray m_saved;
};

TEST_F(LogTest, FileLiesUnderTheStateHome) {
    EXPECT_EQ(Log::FilePath(), m_dir.path() + "/tolvane/tolvane.log");
    // A relative state home is ignored, as the XDG base directory rules require, and the path
    // falls back to the home folder's .local/state.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_TRUE(Log::FilePath().endsWith("/.local/state/tolvane/tolvane.log"));
}

TEST_F(LogTest, OneTimeStampedLinePerEntryWhateverTheText) {
    // The text holds CRLF, LF and a lone CR; the expected line shows each of them written as a
    // literal \n, so the entry stays on one line.
    const QString hostile = QString::fromUtf8("SELECT 'a''b' -- %1 ; ünï\r\nLINE 2\nLINE 3\r");
    Log::Write("Database", "first");
    Log::Write("Database", hostile);
    Log::Write("Database", QString(100000, u'x'));
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 3);
    // UTC time with milliseconds, then a word and a bracketed number, then the category and the
    // text, which must end the line.
    const QRegularExpression shape(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \S+\[\d+\] Database: first$)");
    EXPECT_TRUE(shape.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(
        QString::fromUtf8("Database: SELECT 'a''b' -- %1 ; ünï\\nLINE 2\\nLINE 3\\n")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QString(100000, u'x')));
}

TEST_F(LogTest, LinesOfThreadsAtOnceNeverInterleave) {
    const int threads = 8;
    const int each = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < each; ++i) {
                Log::Write("Soak",
                           QStringLiteral("writer %1 line %2 ").arg(t).arg(i) + QString(300, u'.'));
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), threads * each);
    // Each line must end with the writer's tag and exactly 300 dots; a line that mixed the text of
    // two writers would fail the pattern or the line count.
    const QRegularExpression whole(R"(Soak: writer \d+ line \d+ \.{300}$)");
    for (const QString& line : lines) {
        EXPECT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
    }
}

TEST_F(LogTest, LargeFileIsSetAsideAndANewOneBegun) {
    Log::Write("Database", "make the folder");
    {
        QFile file(Log::FilePath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Pushes the file past 4 MiB; the next Write sets it aside as .1 and starts a new file
        // that holds only the new line.
        file.write(QByteArray(4 * 1024 * 1024, 'o'));
    }
    Log::Write("Database", "after");
    EXPECT_EQ(Lines().size(), 1);
    EXPECT_TRUE(Lines().value(0).endsWith("Database: after"));
    // The set-aside file holds the first line as well as the padding, so it is larger than 4 MiB.
    EXPECT_GT(QFile(Log::FilePath() + ".1").size(), 4 * 1024 * 1024);
}

TEST_F(LogTest, UnwritableFolderFallsBackToStandardErrorWithoutThrowing) {
    // The state home is a file, so no folder can be made under it.
    const QString blocker = m_dir.path() + "/not-a-folder";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_STATE_HOME", blocker.toUtf8());
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(Log::Write("Database", "goes to stderr"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Database: goes to stderr"), std::string::npos) << err;
    // Nothing can be created under a plain file, so no log file exists afterwards; the entry
    // reached standard error only.
    EXPECT_FALSE(QFile::exists(Log::FilePath()));
}

}  // namespace
