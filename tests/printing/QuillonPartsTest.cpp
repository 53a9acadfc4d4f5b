#include "LabelFormat.h"
#include "LabelJob.h"
#include "LabelOutput.h"
#include "LabelQueries.h"
#include "LabelRenderer.h"
#include "PrintingTestSupport.h"
#include "QuillonError.h"
#include "QuillonOptions.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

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

TEST(LabelFormat, ShippedFormatsRead) {
    for (const char* name :
         {"StandardCase.btw", "RbhCase.btw", "PrizingGrades.btw", "SingleStemPrizingGrade.btw"}) {
        const LabelFormat format = LoadLabelFormat(ShippedLabel(QString::fromLatin1(name)));
        EXPECT_GT(format.widthMm, 0) << name;
        EXPECT_FALSE(format.elements.isEmpty()) << name;
    }
    // The case label formats carry the barcode the scan check reads back.
    EXPECT_TRUE(LoadLabelFormat(ShippedLabel(QStringLiteral("StandardCase.btw")))
                    .Columns()
                    .contains(QStringLiteral("CASEBARCODE")));
}

TEST(LabelFormat, FaultsNameTheLine) {
    struct Case {
        const char* text;
        int line;
    };
    const QString header = QStringLiteral("tolvane-label version=1\nlabel width=50 height=30\n");
    const Case cases[] = {
        {"text x=1 y=1", 3},                     // no value
        {"text x=1 y=1 value=\"a", 3},           // unclosed quote
        {"text x=1 y=1 value=\"{a\"", 3},        // unclosed brace
        {"text x=1 y=1 value=\"a}\"", 3},        // stray brace
        {"text x=1 y=1 value=\"{1a}\"", 3},      // not a column name
        {"text x=1 y=1 value=\"{a:}\"", 3},      // empty pattern
        {"text x=-1 y=1 value=a", 3},            // out of the label
        {"text x=1 y=1 value=a colour=red", 3},  // unknown setting
        {"text x=1 y=1 value=a x=2", 3},         // repeated setting
        {"text x=1 y=1 value=a bold=maybe", 3},
        {"text x=1 y=1 value=a align=middle", 3},
        {"\n\nbarcode x=1 y=1 value=a", 5},  // no size
        {"barcode x=1 y=1 w=10 h=5 type=qr value=a", 3},
        {"circle x=1", 3},
        {"x=1", 3},
        {"label width=10 height=10", 3},  // size twice
        {"font family=A size=0", 3},
        {"text x=nan y=1 value=a", 3},  // no number at all
        {"text x=1 y=1 w=inf value=a", 3},
        {"font family=A size=NaN", 3},
    };
    for (const Case& c : cases) {
        try {
            ParseLabelFormat(header + QString::fromUtf8(c.text), QStringLiteral("t.btw"));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const QuillonError& error) {
            EXPECT_EQ(error.exit(), QuillonExit::BadFormat);
            EXPECT_TRUE(error.message().contains(QStringLiteral("line %1:").arg(c.line)))
                << c.text << " -> " << error.message().toStdString();
        }
    }
    for (const char* whole : {"", "# only a comment\n", "label width=5 height=5\n",
                              "tolvane-label version=2\n", "tolvane-label version=1\n"}) {
        EXPECT_EQ(ExitOf([&] { ParseLabelFormat(QString::fromUtf8(whole), "t.btw"); }),
                  QuillonExit::BadFormat)
            << whole;
    }
}

TEST(LabelFormat, NonUtf8FileIsAFault) {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("latin1.btw")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("tolvane-label version=1\nlabel width=5 height=5\ntext x=1 y=1 value=\"\xe9\"\n");
    file.close();
    EXPECT_EQ(ExitOf([&] { LoadLabelFormat(file.fileName()); }), QuillonExit::BadFormat);
}

TEST(LabelFormat, TemplatesSplitIntoTextAndFields) {
    const QList<TemplatePart> parts =
        ParseTemplate(QStringLiteral("Net {{kg}}: {NetWeight:0.00} {WeightUom}"));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0].literal, QStringLiteral("Net {kg}: "));
    EXPECT_EQ(parts[1].column, QStringLiteral("NetWeight"));
    EXPECT_EQ(parts[1].pattern, QStringLiteral("0.00"));
    EXPECT_EQ(parts[2].literal, QStringLiteral(" "));
    EXPECT_EQ(parts[3].column, QStringLiteral("WeightUom"));
    EXPECT_TRUE(parts[3].pattern.isEmpty());
}

TEST(LabelValues, FormattedAsTheirPatternsSay) {
    struct Case {
        QVariant value;
        const char* pattern;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QVariant(), "0.00", QString()},
        {QVariant(90.41), "", QStringLiteral("90.41")},
        {QVariant(52.0), "", QStringLiteral("52")},
        {QVariant(90.4), "0.00", QStringLiteral("90.40")},
        {QVariant(12150), "000000", QStringLiteral("012150")},
        {QVariant(QStringLiteral(" 049.8 ")), "0.0", QStringLiteral("49.8")},
        {QVariant(QStringLiteral("heavy")), "0.0", std::nullopt},
        {QVariant(QDate(2004, 3, 5)), "", QStringLiteral("2004-03-05")},
        {QVariant(QDate(2004, 3, 5)), "yyyy/MM/dd", QStringLiteral("2004/03/05")},
        {QVariant(QStringLiteral("2004-03-05")), "dd.MM.yyyy", QStringLiteral("05.03.2004")},
        {QVariant(QStringLiteral("2004-03-05 13:45:00")), "HH:mm", QStringLiteral("13:45")},
        {QVariant(QStringLiteral("last spring")), "yyyy", std::nullopt},
        {QVariant(QStringLiteral("O'Neil \"x\" ; -- %_")), "",
         QStringLiteral("O'Neil \"x\" ; -- %_")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLabelValue(c.value, QString::fromLatin1(c.pattern)), c.expected)
            << c.value.toString().toStdString() << " / " << c.pattern;
    }
}

TEST(LabelRenderer, JobFieldsStandInForColumnsAndMissingColumnsAreFaults) {
    const LabelFormat format =
        ParseLabelFormat(QStringLiteral("tolvane-label version=1\nlabel width=50 height=30\n"
                                        "text x=1 y=1 value=\"{GradeCode} {grossweight:0.0}\"\n"),
                         QStringLiteral("t.btw"));
    const LabelRenderer renderer(format,
                                 {QStringLiteral("GradeCode"), QStringLiteral("GrossWeight")},
                                 {{QStringLiteral("GROSSWEIGHT"), QStringLiteral("052.2")}});
    const PreparedLabel label = renderer.Prepare({QStringLiteral("ST1"), 10.0}, 1);
    ASSERT_EQ(label.size(), 1);
    EXPECT_EQ(label.first().text, QStringLiteral("ST1 52.2"));

    EXPECT_EQ(ExitOf([&] { LabelRenderer(format, {QStringLiteral("GradeCode")}, {}); }),
              QuillonExit::BadFormat);
}

TEST(LabelOutput, PdfFolderFirstThenTheFormatsPrinterUnlessForced) {
    QuillonOptions options;
    options.printer = QStringLiteral("Chosen");
    LabelFormat format;
    EXPECT_EQ(ChooseOutput(options, format, QStringLiteral("/pdf")).kind,
              OutputTarget::Kind::PdfFolder);
    EXPECT_EQ(ChooseOutput(options, format, {}).where, QStringLiteral("Chosen"));
    format.printer = QStringLiteral("FromFormat");
    EXPECT_EQ(ChooseOutput(options, format, {}).where, QStringLiteral("FromFormat"));
    options.forcePrinter = true;
    EXPECT_EQ(ChooseOutput(options, format, {}).where, QStringLiteral("Chosen"));
    options.printer = QStringLiteral("  ");
    EXPECT_EQ(ExitOf([&] { ChooseOutput(options, format, {}); }), QuillonExit::OutputFailed);
}

TEST(LabelOutput, PdfFolderFromTheEnvironmentOrTheSettingsFile) {
    const ScopedEnv none("QUILLON_PDF_DIR", QString());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/tolvane/quillon.conf");
    QFile::remove(config);
    EXPECT_TRUE(PdfFolderSetting().isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(config).path()));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Output]\nPdfFolder=/srv/labels out\n");
    file.close();
    EXPECT_EQ(PdfFolderSetting(), QStringLiteral("/srv/labels out"));
    {
        const ScopedEnv set("QUILLON_PDF_DIR", QStringLiteral("/tmp/x"));
        EXPECT_EQ(PdfFolderSetting(), QStringLiteral("/tmp/x"));
    }
    QFile::remove(config);
}

TEST(LabelOutput, PdfFileNamesKeepOnlySafeCharacters) {
    const QString name = PdfFileName(QStringLiteral("/l/Case ; rm -rf $(x) 'q'.btw"));
    EXPECT_TRUE(name.endsWith(QStringLiteral("-Case___rm_-rf___x___q_.pdf"))) << name.toStdString();
    EXPECT_FALSE(name.contains(u'/'));
}

}  // namespace
