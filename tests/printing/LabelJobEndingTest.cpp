#include "FormServices.h"
#include "LabelJob.h"
#include "PrintingTestSupport.h"
#include "ProcessRunner.h"
#include "RunLabelJob.h"
#include "ShellAndWait.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

// Whether a process has the FIFO open for reading (or is blocked opening it): opening it
// for writing without blocking fails with ENXIO exactly when none has.
bool FifoHasReader(const QByteArray& fifo) {
    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    EXPECT_EQ(errno, ENXIO);
    return false;
}

// Whether a process runs whose command line holds `argument` somewhere in its arguments.
bool ProcessWithArgumentRuns(const QString& argument) {
    const QByteArray wanted = argument.toLocal8Bit();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(wanted)) {
            QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
            const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
            const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
            if (!state.isEmpty() && state != "Z" && entry.toLongLong() != ::getpid()) {
                return true;
            }
        }
    }
    return false;
}

// What the runner keeps of a child that ended: its exit code or crash, and (for a child it
// would end at the time-out, whose standard error it reads) the last line the child wrote
// on standard error; what it writes on standard output is not read.
TEST(ProcessRunner, KeepsTheExitCodeAndTheLastLineOfStandardError) {
    struct Case {
        const char* script;
        bool crashed;
        int exitCode;
        const char* lastLine;
    };
    const Case cases[] = {
        {"exit 0", false, 0, ""},
        {"echo 'Quillon: no rows' >&2; exit 5", false, 5, "Quillon: no rows"},
        {"echo first >&2; echo '  second  ' >&2; echo >&2; echo out; exit 3", false, 3, "second"},
        {"printf 'no newline at the end' >&2; exit 1", false, 1, "no newline at the end"},
        {"echo 'about to go' >&2; kill -KILL $$", true, -1, "about to go"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = ProcessRunner::StartAndWait(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(c.script)}, 30000,
            OnTimeOut::End);
        EXPECT_TRUE(result.started) << c.script;
        EXPECT_TRUE(result.finished) << c.script;
        EXPECT_EQ(result.crashed, c.crashed) << c.script;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(result.lastErrorLine, QString::fromUtf8(c.lastLine)) << c.script;
    }
}

// A child that writes far more on standard error than any pipe holds neither blocks nor
// keeps all of it: its last line is what counts.
TEST(ProcessRunner, AChattyChildRunsToItsEnd) {
    const ProcessResult result = ProcessRunner::StartAndWait(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("i=0; while [ $i -lt 20000 ]; do echo \"line $i of a chatty child\" >&2; "
                        "i=$((i+1)); done; echo 'the last word' >&2; exit 4")},
        std::nullopt, OnTimeOut::End);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.lastErrorLine, QStringLiteral("the last word"));
}

// A child still running when the time-out passes is ended when the caller asks for it,
// and so is what it started; the FIFO the two of them wait on is left without a reader.
TEST(ProcessRunner, EndsATimedOutChildAndWhatItStarted) {
    QTemporaryDir folder;
    const QByteArray child = QFile::encodeName(folder.filePath(QStringLiteral("child")));
    const QByteArray grandchild = QFile::encodeName(folder.filePath(QStringLiteral("grandchild")));
    ASSERT_EQ(mkfifo(child.constData(), 0600), 0);
    ASSERT_EQ(mkfifo(grandchild.constData(), 0600), 0);

    // The shell starts a cat on one FIFO in the background, then blocks on the other.
    const ProcessResult result = ProcessRunner::StartAndWait(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("cat \"$2\" & cat \"$1\"; wait"),
         QStringLiteral("sh"), QFile::decodeName(child), QFile::decodeName(grandchild)},
        200, OnTimeOut::End);

    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(result.endedAfterTimeOut);
    EXPECT_FALSE(FifoHasReader(child));
    EXPECT_FALSE(FifoHasReader(grandchild));
}

// RunLabelJob with the real dispatcher: each way a job can end, what the caller is told.
class LabelJobEndings : public ::testing::Test {
protected:
    void SetUp() override {
        m_db.Insert(QStringLiteral("company"), QStringLiteral("CompanyId"),
                    QStringLiteral("CompanyCode, CompanyName"), {"FWK", "Ferrowick"});
        m_format = WriteFile(QStringLiteral("Company.btw"),
                             "tolvane-label version=1\nlabel width=50 height=30\n"
                             "text x=2 y=2 value=\"{CompanyCode}\"\n");
    }

    QString WriteFile(const QString& name, const QByteArray& content) const {
        QFile file(m_files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    LabelJob Job(const QString& format) const {
        return MakeCaseLabelJob(format, QStringLiteral("1"), m_db.Name(), QStringLiteral("Line 1"),
                                QStringLiteral("select CompanyCode from company"));
    }

    TestDatabase m_db;
    QTemporaryDir m_files;
    QTemporaryDir m_pdfFolder;
    QString m_format;
};

TEST_F(LabelJobEndings, APrintedJobIsReportedPrinted) {
    const ScopedEnv pdfFolder("QUILLON_PDF_DIR", m_pdfFolder.path());
    const int busyBefore = BusyCount();

    const LabelJobResult result = RunLabelJob(Job(m_format));

    EXPECT_TRUE(result.printed) << result.reason.toStdString();
    EXPECT_TRUE(result.reason.isEmpty());
    EXPECT_EQ(BusyCount(), busyBefore);
    const QStringList files = FilesIn(m_pdfFolder.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(PdfPageCount(m_pdfFolder.filePath(files.first())), 1);
}

// A job that fails in the dispatcher is told in the dispatcher's own line, exactly as it
// wrote it, whatever the failure.
TEST_F(LabelJobEndings, AFailedJobCarriesTheDispatchersOwnLine) {
    const ScopedEnv pdfFolder("QUILLON_PDF_DIR", m_pdfFolder.path());
    LabelJob noRows = Job(m_format);
    noRows.Query = QStringLiteral("select CompanyCode from company where CompanyCode = 'NONE'");
    const LabelJob cases[] = {Job(m_files.filePath(QStringLiteral("Missing.btw"))), noRows};
    for (const LabelJob& job : cases) {
        const ToolRun direct = RunQuillon(BuildLabelJobOptions(job));
        ASSERT_NE(direct.exitCode, 0);

        const LabelJobResult result = RunLabelJob(job);

        EXPECT_FALSE(result.printed);
        EXPECT_EQ(result.reason, direct.err.trimmed());
        EXPECT_TRUE(result.reason.startsWith(QStringLiteral("Quillon: ")));
    }
    EXPECT_TRUE(FilesIn(m_pdfFolder.path()).isEmpty());
}

TEST_F(LabelJobEndings, ADispatcherThatCannotStartIsNamedWithTheReason) {
    const int busyBefore = BusyCount();
    const QString missing = m_files.filePath(QStringLiteral("bin/Quillon"));

    const LabelJobResult result = RunLabelJob(Job(m_format), missing);

    EXPECT_FALSE(result.printed);
    EXPECT_EQ(result.reason, QStringLiteral("the label program could not be started: ") + missing +
                                 QStringLiteral(": No such file or directory"));
    EXPECT_EQ(BusyCount(), busyBefore);
}

// The dispatcher works on a query that would run for its whole minute: the time-out passes,
// the dispatcher is stopped (no process of it is left), and the job has not printed.
TEST_F(LabelJobEndings, ADispatcherThatDoesNotFinishInTimeIsStopped) {
    const ScopedEnv pdfFolder("QUILLON_PDF_DIR", m_pdfFolder.path());
    struct Case {
        int timeoutMs;
        const char* within;
    };
    for (const Case& c : {Case{250, "250 milliseconds"}, Case{1000, "1 second"}}) {
        // A literal of its own makes this dispatcher's command line known among all others.
        const QString marker = QStringLiteral("endless-%1-%2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(c.timeoutMs);
        LabelJob job = Job(m_format);
        job.Query = QStringLiteral(
                        "with recursive r(n) as (select 1 union all select n + 1 "
                        "from r) select count(*) as CompanyCode, '%1' as x from r")
                        .arg(marker);
        job.TimeoutMs = c.timeoutMs;

        const LabelJobResult result = RunLabelJob(job);

        EXPECT_FALSE(result.printed);
        EXPECT_EQ(result.reason, QStringLiteral("the label program did not finish within %1 and "
                                                "was stopped")
                                     .arg(QString::fromLatin1(c.within)));
        EXPECT_FALSE(ProcessWithArgumentRuns(marker));
    }
    EXPECT_TRUE(FilesIn(m_pdfFolder.path()).isEmpty());
}

}  // namespace
