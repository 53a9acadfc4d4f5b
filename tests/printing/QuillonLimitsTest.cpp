#include "CaseBarcode.h"
#include "LabelCopies.h"
#include "LabelJob.h"
#include "PrintingTestSupport.h"
#include "RunLabelJob.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <limits>
#include <memory>

#include <sys/stat.h>

namespace {

const QByteArray kSmallFormat =
    "tolvane-label version=1\nlabel width=50 height=30\ntext x=1 y=1 w=48 h=5 value=\"{n}\"\n";

// Jobs over a database of nothing but what the queries make up themselves: how far a job
// may go, and what it says when it goes too far.
class QuillonLimits : public ::testing::Test {
protected:
    QString WriteFile(const QString& name, const QByteArray& content) {
        QFile file(m_files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    QString Options(const QString& format, const QString& query,
                    const QString& printer = QStringLiteral("Zebra"),
                    const QString& dataSource = QString()) const {
        return QStringLiteral("-f[%1] -c[1] -d[%2] -p[%3] -s[%4]")
            .arg(format, dataSource.isEmpty() ? m_db.Name() : dataSource, printer, query);
    }

    // The one line a failed job writes, checked to be one line.
    static QString OnlyLine(const ToolRun& run) {
        const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), 1) << run.err.toStdString();
        return lines.value(0);
    }

    TestDatabase m_db;
    QTemporaryDir m_files;
    QTemporaryDir m_pdfFolder;
};

// A format path that is no regular file, or a file no format can be, is refused before a
// byte of it is read: a FIFO nobody writes, endless devices, a folder, an empty file, a
// NUL byte, a file over the size limit.
TEST_F(QuillonLimits, FormatsThatAreNoFormatFilesEndTheJobAtOnce) {
    const QString fifo = m_files.filePath(QStringLiteral("Fifo.btw"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray big = kSmallFormat;
    big += QByteArray(1024 * 1024, '#');
    struct Case {
        const char* what;
        QString path;
        const char* messagePart;
    };
    const Case cases[] = {
        {"a FIFO", fifo, "is a FIFO, not a format file"},
        {"/dev/zero", QStringLiteral("/dev/zero"), "is a device, not a format file"},
        {"/dev/urandom", QStringLiteral("/dev/urandom"), "is a device, not a format file"},
        {"a folder", m_files.path(), "is a folder, not a format file"},
        {"an empty file", WriteFile(QStringLiteral("Empty.btw"), QByteArray()), "is empty"},
        {"only comments", WriteFile(QStringLiteral("Comments.btw"), "# nothing\n\n"), "is empty"},
        {"a NUL byte",
         WriteFile(QStringLiteral("Nul.btw"), QByteArray("tolvane-label version=1\nla\0bel", 30)),
         "line 2: a NUL byte"},
        {"over the limit", WriteFile(QStringLiteral("Big.btw"), big), "larger than a label format"},
    };
    const ScopedEnv pdf("QUILLON_PDF_DIR", m_pdfFolder.path());
    for (const Case& c : cases) {
        const ToolRun run = RunQuillon(Options(c.path, QStringLiteral("select 1 as n")));
        EXPECT_EQ(run.exitCode, 2) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(OnlyLine(run).contains(QString::fromUtf8(c.messagePart)))
            << c.what << ": " << run.err.toStdString();
    }
    EXPECT_TRUE(FilesIn(m_pdfFolder.path()).isEmpty());
}

// A query that never ends is stopped at the time-out (QUILLON_QUERY_TIMEOUT, here 2 seconds
// instead of the 60 a plant has), one that never stops giving rows at the row limit.
TEST_F(QuillonLimits, QueriesThatNeverEndAreStoppedWithinTheirBounds) {
    const QString format = WriteFile(QStringLiteral("N.btw"), kSmallFormat);
    const ScopedEnv pdf("QUILLON_PDF_DIR", m_pdfFolder.path());
    TestDatabase pg(TestEngine::Postgres);
    std::unique_ptr<TestLabelDataSource> service;
    if (pg.Ready()) {
        service = std::make_unique<TestLabelDataSource>(pg, QStringLiteral("tolvane_limits"));
    }
    struct Case {
        const char* what;
        QString dataSource;
        const char* query;
        const char* messagePart;
        const char* timeoutSeconds = "2";
    };
    const char* counting =
        "with recursive r(n) as (select 1 union all select n + 1 from r) select count(*) as n "
        "from r";
    const char* endless =
        "with recursive r(n) as (select 1 union all select n + 1 from r) select n from r";
    QList<Case> cases{
        {"SQLite counting without end", m_db.Name(), counting,
         "did not finish within 2 seconds and was stopped"},
        // A million rows read in well under the plant's 60 seconds: the row limit stops it.
        {"SQLite rows without end", m_db.Name(), endless, "more than 999,999 rows", "60"},
    };
    if (service) {
        cases << Case{"PostgreSQL sleeping", service->Name(), "select pg_sleep(600) as n",
                      "did not finish within 2 seconds and was stopped"}
              << Case{"PostgreSQL counting without end", service->Name(), counting,
                      "did not finish within 2 seconds and was stopped"}
              // The rows come through a cursor, a thousand at a time: the row limit stops
              // them on PostgreSQL too, before they could fill the dispatcher's memory.
              << Case{"PostgreSQL rows without end", service->Name(), endless,
                      "more than 999,999 rows", "60"};
    }
    for (const Case& c : cases) {
        const ScopedEnv timeout("QUILLON_QUERY_TIMEOUT", QString::fromLatin1(c.timeoutSeconds));
        const ToolRun run = RunQuillon(
            Options(format, QString::fromLatin1(c.query), QStringLiteral("Zebra"), c.dataSource));
        EXPECT_EQ(run.exitCode, 4) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(OnlyLine(run).contains(QString::fromLatin1(c.messagePart)))
            << c.what << ": " << run.err.toStdString();
    }
    EXPECT_TRUE(FilesIn(m_pdfFolder.path()).isEmpty());
    if (!service) {
        GTEST_SKIP() << "no PostgreSQL test server: the SQLite cases ran";
    }
}

// The time Tolvane waits grows with the labels a job prints, copies counted; the sample job
// keeps its 30 seconds. A dispatcher past its time is stopped and the operator told why.
TEST_F(QuillonLimits, TolvaneWaitsLongerForMoreLabelsAndThenSaysSo) {
    struct Case {
        int cases;
        const char* copies;
        int timeoutMs;
    };
    const Case cases[] = {
        {1, "1", kLabelJobBaseMs + kLabelJobMsPerLabel},
        {1000, "2", kLabelJobBaseMs + 2000 * kLabelJobMsPerLabel},
        {999999, "999", std::numeric_limits<int>::max()},
        {5, "x", kLabelJobBaseMs + 5 * kLabelJobMsPerLabel},
    };
    for (const Case& c : cases) {
        const LabelJob job =
            MakeCaseLabelJob("/l/A.btw", QString::fromLatin1(c.copies), "db", "P", "q", c.cases);
        EXPECT_EQ(job.TimeoutMs, c.timeoutMs) << c.cases << " x " << c.copies;
    }
    EXPECT_EQ(MakeStemListJob("/l", "db", "P", "q").TimeoutMs,
              kLabelJobBaseMs + kStemListLabels * kLabelJobMsPerLabel);

    // A job whose query would run for the dispatcher's whole minute, against a Tolvane that
    // waits one second.
    const ScopedEnv pdf("QUILLON_PDF_DIR", m_pdfFolder.path());
    LabelJob job = MakeCaseLabelJob(
        WriteFile(QStringLiteral("N.btw"), kSmallFormat), QStringLiteral("1"), m_db.Name(),
        QStringLiteral("Zebra"),
        QStringLiteral("with recursive r(n) as (select 1 union all select n + 1 from r) "
                       "select count(*) as n from r"));
    job.TimeoutMs = 1000;
    const LabelJobResult result = RunLabelJob(job);
    EXPECT_FALSE(result.printed);
    EXPECT_EQ(result.reason,
              QStringLiteral("the label program did not finish within 1 second and was stopped"));
    EXPECT_TRUE(FilesIn(m_pdfFolder.path()).isEmpty());
}

// The copies rule is the one the print screen shows: 1 to 999.
TEST_F(QuillonLimits, CopiesFollowTheRuleThePrintScreenShares) {
    const QString format = WriteFile(QStringLiteral("N.btw"), kSmallFormat);
    const ScopedEnv pdf("QUILLON_PDF_DIR", m_pdfFolder.path());
    for (const int copies : {0, kMaxLabelCopies + 1, 99999}) {
        const ToolRun run = RunQuillon(QStringLiteral("-f[%1] -c[%2] -d[%3] -p[] -s[select 1 as n]")
                                           .arg(format)
                                           .arg(copies)
                                           .arg(m_db.Name()));
        EXPECT_EQ(run.exitCode, 1) << copies;
        EXPECT_TRUE(OnlyLine(run).contains(QStringLiteral("is not a whole number from 1 to 999")))
            << run.err.toStdString();
    }
    const ToolRun most = RunQuillon(QStringLiteral("-f[%1] -c[%2] -d[%3] -p[] -s[select 1 as n]")
                                        .arg(format)
                                        .arg(kMaxLabelCopies)
                                        .arg(m_db.Name()));
    EXPECT_EQ(most.exitCode, 0) << most.err.toStdString();
    ASSERT_EQ(FilesIn(m_pdfFolder.path()).size(), 1);
    EXPECT_EQ(PdfPageCount(m_pdfFolder.filePath(FilesIn(m_pdfFolder.path()).first())),
              kMaxLabelCopies);
}

// The printer the operator chose wins over the one a format names, with or without
// -x[FORCEPRINTER]: the sample and stem jobs, which do not say it, go there too.
TEST_F(QuillonLimits, TheOperatorsPrinterWinsOverTheFormats) {
    const QString format = WriteFile(QStringLiteral("Named.btw"),
                                     kSmallFormat + "printer name=\"Format-Printer-4711\"\n");
    const ScopedEnv noOverride("QUILLON_PDF_DIR", QString());
    for (const char* force : {"", "-x[FORCEPRINTER] "}) {
        const ToolRun run = RunQuillon(QString::fromLatin1(force) +
                                       Options(format, QStringLiteral("select 1 as n"),
                                               QStringLiteral("Operator-Printer-0815")));
        EXPECT_EQ(run.exitCode, 6) << run.err.toStdString();
        const QString line = OnlyLine(run);
        EXPECT_TRUE(line.contains(QStringLiteral("Operator-Printer-0815"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("Format-Printer-4711"))) << line.toStdString();
    }
    // The PDF entry the operator chose takes the job whatever printer the format names.
    const ScopedQuillonConf conf(ScopedQuillonConf::PdfFolderSetting(m_pdfFolder.path()));
    const ToolRun run =
        RunQuillon(Options(format, QStringLiteral("select 1 as n"), QStringLiteral("PDF Folder")));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(FilesIn(m_pdfFolder.path()).size(), 1);
}

// A barcode field without a fallback whose Code 128 symbol does not fit at a module a 203 dpi
// printer prints fails the job before anything prints, naming the row, the field and the
// widths.
TEST_F(QuillonLimits, ABarcodeTooWideForItsFieldFailsTheJobNamingRowFieldAndWidths) {
    const QString format = WriteFile(
        QStringLiteral("Narrow.btw"),
        "tolvane-label version=1\nlabel width=101.6 height=76.2\n"
        "barcode x=4 y=46 w=93.6 h=26 type=code128 text=yes size=9 value=\"{CaseBarcode}\"\n");
    const QString fits = CaseBarcode::EncodeFormat1("RBH", "803", 2010, 12150, 90.41);
    const QString tooLong =
        CaseBarcode::EncodeFormat3("RBH", "C2LX", 2010, 12151, 90.41, "PO-4471-ABCD");
    const ScopedEnv pdf("QUILLON_PDF_DIR", m_pdfFolder.path());
    const ToolRun run = RunQuillon(Options(
        format,
        QStringLiteral("select '%1' as CaseBarcode union all select '%2'").arg(fits, tooLong)));
    EXPECT_EQ(run.exitCode, 7) << run.err.toStdString();
    const QString line = OnlyLine(run);
    for (const QString& part :
         {QStringLiteral("Row 2:"), tooLong, QStringLiteral("{CaseBarcode}"),
          QStringLiteral("line 3"), QStringLiteral("2 dots, 0.25 mm"),
          QStringLiteral("needs 118.4 mm"), QStringLiteral("the field is 93.6 mm wide")}) {
        EXPECT_TRUE(line.contains(part)) << part.toStdString() << " in " << line.toStdString();
    }
    EXPECT_TRUE(FilesIn(m_pdfFolder.path()).isEmpty());
}

// What the dispatcher says about what it was given: a hostile value is cut and its control
// characters escaped; an option text over the system's limit for one argument says so;
// an unknown option has the usage status, also one that reads like one of Qt's own; a PDF
// folder that is a file says so.
TEST_F(QuillonLimits, MessagesSayWhatWentWrongInOneShortLine) {
    const ScopedEnv pdf("QUILLON_PDF_DIR", m_pdfFolder.path());
    const QString hostile =
        QStringLiteral("/x\x1b[2J\n\r\tname") + QString(100000, u'A') + QStringLiteral(".btw");
    const ToolRun run = RunQuillon(Options(hostile, QStringLiteral("select 1 as n")));
    EXPECT_EQ(run.exitCode, 2);
    const QString line = OnlyLine(run);
    EXPECT_LT(line.size(), 600) << line.size();
    EXPECT_FALSE(line.contains(QChar(0x1b)));
    EXPECT_TRUE(line.contains(QStringLiteral("/x\\x1b[2J\\n\\r\\tnameAAA"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("(100017 characters)"))) << line.toStdString();

    // Tolvane starting the dispatcher with an option text too long for one argument.
    LabelJob job = MakeCaseLabelJob(
        QStringLiteral("/l/A.btw"), QStringLiteral("1"), m_db.Name(), QStringLiteral("P"),
        QStringLiteral("select '") + QString(200000, u'x') + QStringLiteral("' as n"));
    const LabelJobResult result = RunLabelJob(job);
    EXPECT_FALSE(result.printed);
    EXPECT_TRUE(result.reason.endsWith(QStringLiteral(": Argument list too long")))
        << result.reason.toStdString();

    for (const QStringList& arguments :
         {QStringList{"--bogus"}, QStringList{"-platform", "xyz"}, QStringList{"-reverse"},
          QStringList{"-q[1] -f[a] -d[b] -p[] -s[select 1]"}}) {
        const ToolRun unknown = RunTool(DispatcherPath(), arguments);
        EXPECT_EQ(unknown.exitCode, 1)
            << arguments.join(' ').toStdString() << ": " << unknown.err.toStdString();
    }

    const QString format = WriteFile(QStringLiteral("N.btw"), kSmallFormat);
    const QString notAFolder = WriteFile(QStringLiteral("out.pdf"), "x");
    const ScopedEnv file("QUILLON_PDF_DIR", notAFolder);
    const ToolRun toFile = RunQuillon(Options(format, QStringLiteral("select 1 as n")));
    EXPECT_EQ(toFile.exitCode, 6);
    EXPECT_TRUE(OnlyLine(toFile).contains(QStringLiteral("is a file, not a folder")))
        << toFile.err.toStdString();
}

// A job killed while it writes leaves nothing among the PDFs: its part waits in the folder's
// .quillon-partial folder, and the next job removes it, together with the "<name>.pdf.XXXXXX"
// files earlier versions left where the file system has no unnamed temporary files.
TEST_F(QuillonLimits, AKilledJobLeavesNoBrokenPdfInTheFolder) {
    const QString format = WriteFile(QStringLiteral("N.btw"), kSmallFormat);
    const ScopedEnv pdf("QUILLON_PDF_DIR", m_pdfFolder.path());
    const QDir partial(m_pdfFolder.filePath(QStringLiteral(".quillon-partial")));

    // 999 copies of 300 labels: long enough to be caught while writing.
    QProcess quillon;
    quillon.setProcessChannelMode(QProcess::ForwardedChannels);
    quillon.start(DispatcherPath(),
                  {QStringLiteral("-f[%1] -c[999] -d[%2] -p[] -s[with recursive r(n) as (select 1 "
                                  "union all select n + 1 from r where n < 300) select n from r]")
                       .arg(format, m_db.Name())});
    ASSERT_TRUE(quillon.waitForStarted());
    const qint64 killed = quillon.processId();
    bool writing = false;
    for (int tries = 0; tries < 3000 && !writing; ++tries) {
        for (const QFileInfo& part : partial.entryInfoList(QDir::Files | QDir::Hidden)) {
            writing = writing || part.size() > 0;
        }
        if (!writing) {
            QThread::msleep(10);
        }
    }
    ASSERT_TRUE(writing) << "the job was not caught writing";
    quillon.kill();
    quillon.waitForFinished();
    EXPECT_TRUE(FilesIn(m_pdfFolder.path()).isEmpty())
        << FilesIn(m_pdfFolder.path()).join(' ').toStdString();
    EXPECT_EQ(partial.entryList(QDir::Files | QDir::Hidden).size(), 1);

    // What an earlier version left behind for a process that is gone, and the file of a
    // job that is still running (this test's own process), which stays.
    const QString leftover = QStringLiteral("20260101-120000-000-%1-N.pdf.Ab12Cd").arg(killed);
    const QString running = QStringLiteral("20260101-120000-000-%1-N.pdf.Ef34Gh")
                                .arg(QCoreApplication::applicationPid());
    for (const QString& name : {leftover, running}) {
        QFile file(m_pdfFolder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("broken");
    }
    ASSERT_TRUE(QFile::exists(m_pdfFolder.filePath(leftover)));

    const ToolRun next = RunQuillon(
        QStringLiteral("-f[%1] -c[1] -d[%2] -p[] -s[select 1 as n]").arg(format, m_db.Name()));
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(partial.entryList(QDir::Files | QDir::Hidden).isEmpty());
    QStringList files = FilesIn(m_pdfFolder.path());
    files.removeAll(running);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(files.first().endsWith(QStringLiteral("-N.pdf")));
    EXPECT_EQ(PdfPageCount(m_pdfFolder.filePath(files.first())), 1);
}

}  // namespace
