/*
 * Pins how a LabelJob becomes the dispatcher's command line, and how the label queries and weight
 * options are written, without starting any process. The Make*Job factories fill each job's fixed
 * settings. BuildLabelJobOptions turns a job into option text, and BuildLabelJobCommand puts the
 * dispatcher path and one blank in front of it. BuildCaseLabelQuery and BuildStemGradeQuery give
 * the SQL that goes into -s[...]. The last test hands weight options to ParseQuillonOptions, so
 * the writer and the dispatcher's parser are checked against each other.
 */
#include "LabelJob.h"
#include "LabelQueries.h"
#include "QuillonError.h"
#include "QuillonOptions.h"
#include "RecordError.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {

// A case label job with two copies; its factory's flags, not the values passed here, decide the
// -x[FORCEPRINTER] option and the bare path seen below.
LabelJob CaseLabelJob() {
    return MakeCaseLabelJob("/srv/labels/StandardCase.btw", "2", "plant.db", "Zebra-1", "select 1");
}

// Stem list jobs take the label folder, not a file: without extra options the factory picks
// PrizingGrades.btw, and with weight options it picks SingleStemPrizingGrade.btw, as the cases
// further down expect.
LabelJob StemListJob(const QString& extraOptions) {
    return MakeStemListJob("/srv/labels", "plant.db", "Zebra-1", "select 2", extraOptions);
}

// The case job's line ends right at the query's closing bracket, with no blank after it.
TEST(LabelJobCommand, CaseLabelJobHasForcePrinterAndEndsAtTheQueryBracket) {
    EXPECT_EQ(
        BuildLabelJobCommand(CaseLabelJob(), QStringLiteral("/opt/tolvane/bin/Quillon")),
        QStringLiteral("/opt/tolvane/bin/Quillon -x[FORCEPRINTER] -f[/srv/labels/StandardCase.btw] "
                       "-c[2] -d[plant.db] -p[Zebra-1] -s[select 1]"));
}

// The stem list line keeps one blank after its last option, and its copies are fixed at 1; with no
// extra options, no weight option appears.
TEST(LabelJobCommand, StemListJobForAllGradesEndsWithBracketAndOneBlank) {
    const QString line = BuildLabelJobCommand(StemListJob({}), QStringLiteral("/opt/bin/Quillon"));
    EXPECT_EQ(line, QStringLiteral("\"/opt/bin/Quillon\" -f[/srv/labels/PrizingGrades.btw] -c[1] "
                                   "-d[plant.db] -p[Zebra-1] -s[select 2] "));
    EXPECT_FALSE(line.contains(QStringLiteral("WEIGHT")));
}

// The weights 52.25, 2.5 and 49.75 come out as 052.2, 02.5 and 049.8, after the query option, each
// with its own trailing blank.
TEST(LabelJobCommand, SingleGradeStemJobEndsWithTheWeightOptions) {
    const QString weights = BuildWeightOptions(52.25, 2.5, 49.75);
    const QString line = BuildLabelJobCommand(StemListJob(weights), QStringLiteral("/b/Quillon"));
    EXPECT_TRUE(line.endsWith(
        QStringLiteral("-s[select 2] -GROSSWEIGHT[052.2] -TAREWEIGHT[02.5] -NETWEIGHT[049.8] ")));
}

// Values go between the brackets just as given: a ']' or a blank inside the format file or printer
// name is neither escaped nor removed.
TEST(LabelJobCommand, ValuesWithBracketsAndBlanksArePassedUnchanged) {
    LabelJob job = CaseLabelJob();
    job.FormatFile = QStringLiteral("/labels/odd] name [x].btw");
    job.PrinterName = QStringLiteral("Line 2 ] printer");
    const QString options = BuildLabelJobOptions(job);
    EXPECT_TRUE(options.contains(QStringLiteral("-f[/labels/odd] name [x].btw] ")));
    EXPECT_TRUE(options.contains(QStringLiteral("-p[Line 2 ] printer] ")));
}

// Quoting follows the job's QuotePath flag, not whether the path holds blanks: the case job leaves
// this blank-filled path bare.
TEST(LabelJobCommand, OnlyTheStemListJobQuotesAProgramFolderWithBlanks) {
    const QString path = QStringLiteral("/home/pack station/Tolvane 1/Quillon");
    EXPECT_TRUE(
        BuildLabelJobCommand(CaseLabelJob(), path).startsWith(path + QStringLiteral(" -x[")));
    EXPECT_TRUE(BuildLabelJobCommand(StemListJob({}), path)
                    .startsWith(u'"' + path + QStringLiteral("\" -f[")));
}

// For every job kind, the command is the path (quoted exactly when QuotePath is set), one blank,
// then BuildLabelJobOptions unchanged.
TEST(LabelJobCommand, OptionTextIsTheLineAfterThePathAndItsBlank) {
    for (const LabelJob& job :
         {CaseLabelJob(), StemListJob({}), StemListJob(QStringLiteral("-X[1] "))}) {
        const QString path = QStringLiteral("/a b/Quillon");
        const QString written = job.QuotePath ? u'"' + path + u'"' : path;
        EXPECT_EQ(BuildLabelJobCommand(job, path), written + u' ' + BuildLabelJobOptions(job));
    }
}

// DispatcherPath is the running program's folder plus /Quillon.
TEST(LabelJobCommand, DispatcherIsBesideTheRunningProgram) {
    EXPECT_EQ(DispatcherPath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/Quillon"));
}

// Pins the numeric style of both window modes.
TEST(LabelJobCommand, WindowModesMapToWindowStyles) {
    EXPECT_EQ(WindowStyleOf(LabelWindowMode::Hidden), 0);
    EXPECT_EQ(WindowStyleOf(LabelWindowMode::MinimisedNoFocus), 6);
}

// Only the case job forces the printer, and only stem list jobs quote the path. Sample jobs print
// two copies with a 30000 ms time-out, and their last argument false gives Hidden. Case jobs take
// their time-out from LabelJobTimeoutMs of their copies, and stem jobs from LabelJobTimeoutMs of
// kStemListLabels.
TEST(LabelJobs, EachJobHasItsOwnOptionValues) {
    const LabelJob caseJob = MakeCaseLabelJob("/l/A.btw", "7", "plant.db", "P", "q");
    const LabelJob shown = MakeSampleLabelJob("/l/A.btw", "plant.db", "P", "q", true);
    const LabelJob hidden = MakeSampleLabelJob("/l/A.btw", "plant.db", "P", "q", false);
    const LabelJob allStems = MakeStemListJob("/srv/labels", "plant.db", "P", "q");
    const LabelJob oneStem =
        MakeStemListJob("/srv/labels", "plant.db", "P", "q", BuildWeightOptions(1, 2, 3));
    struct Case {
        const LabelJob& job;
        const char* format;
        const char* copies;
        bool force, quote;
        LabelWindowMode window;
        std::optional<int> timeout;
    };
    const Case cases[] = {
        {caseJob, "/l/A.btw", "7", true, false, LabelWindowMode::MinimisedNoFocus,
         LabelJobTimeoutMs(7)},
        {shown, "/l/A.btw", "2", false, false, LabelWindowMode::MinimisedNoFocus, 30000},
        {hidden, "/l/A.btw", "2", false, false, LabelWindowMode::Hidden, 30000},
        {allStems, "/srv/labels/PrizingGrades.btw", "1", false, true,
         LabelWindowMode::MinimisedNoFocus, LabelJobTimeoutMs(kStemListLabels)},
        {oneStem, "/srv/labels/SingleStemPrizingGrade.btw", "1", false, true,
         LabelWindowMode::MinimisedNoFocus, LabelJobTimeoutMs(kStemListLabels)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.job.FormatFile, QString::fromLatin1(c.format));
        EXPECT_EQ(c.job.Copies, QString::fromLatin1(c.copies));
        EXPECT_EQ(c.job.ForcePrinter, c.force) << c.format;
        EXPECT_EQ(c.job.QuotePath, c.quote) << c.format;
        EXPECT_EQ(c.job.WindowMode, c.window) << c.format;
        EXPECT_EQ(c.job.TimeoutMs, c.timeout) << c.format;
    }
    EXPECT_TRUE(allStems.ExtraOptions.isEmpty());
    EXPECT_EQ(oneStem.ExtraOptions, BuildWeightOptions(1, 2, 3));
}

// The query is joined from fixed pieces that carry their own blanks, which is why double blanks
// appear; grade id 17 is written twice, once in the user string call and once in the gradeid
// filter.
TEST(CaseLabelQuery, PiecesJoinWithTheirBlanks) {
    EXPECT_EQ(BuildCaseLabelQuery(17, QStringLiteral("803"), QStringLiteral("RBH"), 2010,
                                  QStringLiteral("5001"), QStringLiteral("5010")),
              QStringLiteral("select *, dbo.udfuserdefstring( 'Grade', 17, '|' ) UserStringGrade "
                             " from vprizedcaselabel where prizedgradecode = '803' "
                             " and prizedcompanycode = 'RBH'  and cropyear = 2010 and "
                             "containernumber between 5001 and 5010 and gradeid = 17 order by "
                             "containernumber"));
}

// Codes are trimmed, and each single quote is doubled inside the quoted literal, so 8'3 becomes
// '8''3'. Case numbers go in unquoted and as typed, keeping leading zeros.
TEST(CaseLabelQuery, CodesAreTrimmedAndQuotedCaseNumbersWrittenAsTyped) {
    const QString query =
        BuildCaseLabelQuery(3, QStringLiteral("  8'3 "), QStringLiteral(" O'Neil;-- "), 2004,
                            QStringLiteral("000123"), QStringLiteral("999"));
    EXPECT_TRUE(query.contains(QStringLiteral("prizedgradecode = '8''3' ")));
    EXPECT_TRUE(query.contains(QStringLiteral("prizedcompanycode = 'O''Neil;--' ")));
    EXPECT_TRUE(query.contains(QStringLiteral("between 000123 and 999 ")));
}

TEST(CaseLabelQuery, SampleCasesAre999And1000) {
    EXPECT_TRUE(BuildCaseLabelQuery(1, "A", "B", 2010, "999", "1000")
                    .contains(QStringLiteral("containernumber between 999 and 1000 and")));
}

// Empty and blank text, expressions, decimals and hexadecimal text are all refused with
// RecordError, on either end of the range, before any query text is returned.
TEST(CaseLabelQuery, CaseNumbersThatAreNotWholeNumbersNeverReachTheQuery) {
    for (const char* bad :
         {"", "   ", "12a", "1 or 1=1", "5; drop table container", "1.5", "--", "0x10"}) {
        EXPECT_THROW(BuildCaseLabelQuery(1, "A", "B", 2010, QString::fromUtf8(bad), "10"),
                     RecordError)
            << bad;
        EXPECT_THROW(BuildCaseLabelQuery(1, "A", "B", 2010, "10", QString::fromUtf8(bad)),
                     RecordError)
            << bad;
    }
}

// Without a grade id, every column of vprizinggrade is selected for the run; with one, a fixed
// column list is selected and a GradeId filter follows the category filter.
TEST(StemGradeQuery, AllGradesAndOneGrade) {
    EXPECT_EQ(
        BuildStemGradeQuery(42),
        QStringLiteral("select *  from vprizinggrade where productionrunid = 42 AND Category in "
                       "('STEM', 'BYPRODUCT') "));
    EXPECT_EQ(
        BuildStemGradeQuery(42, 7),
        QStringLiteral("select GradeCode, PrizedGradeCode, PrizedCompanyCode, ProductionDate, "
                       "ProductionGradeCode, CropYear, grossweight, tareweight, netweight, "
                       "PrizedUOM, ShiftNumber, CompanyCode  from vprizinggrade where "
                       "productionrunid = 42 AND Category in ('STEM', 'BYPRODUCT')  AND "
                       "GradeId = 7"));
}

// One decimal, ties to even as typed: 52.25 gives 52.2, 49.75 gives 49.8 and 0.25 gives 0.2. Gross
// and net then show at least three digits before the point and tare at least two. So 1234.5 keeps
// four digits, 99.95 carries to 100.0, and -0.04 becomes 00.0 without a sign.
TEST(WeightOptions, RoundOneDecimalHalfToEvenWithMinimumDigits) {
    struct Case {
        double gross, tare, net;
        const char* expected;
    };
    const Case cases[] = {
        {52.25, 2.5, 49.75, "-GROSSWEIGHT[052.2] -TAREWEIGHT[02.5] -NETWEIGHT[049.8] "},
        {123.125, 0.25, 4.75, "-GROSSWEIGHT[123.1] -TAREWEIGHT[00.2] -NETWEIGHT[004.8] "},
        {1234.5, 0, 0, "-GROSSWEIGHT[1234.5] -TAREWEIGHT[00.0] -NETWEIGHT[000.0] "},
        // 0.15 and 0.35 are halves as typed, though their doubles lie just off the half.
        {0.15, 0.35, 99.95, "-GROSSWEIGHT[000.2] -TAREWEIGHT[00.4] -NETWEIGHT[100.0] "},
        {0.04, -0.04, 999.96, "-GROSSWEIGHT[000.0] -TAREWEIGHT[00.0] -NETWEIGHT[1000.0] "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildWeightOptions(c.gross, c.tare, c.net), QString::fromLatin1(c.expected));
    }
}

// A profile weight that is no number is no weight: the option stays empty and the dispatcher
// refuses the job instead of printing 000.0 on the label.
TEST(WeightOptions, AWeightThatIsNoNumberIsLeftEmptyAndTheDispatcherRefusesIt) {
    // Infinity of either sign, or NaN, empties only its own bracket; the other two weights are
    // still formatted.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double gross, tare, net;
        const char* expected;
    };
    const Case cases[] = {
        {inf, 2.5, 49.75, "-GROSSWEIGHT[] -TAREWEIGHT[02.5] -NETWEIGHT[049.8] "},
        {52.25, -inf, 49.75, "-GROSSWEIGHT[052.2] -TAREWEIGHT[] -NETWEIGHT[049.8] "},
        {52.25, 2.5, nan, "-GROSSWEIGHT[052.2] -TAREWEIGHT[02.5] -NETWEIGHT[] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const QString weights = BuildWeightOptions(c.gross, c.tare, c.net);
        EXPECT_EQ(weights, QString::fromLatin1(c.expected));
        // An empty weight must make the parser throw QuillonError with BadOptions; reaching the
        // next line means the job was taken.
        try {
            ParseQuillonOptions(BuildLabelJobOptions(StemListJob(weights)));
            ADD_FAILURE() << "the dispatcher took the job";
        } catch (const QuillonError& error) {
            EXPECT_EQ(error.exit(), QuillonExit::BadOptions);
        }
    }
}

}  // namespace
