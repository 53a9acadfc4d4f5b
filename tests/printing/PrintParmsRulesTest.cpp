/*
 * Tests the pure rules behind the print parameters screen: parsing run mode, whole numbers and
 * copies, the status and message phrases, and ApplyRefreshRules, which turns a PrintParmsState
 * into a PrintParmsControls of enabled flags and captions. Most tests are tables of cases run in a
 * loop, with each input streamed into the failure message. Printable builds a free-mode state that
 * passes every print check, and InRun switches a copy of it into run mode with a stage and a
 * status. Each refresh case changes one or two fields of that state, so it shows which rule turns
 * which control off. The last test makes real files in a temporary folder to check how a format
 * file name gains its .btw extension.
 */
#include "PrintParmsRules.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {

// The cases pin that the whole text is compared without case but also without trimming: a leading
// or trailing blank, a prefix such as "RESTRICT", or empty text all give false.
TEST(PrintParmsRules, RunModeIsTheWordRestrictedInAnyLetterCaseAndNothingElse) {
    const struct {
        const char* text1;
        bool runMode;
    } cases[] = {{"RESTRICTED", true},   {"restricted", true},   {"ReStRiCtEd", true},
                 {" RESTRICTED", false}, {"RESTRICTED ", false}, {"", false},
                 {"RESTRICT", false},    {"FREE", false}};
    // Each case's text follows the check, so a failing row names its input.
    for (const auto& c : cases)
        EXPECT_EQ(IsRunMode(QString::fromUtf8(c.text1)), c.runMode) << c.text1;
}

TEST(PrintParmsRules, StatusPhrases) {
    // Only 1 and 2 have their own phrases; every other value tried here, including 0, 3 and -1,
    // falls to the "NOT Currently Prizing" phrase.
    EXPECT_EQ(PrizingStateText(1), "Currently Prizing");
    EXPECT_EQ(PrizingStateText(2), "Just Finished Prizing");
    for (int other : {0, 3, -1})
        EXPECT_EQ(PrizingStateText(other), "NOT Currently Prizing") << other;

    // The expected texts show this date as 2011/10/04, so the phrase formats dates as
    // year/month/day with zero padding.
    const QDate date(2011, 10, 4);
    const struct {
        bool found;
        const char* status;
        const char* text;
    } cases[] = {
        {true, "MI", "Scheduled For 2011/10/04, But Some Information Not Yet Entered By Office"},
        {true, "RL", "Released To Prizing, Scheduled For 2011/10/04"},
        {true, "UN", "Scheduled For 2011/10/04, But Not Yet Released By Office"},
        {true, "PR", ""},
        {true, "CL", ""},
        {true, "rl", ""},  // codes compare exactly
        {false, "RL", "Scheduled For 2011/10/04"},
    };
    // With a stage found, the status code picks the phrase: MI, RL and UN each give a text, while
    // PR, CL and lowercase rl give empty text. With no stage found, the plain scheduled phrase
    // appears whatever the status is.
    for (const auto& c : cases)
        EXPECT_EQ(ScheduledRunText(date, c.found, c.status), c.text) << c.status;
    // An invalid QDate formats to empty text, so the phrase ends right after "Scheduled For ".
    EXPECT_EQ(ScheduledRunText(QDate(), false, ""), "Scheduled For ");
}

TEST(PrintParmsRules, GradeInfoAndProfileRows) {
    EXPECT_EQ(GradeInfoText("JTI", 2011, "Cutters, light", "LEAF"),
              "JTI - 2011 - Cutters, light (LEAF)");
    // Each weight prints with two decimals and the unit after it: 440.925 becomes 440.93 and 0
    // becomes 0.00.
    EXPECT_EQ(ProfileRowText(92.91, 2.5, 90.41, "KG"), "G=92.91 KG T=2.50 KG N=90.41 KG");
    EXPECT_EQ(ProfileRowText(440.925, 0, 1234.5, "LB"), "G=440.93 LB T=0.00 LB N=1234.50 LB");
}

// Only ASCII digits with blanks around them pass. Signs, decimals, exponents, inner blanks, tabs
// and any value above 2147483647 give nullopt, so out-of-range input does not wrap.
TEST(PrintParmsRules, WholeNumbersAreDigitsWithBlanksAroundThem) {
    const struct {
        const char* text;
        std::optional<int> number;
    } cases[] = {
        {"123", 123},
        {" 000123 ", 123},
        {"0", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"      ", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"12 3", std::nullopt},
        {"1;DROP TABLE grade", std::nullopt},
        {"5' OR '1'='1", std::nullopt},
        {"\t5", std::nullopt},               // only blanks are trimmed
        {"\xd9\xa1\xd9\xa2", std::nullopt},  // Arabic-Indic digits are no case number
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeNumber(QString::fromUtf8(c.text)), c.number) << c.text;
}

// Two refusals are kept apart. Zero and text that is not a whole number get the "valid number"
// message. A whole number above 999 gets the range message, even past the 32-bit range and with
// leading zeros, as "0001000" shows.
TEST(PrintParmsRules, CopiesAreAWholeNumberFrom1To999) {
    const std::optional<QString> invalid =
        QStringLiteral("Please Specify A Valid Number Of Copies!");
    const std::optional<QString> tooMany =
        QStringLiteral("Copies Must Be A Whole Number From 1 To 999!");
    const struct {
        const char* text;
        std::optional<QString> refusal;
    } cases[] = {
        {"1", std::nullopt},
        {" 007 ", std::nullopt},
        {"999", std::nullopt},
        {"", invalid},
        {"   ", invalid},
        {"0", invalid},
        {"000", invalid},
        {"-1", invalid},
        {"2.5", invalid},
        {"%2", invalid},
        {"1e3", invalid},
        {"\xd9\xa1", invalid},  // an Arabic-Indic digit
        {"1000", tooMany},
        {"0001000", tooMany},
        {"2147483648", tooMany},  // beyond the 32-bit range, still a whole number
        {"99999999999999999999", tooMany},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopiesRefusal(QString::fromUtf8(c.text)), c.refusal) << c.text;
}

// In run mode, stage cases are used for every status except MI, the empty status included. The
// start case note needs exactly "RBH", compared with case, and the flag set.
TEST(PrintParmsRules, StageCasesInRunModeUnlessInformationIsMissing) {
    EXPECT_TRUE(UseStageCases(true, "RL"));
    EXPECT_TRUE(UseStageCases(true, "PR"));
    EXPECT_TRUE(UseStageCases(true, ""));
    EXPECT_FALSE(UseStageCases(true, "MI"));
    EXPECT_FALSE(UseStageCases(false, "RL"));
    EXPECT_TRUE(StartCaseNoteApplies("RBH", true));
    EXPECT_FALSE(StartCaseNoteApplies("RBH", false));
    EXPECT_FALSE(StartCaseNoteApplies("rbh", true));
    EXPECT_FALSE(StartCaseNoteApplies("JTI", true));
}

// A grade that can print, in free mode: codes, a format file, one profile, one printer.
PrintParmsState Printable() {
    // Each field set here is one that a print rule checks. The cases below change one of them at a
    // time, and that change is what disables a control.
    PrintParmsState s;
    s.gradeId = 7;
    s.labelFormatFile = "/labels/RbhCase.btw";
    s.prizedCompanyText = "RBH";
    s.prizedGradeText = "803";
    s.profileRows = 1;
    s.profileSelectedIndex = 0;
    s.printerRows = 1;
    s.copiesText = "2";
    return s;
}

// The state is taken by value and the changed copy is returned, so a caller only sees run mode
// once it assigns the result back.
PrintParmsState InRun(PrintParmsState s, const QString& status) {
    s.runMode = true;
    s.stageId = 3;
    s.stagePrizingStatus = status;
    return s;
}

TEST(PrintParmsRules, PrintStemLabelAndSampleFollowTheRulesInTheirOrder) {
    struct Case {
        const char* what;
        PrintParmsState state;
        bool print, stem, sample;
    };
    std::vector<Case> cases;
    // Every case starts from Printable and applies its own change lambda, so each row differs from
    // the ready state only in what that lambda sets. Where a lambda makes two assignments, they
    // are joined with the comma operator in one statement.
    const auto add = [&cases](const char* what, auto change, bool print, bool stem, bool sample) {
        PrintParmsState s = Printable();
        change(s);
        cases.push_back({what, s, print, stem, sample});
    };
    add(
        "ready", [](auto&) {}, true, true, true);
    add(
        "blank prized company", [](auto& s) { s.prizedCompanyText = "   "; }, false, false, false);
    add(
        "blank prized grade", [](auto& s) { s.prizedGradeText = ""; }, false, false, false);
    add(
        "no format file", [](auto& s) { s.labelFormatFile = ""; }, false, false, false);
    add(
        "free mode, no profile", [](auto& s) { s.profileRows = 0; }, false, false, false);
    add(
        "free mode, no printer", [](auto& s) { s.printerRows = 0; }, false, false, false);
    // In run mode, a missing printer or profile does not block printing, stem labels or samples.
    add(
        "run mode, no printer", [](auto& s) { s = InRun(s, "RL"), s.printerRows = 0; }, true, true,
        true);
    add(
        "run mode, no profile", [](auto& s) { s = InRun(s, "PR"), s.profileRows = 0; }, true, true,
        true);
    // An MI status cancels that run-mode allowance, so the missing printer blocks everything
    // again.
    add(
        "information missing, no printer", [](auto& s) { s = InRun(s, "MI"), s.printerRows = 0; },
        false, false, false);
    // Blank copies disable printing and stem labels but leave the sample enabled.
    add(
        "copies blank", [](auto& s) { s.copiesText = "  "; }, false, false, true);
    // With several profile rows, index 0 counts as the SELECT row. It disables printing and
    // samples but not stem labels, while index -1 (no row chosen) blocks nothing.
    add(
        "SELECT chosen", [](auto& s) { s.profileRows = 3, s.profileSelectedIndex = 0; }, false,
        true, false);
    add(
        "a profile chosen", [](auto& s) { s.profileRows = 3, s.profileSelectedIndex = 2; }, true,
        true, true);
    add(
        "no row chosen", [](auto& s) { s.profileRows = 3, s.profileSelectedIndex = -1; }, true,
        true, true);
    for (const Case& c : cases) {
        const PrintParmsControls controls = ApplyRefreshRules(c.state);
        EXPECT_EQ(controls.printEnabled, c.print) << c.what;
        EXPECT_EQ(controls.stemLabelEnabled, c.stem) << c.what;
        EXPECT_EQ(controls.sampleEnabled, c.sample) << c.what;
    }
}

// The caption and the red format label depend only on whether the trimmed format file name is
// empty.
TEST(PrintParmsRules, TheFormatFileDecidesThePrintFrame) {
    PrintParmsState s = Printable();
    PrintParmsControls c = ApplyRefreshRules(s);
    EXPECT_TRUE(c.printFrameEnabled);
    EXPECT_EQ(c.printFrameCaption, "Print Parameters");
    EXPECT_FALSE(c.formatLabelRed);

    // The start case note only replaces the caption while a format file is set.
    s.startCaseNote = true;
    EXPECT_EQ(ApplyRefreshRules(s).printFrameCaption,
              "Start Case Shows Last RBH Case Printed At This Station");

    // A name of blanks counts as no format file, the same as an empty one.
    for (const char* none : {"", "   "}) {
        s.labelFormatFile = none;
        c = ApplyRefreshRules(s);
        EXPECT_FALSE(c.printFrameEnabled);
        EXPECT_EQ(c.printFrameCaption,
                  "YOU MUST SELECT A FORMAT FILE (ABOVE) BEFORE PRINTING LABELS");
        EXPECT_TRUE(c.formatLabelRed);
    }
}

// Set is enabled only when the typed text is a whole number that differs numerically from a
// nonzero last retag. "0250" equals 250 and stays disabled, "0" over 250 is enabled, and a last
// retag of 0 disables it.
TEST(PrintParmsRules, SetNeedsANewNumberAndALastRetagToReplace) {
    const struct {
        const char* typed;
        int lastRetag;
        bool enabled;
    } cases[] = {{"", 250, false},     {"   ", 250, false}, {"250", 250, false},
                 {"0250", 250, false}, {"300", 0, false},   {"300", 250, true},
                 {" 300 ", 250, true}, {"0", 250, true},    {"3x", 250, false}};
    for (const auto& c : cases) {
        PrintParmsState s = Printable();
        s.stationRetagFound = true;
        s.setLastRetagText = c.typed;
        s.stationLastRetag = c.lastRetag;
        // The output streams the typed text and the last retag, so a failing row can be told apart
        // from rows with the same text.
        EXPECT_EQ(ApplyRefreshRules(s).setEnabled, c.enabled) << c.typed << " over " << c.lastRetag;
    }
}

TEST(PrintParmsRules, TheOtherRules) {
    PrintParmsState s = Printable();
    PrintParmsControls c = ApplyRefreshRules(s);
    EXPECT_TRUE(c.gradeLookupEnabled);
    EXPECT_FALSE(c.saveEnabled);
    EXPECT_TRUE(c.addEnabled);
    EXPECT_FALSE(c.retagShown);

    // Run mode, a changed grade, no grade id and a found station retag together flip all four
    // controls. The case does not separate which field drives which control.
    s = InRun(s, "RL");
    s.gradeChanged = true;
    s.gradeId = 0;
    s.stationRetagFound = true;
    c = ApplyRefreshRules(s);
    EXPECT_FALSE(c.gradeLookupEnabled);
    EXPECT_TRUE(c.saveEnabled);
    EXPECT_FALSE(c.addEnabled);
    EXPECT_TRUE(c.retagShown);
}

// Consecutive numbers collapse into "first-last" runs. The optional limit counts runs, not
// numbers: {1, 3, 5, 7} with limit 2 lists two runs and then "...", while {1, 3, 4} fits as two
// runs. The pair at the top of the int range shows that finding runs does not overflow.
TEST(PrintParmsRules, CaseNumbersAreListedAsRuns) {
    EXPECT_EQ(CaseNumbersText({}), "");
    EXPECT_EQ(CaseNumbersText({5003}), "5003");
    EXPECT_EQ(CaseNumbersText({1, 2, 3, 5, 7, 8}), "1-3, 5, 7-8");
    EXPECT_EQ(CaseNumbersText({2147483646, 2147483647}), "2147483646-2147483647");
    EXPECT_EQ(CaseNumbersText({1, 3, 5, 7}, 2), "1, 3, ...");
    EXPECT_EQ(CaseNumbersText({1, 3, 4}, 2), "1, 3-4");
}

TEST(PrintParmsRules, PrintMessages) {
    // Ten cases with one deleted leave 9 to print, and 9 cases times 2 copies gives 18 labels.
    EXPECT_EQ(DeletedCasesQuestion({5003}, 10, 2),
              "1 Case Of This Range Is Deleted And Will Not Be Printed: 5003.\n"
              "9 Of The 10 Cases Will Print, 18 Labels In All. Print Them?");
    // Three deleted of 4 leave 1 case times 1 copy, which gives the singular "1 Label" and "Are
    // Deleted" for the plural count.
    EXPECT_EQ(DeletedCasesQuestion({5003, 5005, 5006}, 4, 1),
              "3 Cases Of This Range Are Deleted And Will Not Be Printed: 5003, 5005-5006.\n"
              "1 Of The 4 Cases Will Print, 1 Label In All. Print Them?");
    // The label count does not wrap past the 32-bit range.
    EXPECT_TRUE(DeletedCasesQuestion({1}, 999999, 9999).contains("9998980002 Labels"));
    EXPECT_EQ(AllCasesDeletedMessage(1), "This Case Is Deleted, No Label Would Print!");
    EXPECT_EQ(AllCasesDeletedMessage(3),
              "All 3 Cases Of This Range Are Deleted, No Label Would Print!");
    EXPECT_EQ(CaseLabelsNotPrintedMessage(5001, 5010, "Quillon: the printer is gone"),
              "The Labels Of Cases 5001 To 5010 Were Not Printed!\n"
              "Quillon: the printer is gone\n"
              "The Cases Are Saved: Print The Same Range Again Once The Printer Is Ready.");
    // A range whose first and last case are the same is worded as a single "Case".
    EXPECT_TRUE(CaseLabelsNotPrintedMessage(7, 7, "x").startsWith("The Labels Of Case 7 Were"));
    EXPECT_EQ(SampleNotPrintedMessage("why"), "The Sample Labels Were Not Printed!\nwhy");
}

// The extension is added only when the bare name does not exist and the .btw file does. A path
// that exists stays as given, a missing name stays unchanged and empty stays empty. The label name
// holds a quote, a percent sign and a semicolon, to show that such characters pass through
// untouched.
TEST(PrintParmsRules, AFormatFileNamedWithoutExtensionIsItsBtwFile) {
    QTemporaryDir folder;
    const QString label = folder.filePath("Lemon's 100%; label.btw");
    const QString bare = folder.filePath("Plain");
    for (const QString& path : {label, bare}) {
        // Each QFile closes when the loop body ends, leaving an empty file at that path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString stem = folder.filePath("Lemon's 100%; label");
    EXPECT_EQ(FormatFileWithExtension(stem), label);
    EXPECT_EQ(FormatFileWithExtension(label), label);
    EXPECT_EQ(FormatFileWithExtension(bare), bare);  // an existing file stays as chosen
    EXPECT_EQ(FormatFileWithExtension(folder.filePath("Missing")), folder.filePath("Missing"));
    EXPECT_EQ(FormatFileWithExtension(""), "");
}

}  // namespace
