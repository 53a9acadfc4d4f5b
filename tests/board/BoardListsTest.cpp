/*
 * Checks the pure text helpers behind the board's run and grade lists. These cover status captions
 * and background colours, filter criteria strings, date and weight formatting, and tab-separated
 * row text. They also cover recognising an open run from its row. Every test compares function
 * results with literal expectations and needs no database.
 */
#include <gtest/gtest.h>

#include "GradesList.h"
#include "RunList.h"

namespace {

TEST(RunStatus, CaptionsAndBackgroundsByCode) {
    struct Case {
        const char* code;
        const char* caption;
        std::optional<QColor> background;
    };
    const Case cases[] = {
        {"MI", "MISSING!", QColor(255, 255, 0)},
        {"UN", "Pending", std::nullopt},
        {"RL", "Released", std::nullopt},
        {"PR", "Prizing Now", QColor(0, 255, 255)},
        {"CL", "Done!", std::nullopt},
        // Codes compare exactly: no letter case folding, no trimming.
        {"pr", "", std::nullopt},
        {"PR ", "", std::nullopt},
        {" MI", "", std::nullopt},
        {"", "", std::nullopt},
        {"XX", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(RunStatusCaption(QString::fromLatin1(c.code)), QString::fromLatin1(c.caption));
        EXPECT_EQ(RunStatusBackground(QString::fromLatin1(c.code)), c.background);
    }
}

TEST(RunList, CriteriaOfTheTwoFilters) {
    // true keeps every run that is not closed. false keeps only released runs and runs being
    // prized.
    EXPECT_EQ(RunListCriteria(true), "prizingstatus <> 'CL' order by runsequence");
    EXPECT_EQ(RunListCriteria(false), "prizingstatus in ('RL', 'PR') order by runsequence");
    EXPECT_EQ(PrizingRunCriteria(42), "ProductionRunId = 42");
}

TEST(RunList, DateIsYearMonthDayWithLeadingZeros) {
    EXPECT_EQ(FormatRunDate(QDate(2004, 3, 5)), "2004/03/05");
    EXPECT_EQ(FormatRunDate(QDate(2026, 12, 31)), "2026/12/31");
    // An invalid QDate gives an empty string rather than a malformed date.
    EXPECT_EQ(FormatRunDate(QDate()), "");
}

TEST(RunList, RowTextIsSixColumnsJoinedByTab) {
    EXPECT_EQ(RunRowText("RBH", "B2F", "B2FX", QDate(2010, 9, 14), 7, "PR"),
              "RBH\tB2F\tB2FX\t2010/09/14\t7\tPrizing Now");
    // Text from the database that holds a TAB stays in its own column.
    EXPECT_EQ(RunRowText("A\tB", "'; --", "%_", QDate(2010, 9, 14), 1, "RL"),
              "A B\t'; --\t%_\t2010/09/14\t1\tReleased");
    // An unknown status leaves the last column empty; the row keeps its six columns.
    EXPECT_EQ(RunRowText("", "", "", QDate(), -1, "ZZ"), "\t\t\t\t-1\t");
}

TEST(RunList, OpenRunsAreRecognisedByTheirCaption) {
    struct Case {
        const char* status;
        bool open;
    };
    const Case cases[] = {{"UN", true},  {"RL", true},  {"PR", true},
                          {"MI", false}, {"CL", false}, {"??", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Each row is built by RunRowText, so UN, RL and PR count as open through their captions
        // Pending, Released and Prizing Now.
        EXPECT_EQ(IsOpenRunText(RunRowText("C", "G", "P", QDate(2020, 1, 1), 1, c.status)), c.open);
    }
    // The test looks at the whole row, case-sensitively.
    EXPECT_TRUE(IsOpenRunText("Released-grade\tX\tY\t\t1\tDone!"));
    EXPECT_FALSE(IsOpenRunText("a\tb\tc\t\t1\tpending"));
}

TEST(GradesList, WeightsHaveNoTrailingZeros) {
    struct Case {
        double weight;
        const char* text;
    };
    const Case cases[] = {
        {200, "200"},
        {12.5, "12.5"},
        {0, "0"},
        {-0.0, "0"},
        {90.41, "90.41"},
        {0.1 + 0.2, "0.3"},               // no binary noise
        {1234567.25, "1234567.25"},       // no thousands separator
        {1e20, "100000000000000000000"},  // never an exponent
        {0.000015, "0.000015"},
        {-2.5, "-2.5"},
        {99.999, "99.999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatWeight(c.weight), QString::fromLatin1(c.text));
    }
}

TEST(GradesList, RowTextAndCaptions) {
    EXPECT_EQ(CaseWeightsText(210, 10, 200, "KG"), "210 / 10 / 200 KG");
    // An empty file name gives "NO", which GradeFileBackground colours yellow. A named file gives
    // "Yes" with no colour.
    EXPECT_EQ(GradeRowText("B2F", "LEAF", 3, 210, 10, 200, "KG", GradeFileFlag("")),
              "B2F\tLEAF\t3\t210 / 10 / 200 KG\tNO");
    // TABs in the grade and in the unit both become blanks, keeping five columns.
    EXPECT_EQ(GradeRowText("G\t1", "T", 1, 1, 0, 1, "K\tG", "Yes"),
              "G 1\tT\t1\t1 / 0 / 1 K G\tYes");
    EXPECT_EQ(GradeFileFlag("case.btw"), "Yes");
    EXPECT_EQ(GradeFileBackground("NO"), QColor(255, 255, 0));
    EXPECT_EQ(GradeFileBackground("Yes"), std::nullopt);
    EXPECT_EQ(
        GradeStagesCriteria(9),
        "IncludeFlag = 'Y' AND ProductionRunId = 9 ORDER BY StageSequence, PrizedHeaderStageId");
    // The count goes in as given, so 0 still reads "0 Grade(s)".
    EXPECT_EQ(RunDetailsCaption(3), "3 Grade(s) In This Run");
    EXPECT_EQ(RunDetailsCaption(0), "0 Grade(s) In This Run");
}

}  // namespace
