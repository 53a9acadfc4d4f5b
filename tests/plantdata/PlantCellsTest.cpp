/*
 * Table tests of the cell readers that the plant import uses. Each reader turns one cell's text
 * into its canonical text or throws Refused with the rule it breaks. Read folds both outcomes into
 * one Reading, so a single table can hold accepted and refused values for every reader.
 */
#include "PlantCells.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Reader = std::function<QString(const QString&)>;

// A value read by a rule: its canonical text, or the words of the rule it breaks.
struct Reading {
    QString canonical;
    QString refused;
};

// Turns a Refused exception into its message. Any other exception still propagates and fails the
// test.
Reading Read(const Reader& reader, const QString& text) {
    try {
        return {reader(text), QString()};
    } catch (const PlantCells::Refused& refused) {
        return {QString(), refused.message()};
    }
}

struct Case {
    const char* rule;
    Reader reader;
    QString text;
    QString canonical;  // expected when accepted
    QString refusal;    // expected part of the words when refused
};

TEST(PlantCells, ValuesReadAsOneCanonicalTextOrAreRefusedWithTheirRule) {
    // The bool says whether the file's fields are separated by semicolons. Only then is a decimal
    // comma accepted, as the semicolon rows show.
    const Reader weight = [](const QString& t) { return PlantCells::Weight(t, false); };
    const Reader weightOfSemicolons = [](const QString& t) { return PlantCells::Weight(t, true); };
    // 13 is the longest code this reader accepts, which the 14-letter row checks.
    const Reader code = [](const QString& t) { return PlantCells::Code(t, 13); };
    // The second argument is what an empty cell reads as, so "" gives N.
    const Reader flag = [](const QString& t) { return PlantCells::Flag(t, QStringLiteral("N")); };
    const Reader year = [](const QString& t) { return PlantCells::Whole(t, 2000, 2099); };
    // Empty reads as "1" here, while the year reader has no default and refuses "".
    const Reader firstCase = [](const QString& t) {
        return PlantCells::Whole(t, 1, 999999, QStringLiteral("1"));
    };
    // Input is matched regardless of case and returns the listed spelling: "stem" gives STEM, and
    // "" gives the default CASE.
    const Reader category = [](const QString& t) {
        return PlantCells::OneOf(t, {QStringLiteral("CASE"), QStringLiteral("STEM")},
                                 QStringLiteral("CASE"));
    };
    // Weights always come back with two decimals: 92.4 becomes 92.40 and 92.4100 becomes 92.41,
    // while 92.415 is refused because a third nonzero decimal would be lost. Leading zeros of
    // whole numbers are dropped, so 012001 reads as 12001.
    const std::vector<Case> cases = {
        {"weight", weight, "92.41", "92.41", {}},
        {"weight", weight, "92.4", "92.40", {}},
        {"weight", weight, "92", "92.00", {}},
        {"weight", weight, "0.5", "0.50", {}},
        {"weight", weight, "92.4100", "92.41", {}},
        {"weight", weight, "92.415", {}, "more than two decimals"},
        {"weight", weight, "-2.50", {}, "must not be negative"},
        {"weight", weight, "92,41", {}, "only in a file whose fields are separated by semicolons"},
        {"weight", weight, "1e3", {}, "must be a weight"},
        {"weight", weight, "", {}, "must be a weight"},
        {"weight", weight, "1,000.00", {}, "must be a weight"},
        {"weight of semicolons", weightOfSemicolons, "92,41", "92.41", {}},
        {"weight of semicolons", weightOfSemicolons, "92.41", "92.41", {}},
        {"code", code, "RBH", "RBH", {}},
        {"code", code, "O'N", "O'N", {}},
        {"code", code, "", {}, "must not be empty"},
        {"code", code, " RBH", {}, "must not begin or end with a blank"},
        {"code", code, "R\tH", {}, "control character"},
        {"code", code, QStringLiteral("R\u2028H"), {}, "control character"},
        {"code", code, "ABCDEFGHIJKLMN", {}, "longer than 13 characters"},
        {"flag", flag, "y", "Y", {}},
        {"flag", flag, "N", "N", {}},
        {"flag", flag, "", "N", {}},
        {"flag", flag, "yes", {}, "must be Y or N"},
        {"year", year, "2010", "2010", {}},
        {"year", year, "1999", {}, "from 2000 to 2099"},
        {"year", year, "", {}, "from 2000 to 2099"},
        {"year", year, "20 10", {}, "whole number"},
        {"year", year, "2010.0", {}, "whole number"},
        {"first case", firstCase, "", "1", {}},
        {"first case", firstCase, "012001", "12001", {}},
        {"first case", firstCase, "0", {}, "from 1 to 999999"},
        {"first case", firstCase, "1000000", {}, "from 1 to 999999"},
        {"date", PlantCells::Date, "2026-09-01", "2026-09-01", {}},
        {"date", PlantCells::Date, "", "", {}},
        {"date", PlantCells::Date, "2026-02-30", {}, "YYYY-MM-DD"},
        {"date", PlantCells::Date, "01.09.2026", {}, "YYYY-MM-DD"},
        {"date", PlantCells::Date, "2026-9-1", {}, "YYYY-MM-DD"},
        {"profile code", PlantCells::ProfileCode, "KG-90.5/#2", "KG-90.5/#2", {}},
        {"profile code", PlantCells::ProfileCode, "KG 90", {}, "only letters"},
        {"profile code", PlantCells::ProfileCode, "KG;90", {}, "only letters"},
        {"category", category, "stem", "STEM", {}},
        {"category", category, "", "CASE", {}},
        {"category", category, "LEAF", {}, "one of CASE, STEM"},
    };
    for (const Case& c : cases) {
        // Names the rule and the input in any failure message, since all the rows run in one test.
        SCOPED_TRACE(std::string(c.rule) + ": \"" + c.text.toStdString() + '"');
        const Reading reading = Read(c.reader, c.text);
        // An empty refusal means the row expects acceptance, as the date row that accepts ""
        // relies on. A refusal only has to be part of the message.
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(reading.canonical, c.canonical) << reading.refused.toStdString();
        } else {
            EXPECT_TRUE(reading.refused.contains(c.refusal)) << reading.refused.toStdString();
        }
    }
}

TEST(PlantCells, AListOfCodesIsSortedWithEachCodeOnce) {
    // Codes splits on runs of blanks. CodeList keeps one code per case-insensitive spelling and
    // sorts without regard to case: kg24, KG90, LB199 (an ordinal sort would put kg24 last).
    EXPECT_EQ(PlantCells::CodeList(PlantCells::Codes(QStringLiteral("  lb199 KG90  LB199 kg24"))),
              QStringLiteral("kg24 KG90 LB199"));
    // An empty list gives an empty string.
    EXPECT_EQ(PlantCells::CodeList({}), QString());
}

}  // namespace
