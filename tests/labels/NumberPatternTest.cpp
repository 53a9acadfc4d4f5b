/*
 * Checks FormatNumberPattern and IsNumberPattern: zero-padded and optional digits, grouping,
 * rounding and carries, and the refusal of malformed pictures and non-finite values.
 */
#include "NumberPattern.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(NumberPattern, Pictures) {
    struct Case {
        double value;
        const char* pattern;
        const char* expected;
    };
    // Ties round to the even digit on the decimal value: 2.675 gives 2.68 but 2.665 gives 2.66,
    // 1.5 and 2.5 both give 2, and 0.5 under # gives 0. -0.04 rounds to zero and loses its minus
    // sign, and 999.95 carries into a fourth integer digit.
    const Case cases[] = {
        {90.41, "0.00", "90.41"},
        {90.4, "0.00", "90.40"},
        {2.675, "0.00", "2.68"},
        {2.665, "0.00", "2.66"},
        {12150, "000000", "012150"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {0.5, "#", "0"},
        {1.5, "0", "2"},
        {2.5, "0", "2"},
        {-3.25, "0.0", "-3.2"},
        {-0.04, "0.0", "0.0"},
        {52.1, "0.###", "52.1"},
        {52, "0.###", "52"},
        {0.25, ".00", ".25"},
        {999.95, "000.0", "1000.0"},
        {1e20, "0", "100000000000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatNumberPattern(c.value, QString::fromLatin1(c.pattern)),
                  QString::fromLatin1(c.expected))
            << c.value << " " << c.pattern;
    }
}

TEST(NumberPattern, RefusesOtherPicturesAndNonNumbers) {
    // Each picture is empty, repeats or misplaces a part, or holds date letters, a percent sign or
    // trailing text; the check and the formatting must refuse it alike.
    for (const char* bad : {"", "0.0.0", "yyyy", "0.#0", "0%", "0.00 kg"}) {
        EXPECT_FALSE(IsNumberPattern(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(FormatNumberPattern(1.0, QString::fromLatin1(bad)).has_value()) << bad;
    }
    // NaN and infinity have no picture form, so formatting gives std::nullopt even under the valid
    // pattern 0.
    EXPECT_FALSE(FormatNumberPattern(std::numeric_limits<double>::quiet_NaN(), "0").has_value());
    EXPECT_FALSE(FormatNumberPattern(std::numeric_limits<double>::infinity(), "0").has_value());
}

}  // namespace
