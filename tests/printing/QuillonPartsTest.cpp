#include "LabelFormat.h"
#include "LabelJob.h"
#include "LabelJobProgress.h"
#include "LabelOutput.h"
#include "LabelQueries.h"
#include "PrintingTestSupport.h"
#include "ProgressWriter.h"
#include "QuillonError.h"
#include "QuillonOptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

QuillonExit ExitOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const QuillonError& error) {
        return error.exit();
    }
    return QuillonExit::Printed;
}

// Whatever Tolvane writes, the dispatcher reads back: values with brackets, quotes,
// blanks and the like survive the trip.
TEST(QuillonOptions, ReadsBackEveryJobTolvaneWrites) {
    struct Case {
        QString format, copies, source, printer, query, extra;
        bool force, quote;
    };
    const Case cases[] = {
        {"/l/StandardCase.btw", "2", "plant.db", "Zebra", "select 1", "", true, false},
        {"/l/odd] name [1].btw", "6", "plant", "Line ] 2", "select ']' x from t where a = ']'", "",
         true, false},
        {"/a b/PrizingGrades.btw", "1", "svc", "P", BuildStemGradeQuery(4), "", false, true},
        {"/l/S.btw", "1", "svc", "P [x]", BuildStemGradeQuery(4, 9),
         BuildWeightOptions(52.25, 2.5, 49.75), false, true},
        {"/l/C.btw", "999", "/d/x.db", "Zebra",
         BuildCaseLabelQuery(3, "8]'3", "O'B ]-s[", 2010, "000123", "200"), "", true, false},
    };
    for (const Case& c : cases) {
        LabelJob job;
        job.FormatFile = c.format;
        job.Copies = c.copies;
        job.DataSource = c.source;
        job.PrinterName = c.printer;
        job.Query = c.query;
        job.ExtraOptions = c.extra;
        job.ForcePrinter = c.force;
        job.QuotePath = c.quote;
        const QuillonOptions options = ParseQuillonOptions(BuildLabelJobOptions(job));
        EXPECT_EQ(options.formatFile, c.format);
        EXPECT_EQ(options.copies, c.copies.toInt());
        EXPECT_EQ(options.dataSource, c.source);
        EXPECT_EQ(options.printer, c.printer);
        EXPECT_EQ(options.query, c.query);
        EXPECT_EQ(options.forcePrinter, c.force);
        if (!c.extra.isEmpty()) {
            EXPECT_EQ(options.fields.value(QStringLiteral("GROSSWEIGHT")), QStringLiteral("052.2"));
            EXPECT_EQ(options.fields.value(QStringLiteral("TAREWEIGHT")), QStringLiteral("02.5"));
            EXPECT_EQ(options.fields.value(QStringLiteral("NETWEIGHT")), QStringLiteral("049.8"));
        } else {
            EXPECT_TRUE(options.fields.isEmpty());
        }
    }
}

TEST(QuillonOptions, ArgumentsTypedInAShellAreJoined) {
    const QuillonOptions options = ParseQuillonOptions(
        OptionTextOf({"-f[/l/a", "b.btw]", "-c[1]", "-d[x]", "-p[P]", "-s[select", "1]"}));
    EXPECT_EQ(options.formatFile, QStringLiteral("/l/a b.btw"));
    EXPECT_EQ(options.query, QStringLiteral("select 1"));
}

// Where a value holds "] -" and the name of an option, the line cannot be read as meant;
// the reader then stops with an error instead of guessing (or, where the cut leaves a
// well-formed line, reads the shorter value: see docs/quillon.md).
TEST(QuillonOptions, RefusesLinesItCannotRead) {
    const char* bad[] = {
        "",
        "-f[a] -c[1] -d[x] -p[P]",                  // no query
        "-f[a] -c[1] -d[x] -s[q]",                  // no printer
        "-f[ ] -c[1] -d[x] -p[P] -s[q]",            // empty format
        "-f[a] -c[1] -d[x] -p[P] -s[q",             // no closing bracket
        "-q[1] -f[a] -c[1] -d[x] -p[P] -s[q]",      // unknown option
        "-f[a] -f[b] -c[1] -d[x] -p[P] -s[q]",      // repeated
        "-f[a] -c[1] -d[x] -p[x] -s[y] -s[q]",      // a printer "x] -s[y" cut short
        "f[a] -c[1] -d[x] -p[P] -s[q]",             // not an option
        "-x[FORCE] -f[a] -c[1] -d[x] -p[P] -s[q]",  // unknown -x value
        "-f[a] -c[0] -d[x] -p[P] -s[q]",            // copies
        "-f[a] -c[1000] -d[x] -p[P] -s[q]",
        "-f[a] -c[-1] -d[x] -p[P] -s[q]",
        "-f[a] -c[1e2] -d[x] -p[P] -s[q]",
        "-f[a] -c[1] -d[x] -p[P] -s[q] -GROSSWEIGHT[5,2] ",  // weight not a decimal
        "-f[a] -c[1] -d[x] -p[P] -s[q] -NETWEIGHT[] ",
    };
    for (const char* text : bad) {
        EXPECT_EQ(ExitOf([&] { ParseQuillonOptions(QString::fromUtf8(text)); }),
                  QuillonExit::BadOptions)
            << text;
    }
}

TEST(QuillonOptions, NamesIgnoreLetterCaseAndCopiesDefaultToOne) {
    const QuillonOptions options =
        ParseQuillonOptions(QStringLiteral("-X[forceprinter] -F[a] -D[x] -P[] -S[q]"));
    EXPECT_TRUE(options.forcePrinter);
    EXPECT_EQ(options.copies, 1);
    EXPECT_EQ(options.printer, QString());
}

// The override takes every job; the configured folder takes the jobs for the PDF entry (or
// for no printer) and leaves real printers alone. The operator's printer (-p) wins over a
// printer the format names, with or without -x[FORCEPRINTER]: a sample or stem job goes
// where the operator said, as a case label job does. The format's printer only stands in
// for a job that names none.
TEST(LabelOutput, TheOperatorsPrinterWinsAndTheConfiguredFolderTakesThePdfEntrysJobs) {
    using Kind = OutputTarget::Kind;
    struct Case {
        const char* what;
        const char* printer;
        const char* formatPrinter;
        bool forced;
        PdfFolders folders;
        Kind kind;
        const char* where;
    };
    const PdfFolders none;
    const PdfFolders configured{QString(), QStringLiteral("/conf")};
    const PdfFolders both{QStringLiteral("/override"), QStringLiteral("/conf")};
    const Case cases[] = {
        {"a real printer", "Zebra", "", false, configured, Kind::Printer, "Zebra"},
        {"a real printer, no folder", "Zebra", "", false, none, Kind::Printer, "Zebra"},
        {"the format names another printer", "Zebra", "FromFormat", false, none, Kind::Printer,
         "Zebra"},
        {"the format names another printer, forced", "Zebra", "FromFormat", true, none,
         Kind::Printer, "Zebra"},
        {"the PDF entry over the format's printer", "PDF Folder", "FromFormat", false, configured,
         Kind::PdfFolder, "/conf"},
        {"the format's PDF entry", "Zebra", "PDF Folder", false, configured, Kind::Printer,
         "Zebra"},
        {"no printer: the format's", "", "FromFormat", false, configured, Kind::Printer,
         "FromFormat"},
        {"no printer, forced: the format's", "  ", "FromFormat", true, configured, Kind::Printer,
         "FromFormat"},
        {"the PDF entry", "PDF Folder", "", true, configured, Kind::PdfFolder, "/conf"},
        {"no printer", "", "", false, configured, Kind::PdfFolder, "/conf"},
        {"the override, a real printer", "Zebra", "", true, both, Kind::PdfFolder, "/override"},
        {"the override, the format's printer", "", "FromFormat", false, both, Kind::PdfFolder,
         "/override"},
        {"the override, the PDF entry", "PDF Folder", "", true, both, Kind::PdfFolder, "/override"},
    };
    for (const Case& c : cases) {
        QuillonOptions options;
        options.printer = QString::fromUtf8(c.printer);
        options.forcePrinter = c.forced;
        LabelFormat format;
        format.printer = QString::fromUtf8(c.formatPrinter);
        const OutputTarget target = ChooseOutput(options, format, c.folders);
        EXPECT_EQ(target.kind, c.kind) << c.what;
        EXPECT_EQ(target.where, QString::fromUtf8(c.where)) << c.what;
    }

    // The PDF entry, or no printer at all, without a folder to write into is a job that
    // cannot be printed.
    for (const char* printer : {"PDF Folder", "  "}) {
        QuillonOptions options;
        options.printer = QString::fromUtf8(printer);
        EXPECT_EQ(ExitOf([&] { ChooseOutput(options, LabelFormat(), {}); }),
                  QuillonExit::OutputFailed)
            << printer;
    }
}

TEST(LabelOutput, PdfFolderFromTheEnvironmentOrTheSettingsFile) {
    const ScopedEnv none("QUILLON_PDF_DIR", QString());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/tolvane/quillon.conf");
    QFile::remove(config);
    EXPECT_TRUE(PdfFolderSettings().override.isEmpty());
    EXPECT_TRUE(PdfFolderSettings().configured.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(config).path()));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Output]\nPdfFolder=/srv/labels out\n");
    file.close();
    EXPECT_EQ(PdfFolderSettings().configured, QStringLiteral("/srv/labels out"));
    EXPECT_TRUE(PdfFolderSettings().override.isEmpty());
    {
        const ScopedEnv set("QUILLON_PDF_DIR", QStringLiteral("/tmp/x"));
        EXPECT_EQ(PdfFolderSettings().override, QStringLiteral("/tmp/x"));
        EXPECT_EQ(PdfFolderSettings().configured, QStringLiteral("/srv/labels out"));
    }
    QFile::remove(config);
}

TEST(LabelOutput, PdfFileNamesKeepOnlySafeCharacters) {
    const QString name = PdfFileName(QStringLiteral("/l/Case ; rm -rf $(x) 'q'.btw"));
    EXPECT_TRUE(name.endsWith(QStringLiteral("-Case___rm_-rf___x___q_.pdf"))) << name.toStdString();
    EXPECT_FALSE(name.contains(u'/'));
}

// The progress channel: a line when the drawing begins, every 25 pages, and after the last
// page, on the descriptor the variable names; a variable that names no writable descriptor
// writes nothing (and the job goes on).
TEST(QuillonProgress, WritesTheCountsOnTheDescriptorTheVariableNames) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        const ScopedEnv variable(kLabelJobProgressVariable, QString::number(fds[1]));
        ProgressWriter progress = ProgressWriter::FromEnvironment();
        for (qint64 drawn = 0; drawn <= 60; ++drawn)
            progress.PageDrawn(drawn, 60);
    }  // the writer closes its descriptor
    QByteArray written;
    char chunk[256];
    for (ssize_t n = 0; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
        written.append(chunk, n);
    ::close(fds[0]);
    EXPECT_EQ(written, "0/60\n25/60\n50/60\n60/60\n");

    // Counts that go up by more than one page (a label's copies at once), and pages not
    // known before the last row: a line each time the count passes another 25, and the
    // last with the job's pages.
    ASSERT_EQ(::pipe(fds), 0);
    {
        ProgressWriter progress(fds[1]);
        for (qint64 drawn = 0; drawn <= 75; drawn += 3)
            progress.PageDrawn(drawn, 0);
        progress.PageDrawn(75, 75);  // the last row drawn: the job's pages known
    }
    written.clear();
    for (ssize_t n = 0; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
        written.append(chunk, n);
    ::close(fds[0]);
    EXPECT_EQ(written, "0/0\n27/0\n51/0\n75/0\n75/75\n");

    int readOnly[2];
    ASSERT_EQ(::pipe(readOnly), 0);
    for (const QString& value : {QString(), QStringLiteral("x"), QStringLiteral("1"),
                                 QStringLiteral("99999"), QString::number(readOnly[0])}) {
        const ScopedEnv variable(kLabelJobProgressVariable, value);
        ProgressWriter progress = ProgressWriter::FromEnvironment();
        progress.PageDrawn(0, 1);
        progress.PageDrawn(1, 1);
    }
    ::close(readOnly[1]);
    char left = 0;
    EXPECT_LE(::read(readOnly[0], &left, 1), 0) << "nothing written on a reading end";
}

}  // namespace
