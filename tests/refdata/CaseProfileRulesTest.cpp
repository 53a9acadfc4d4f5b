/*
 * Checks the pure text rules behind the grade case profile screens: how weights are formatted, how
 * rows of the assigned and unassigned lists and the alternate and unit items are built, which
 * criteria strings each query gets, which row is selected again after a list is rebuilt, and how
 * net and gross are recalculated from the weight boxes. Each rule is a free function compared
 * against exact expected strings, so no database or widget is involved.
 */
#include "ContainerProfileRules.h"
#include "GradeCaseRules.h"

#include <gtest/gtest.h>

#include <QString>

#include <limits>

namespace {

// Every weight is expected with exactly two decimals: 12.5 gains a trailing zero, 0.456 rounds to
// 0.46, and negative zero loses its sign. The 240.07000000000002 case shows binary noise after the
// second decimal disappearing, and 1e20 is written out in full rather than in exponent notation.
TEST(CaseProfileRules, WeightsShowTwoDecimals) {
    struct Case {
        double weight;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.00"},
        {-0.0, "0.00"},
        {92.91, "92.91"},
        {12.5, "12.50"},
        {0.456, "0.46"},
        {90.125, "90.13"},  // a half away from zero, as typed
        {0.285, "0.29"},
        {-5.0, "-5.00"},
        {240.07000000000002, "240.07"},
        {9999.99, "9999.99"},
        {1e20, "100000000000000000000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WeightText(c.weight), QString::fromLatin1(c.text));
    }
    // No number at all shows nothing.
    EXPECT_EQ(WeightText(std::numeric_limits<double>::quiet_NaN()), QString());
    // Infinity is treated like NaN and gives an empty string.
    EXPECT_EQ(WeightText(std::numeric_limits<double>::infinity()), QString());
}

TEST(CaseProfileRules, RowsOfTheTwoLists) {
    // Assigned rows join gross, tare, net, unit and Yes or No with tabs; whole numbers such as 210
    // still show as 210.00.
    EXPECT_EQ(AssignedRowText(92.91, 2.5, 90.41, "KG", "Y"), "92.91\t2.50\t90.41\tKG\tYes");
    // Only exactly "Y" is the default.
    for (const char* flag : {"N", "y", "", " Y", "YES"})
        EXPECT_EQ(AssignedRowText(210, 10, 200, "LB", flag), "210.00\t10.00\t200.00\tLB\tNo")
            << flag;
    EXPECT_EQ(UnassignedRowText(25, 1, 24, "KG"), "25.00\t1.00\t24.00\tKG");
    // An empty unit still leaves its trailing tab, so the row keeps four columns.
    EXPECT_EQ(UnassignedRowText(25, 1, 24, ""), "25.00\t1.00\t24.00\t");
    // The alternate item puts the unit straight after each of the three weights, with no blank
    // before it.
    EXPECT_EQ(AlternateItemText(250, 10, 240, "KG"), "G=250.00KG T=10.00KG N=240.00KG");
    EXPECT_EQ(UnitItemText("LB", "Pounds"), "LB Pounds");
}

TEST(CaseProfileRules, Criteria) {
    EXPECT_EQ(GradeCaseCriteria(-1), "GradeCaseId = -1");
    EXPECT_EQ(GradeDefaultCriteria(12), "GradeId = 12 AND DefaultFlag = 'Y'");
    EXPECT_EQ(AssignedCasesCriteria(12), "GradeId = 12 ORDER BY GrossWeight");
    // The subquery text is inserted as given inside the parentheses.
    EXPECT_EQ(UnassignedCasesCriteria("SELECT 1"),
              "ContainerProfileId not in (SELECT 1) ORDER BY GrossWeight");
    EXPECT_EQ(ContainerProfileCriteria(3), "ContainerProfileId = 3");
    // Zero and -1 pass through unchanged as the profile and unit to exclude.
    EXPECT_EQ(AlternateCriteria(0, -1),
              "ContainerProfileID <> 0 AND WeightUomID <> -1 ORDER BY GrossWeight, "
              "TareWeight, NetWeight");
    EXPECT_EQ(UnitListCriteria(), "SortSequence > 0 ORDER BY SortSequence");
    EXPECT_EQ(ConversionFromCriteria(4), "FromID = 4");
    EXPECT_EQ(ConversionToCriteria(4), "ToID = 4");
}

TEST(CaseProfileRules, SelectionAfterAListWasRebuilt) {
    struct Case {
        int noted;
        int rows;
        int expected;
    };
    const Case cases[] = {
        {0, 3, 0},    // the same position
        {2, 3, 2},    // the bottom row stays the bottom row
        {3, 3, 2},    // the bottom row was removed: the new bottom row
        {0, 0, -1},   // the list is empty now
        {-1, 4, -1},  // nothing was selected
    };
    // In these cases the noted row is kept while it still exists and otherwise becomes the last
    // row: noted 3 of 3 rows gives 2, and no rows at all gives -1.
    for (const Case& c : cases)
        EXPECT_EQ(RowAfterRebuild(c.noted, c.rows), c.expected) << c.noted << " of " << c.rows;
}

// The weight boxes' recalculation: a text that is no number counts as 0, whatever it is.
TEST(CaseProfileRules, RecalculationCountsTextThatIsNoNumberAsZero) {
    struct Case {
        const char* label;
        QString first;
        QString tare;
        const char* net;    // RecalculatedNetText(first, tare)
        const char* gross;  // RecalculatedGrossText(first, tare)
    };
    // Net is first minus tare and gross is first plus tare, both with two decimals: 250.00 and
    // 10.00 give 240.00 and 260.00. A first text that does not read as a number counts as 0, so
    // "abc" with tare 2.50 gives net -2.50 and gross 2.50; "0." still reads as 0.
    const Case cases[] = {
        {"gross 250, tare 10", "250.00", "10.00", "240.00", "260.00"},
        {"tare above gross", "5.00", "10.00", "-5.00", "15.00"},
        {"noise of binary fractions", "250.10", "10.03", "240.07", "260.13"},
        {"blanks of select-all", "      ", "10.00", "-10.00", "10.00"},
        {"empty", "", "", "0.00", "0.00"},
        {"letters pasted", "abc", "2.50", "-2.50", "2.50"},
        {"letters and digits", "12kg", "2", "-2.00", "2.00"},
        {"beyond any number", "1e400", "1", "-1.00", "1.00"},
        {"very long", QString(10000, u'9'), "1", "-1.00", "1.00"},
        {"not UTF-8",
         QString::fromUtf8("\xff\xfe"
                           "12"),
         "1", "-1.00", "1.00"},
        {"a lone point", ".", "1", "-1.00", "1.00"},
        {"0.", "0.", "0.5", "-0.50", "0.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RecalculatedNetText(c.first, c.tare), QString::fromLatin1(c.net));
        EXPECT_EQ(RecalculatedGrossText(c.first, c.tare), QString::fromLatin1(c.gross));
    }
}

}  // namespace
