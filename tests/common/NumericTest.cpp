/*
 * Table-driven checks of the numeric text helpers. They cover which strings count as numbers,
 * conversion to a 32-bit integer with round-half-to-even, formatting to two decimals, and trimming
 * that removes spaces only.
 */
#include "FormServices.h"
#include "Numeric.h"

#include <gtest/gtest.h>

namespace {

struct NumericCase {
    const char* text;
    bool numeric;
};

TEST(Numeric, RecognisesTheNumericForms) {
    // The accepted form is optional surrounding spaces, an optional sign, digits with at most one
    // point and at least one digit, then an optional exponent with its own sign and digits. Tabs,
    // commas, hex, currency signs and inner spaces are rejected.
    const NumericCase cases[] = {
        {"0", true},    {"12", true},     {"  12  ", true},      {"+5", true},
        {"-5", true},   {"1.5", true},    {".5", true},          {"5.", true},
        {"1e3", true},  {"1E-3", true},   {"1e+3", true},        {"-.5e2", true},
        {"007", true},  {"", false},      {"   ", false},        {".", false},
        {"-", false},   {"+", false},     {"1.2.3", false},      {"10.1.2.3", false},
        {"1e", false},  {"e3", false},    {"1e3.5", false},      {"1,000", false},
        {"$5", false},  {"0x1A", false},  {"\t5", false},        {"5 5", false},
        {"--5", false}, {"12abc", false}, {"'; DROP --", false}, {"1e+", false},
        {"%", false},   {"_", false},
    };
    for (const NumericCase& c : cases)
        EXPECT_EQ(IsNumeric(QString::fromUtf8(c.text)), c.numeric) << c.text;
    EXPECT_FALSE(IsNumeric(QStringLiteral("１２")));  // other digits than 0-9
    // A 100000-digit string checks that long input is judged in full: the trailing 'x' must still
    // be found, while the same digits alone are numeric.
    EXPECT_FALSE(IsNumeric(QString(100000, u'9') + u'x'));
    EXPECT_TRUE(IsNumeric(QString(100000, u'9')));
}

struct Int32Case {
    const char* text;
    std::optional<std::int32_t> value;
};

TEST(Numeric, WholeNumbersRoundHalfToEvenWithinThe32BitRange) {
    // Halves go to the even neighbour (2.5 to 2, 3.5 to 4, -0.5 to 0). The decision is made on the
    // decimal text itself, so 2.5000000000000000001 rounds to 3 even though a double would hold it
    // as exactly 2.5.
    const Int32Case cases[] = {
        {"1234", 1234},
        {"007", 7},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"-3.5", -4},
        {"0.5", 0},
        {"-0.5", 0},
        {"2.5000000000000000001", 3},  // just above the half: no binary rounding
        {"0.49999999999999999999", 0},
        {"1.5e0", 2},
        {"25e-1", 2},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483646.5", 2147483646},
        {"2147483647.5", std::nullopt},  // rounds to 2^31
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"1e9", 1000000000},
        {"1e10", std::nullopt},
        {"1e-999999999999", 0},
        {"1e999999999999", std::nullopt},
        {"0e999999999999", 0},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    // Each failing case prints its text, so the output names the wrong row of the table.
    for (const Int32Case& c : cases)
        EXPECT_EQ(NumericToInt32(QString::fromUtf8(c.text)), c.value) << c.text;
}

struct FormatCase {
    const char* text;
    const char* formatted;
};

TEST(Numeric, FormatTwoDecimals) {
    // Here a half rounds away from zero (0.125 to 0.13, -0.125 to -0.13), unlike NumericToInt32. A
    // negative value that rounds to zero loses its sign (-0.001 gives 0.00), and a value too large
    // for a double, such as 1e400, gives an empty string just as non-numeric text does.
    const FormatCase cases[] = {
        {"abc", ""},
        {"", ""},
        {"1.2.3", ""},
        {"3", "3.00"},
        {"-1.5", "-1.50"},
        {"12.5", "12.50"},
        {".456", "0.46"},
        {" 7 ", "7.00"},
        {"0.125", "0.13"},
        {"-0.125", "-0.13"},
        {"0.124999", "0.12"},
        {"99.995", "100.00"},
        {"-0.001", "0.00"},
        {"1e2", "100.00"},
        {"1234567.891", "1234567.89"},
        {"1e-5", "0.00"},
        {"1e400", ""},
        {"0", "0.00"},
        {"+4.1", "4.10"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatTwoDecimals(QString::fromUtf8(c.text)), QString::fromUtf8(c.formatted))
            << c.text;
}

TEST(Numeric, TrimBlanksRemovesSpacesOnly) {
    EXPECT_EQ(TrimBlanks(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    // Tabs are not blanks for TrimBlanks, so they survive at both ends.
    EXPECT_EQ(TrimBlanks(QStringLiteral("\ta\t")), QStringLiteral("\ta\t"));
    // A string of spaces alone trims to an empty string.
    EXPECT_EQ(TrimBlanks(QStringLiteral("      ")), QString());
}

}  // namespace
