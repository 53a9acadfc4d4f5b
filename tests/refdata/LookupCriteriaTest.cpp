/*
 * Checks the pure builders behind the grade, company and location lookups: the criteria strings
 * made from a search, the parsing of a typed growing year, and the tab-joined row, place and
 * caption texts shown in the lists. Each criteria string starts with fixed conditions and adds one
 * AND condition per filled field in a fixed order, so the expected strings are compared exactly,
 * spacing included. Typed texts become quoted literals with single quotes doubled, and a text
 * holding a NUL character turns its condition into 1 = 0.
 */
#include <gtest/gtest.h>

#include "LookupCriteria.h"

#include <QStringList>

namespace {

TEST(GradeLookupCriteria, ConditionsFollowInTheirOrderAfterTheOpeningBlank) {
    GradeSearch search;
    search.gradeCode = "B1";
    search.gradeTypeId = 7;
    search.companyId = 12;
    search.thisYearOnly = true;
    search.currentYear = 2004;
    search.allGrades = false;
    // thisYearOnly takes its year from currentYear, and allGrades set to false adds the active
    // flag test; the two blanks after "GradeId > 0" appear in every grade criteria string.
    EXPECT_EQ(GradeLookupCriteria(search),
              "GradeId > 0  AND GradeCode LIKE 'B1%' AND GradeTypeId = 7 AND CompanyId = 12 AND "
              "GrowingYear = 2004 AND GradeActiveFlag = 'Y' ORDER BY GradeCode");

    GradeSearch every;
    every.thisYearOnly = false;
    // With the other fields at their defaults and thisYearOnly off, only the fixed condition and
    // the ordering remain.
    EXPECT_EQ(GradeLookupCriteria(every), "GradeId > 0  ORDER BY GradeCode");

    GradeSearch rest;
    rest.description = "lemon";
    rest.typedYear = 2011;
    rest.thisYearOnly = false;
    rest.locationId = 3;
    // With thisYearOnly off the typed year 2011 is used; the description matches anywhere, with a
    // percent sign on each side, while the code matches only from its start.
    EXPECT_EQ(GradeLookupCriteria(rest),
              "GradeId > 0  AND Description LIKE '%lemon%' AND GrowingYear = 2011 AND "
              "LocationId = 3 ORDER BY GradeCode");
}

TEST(GradeLookupCriteria, TypedTextsAreLiteralsWithTheirQuotesDoubled) {
    GradeSearch search;
    search.gradeCode = "O'B";
    search.description = "it's; -- 100%";
    search.thisYearOnly = false;
    // Only quotes are doubled: the semicolon, the dashes and the typed percent sign stay as typed,
    // so "100%" followed by the closing wildcard shows as "100%%".
    EXPECT_EQ(GradeLookupCriteria(search),
              "GradeId > 0  AND GradeCode LIKE 'O''B%' AND Description LIKE '%it''s; -- 100%%' "
              "ORDER BY GradeCode");
}

TEST(LookupCriteria, ATextHoldingANulCharacterMatchesNothing) {
    const QString nul = QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B");
    GradeSearch grade;
    grade.gradeCode = nul;
    grade.description = nul;
    grade.thisYearOnly = false;
    // Each text condition holding a NUL is replaced by 1 = 0 in its place, so the string keeps its
    // shape and matches no rows; the other conditions are unchanged.
    EXPECT_EQ(GradeLookupCriteria(grade), "GradeId > 0  AND 1 = 0 AND 1 = 0 ORDER BY GradeCode");
    EXPECT_EQ(CompanyByCodeCriteria(nul), "DeletedFlag = 'N' AND 1 = 0");
    EXPECT_EQ(GrowingLocationByCodeCriteria(nul), "1 = 0 AND LocationTypeId = 1");
    CompanySearch company;
    company.code = nul;
    company.corporation = company.customer = company.supplier = false;
    EXPECT_EQ(CompanyLookupCriteria(company),
              "DeletedFlag = 'N' AND CompanyId > 0 AND 1 = 0 ORDER BY CompanyCode");
    LocationSearch location;
    location.city = nul;
    EXPECT_EQ(LocationLookupCriteria(location),
              "DeletedFlag = 'N' AND LocationId > 0 AND 1 = 0 ORDER BY LocationCode");
}

TEST(GrowingYearNumber, OnlyAsciiDigitsMakeAYear) {
    const struct {
        const char* text;
        std::optional<int> year;
    } cases[] = {
        {"2004", 2004},
        {"0", 0},
        {"0042", 42},
        {"999999999", 999999999},
        {"", std::nullopt},
        {"1234567890", std::nullopt},  // more than the 32-bit key can be asked for
        {"20 04", std::nullopt},
        {"-2004", std::nullopt},
        {"+2004", std::nullopt},
        {"2004.0", std::nullopt},
        {"2e3", std::nullopt},
        {"0x7D4", std::nullopt},
        {"two", std::nullopt},
        {"2004; DROP TABLE grade", std::nullopt},
        {"\xd9\xa2\xd9\xa0\xd9\xa0\xd9\xa4", std::nullopt},  // Arabic-Indic digits 2004
        {"\xef\xbc\x92\xef\xbc\x90\xef\xbc\x90\xef\xbc\x94", std::nullopt},  // full-width
        {"20\xef\xbf\xbd"
         "4",
         std::nullopt},  // a replaced byte that was not UTF-8
    };
    // Only plain ASCII digits make a year, leading zeros included ("0042" gives 42), up to nine
    // digits; any sign, blank, point, exponent, hex prefix, non-ASCII digit or ten-digit text
    // gives no year.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GrowingYearNumber(QString::fromUtf8(c.text)), c.year);
    }
}

TEST(LookupRows, ColumnsAreJoinedByTabAndATabInsideAValueShowsAsABlank) {
    // Tabs separate the columns, so a tab inside a value is replaced by a blank to keep each value
    // in its own column; quotes stay as typed in these display texts.
    EXPECT_EQ(GradeRowText("RBH", 2010, "RBH-803", "LEAF", "Lemon\tleaf", "ELG", "Y"),
              "RBH\t2010\tRBH-803\tLEAF\tLemon leaf\tELG\tY");
    EXPECT_EQ(CompanyRowText("O'N", "O'Neill\t& Daughters", "N", "Y", "Y"),
              "O'N\tO'Neill & Daughters\tN\tY\tY");
    EXPECT_EQ(
        LocationRowText("ELG", "Growing Location", "41 Talbot Line St. Thomas ON", "Allgrove"),
        "ELG\tGrowing Location\t41 Talbot Line St. Thomas ON\tAllgrove");
    EXPECT_EQ(GradeFoundCaption(1), "1 Grade(s) Found");
    EXPECT_EQ(GradeTypeItemText("LEAF", "Leaf"), "LEAF Leaf");
}

TEST(LookupRows, PlaceTextsJoinWithSingleBlanksWhateverIsMissing) {
    const struct {
        const char *one, *two, *three, *place;
    } cases[] = {
        {"41 Talbot Line", "St. Thomas", "ON", "41 Talbot Line St. Thomas ON"},
        {"", "Brantford", "ON", "Brantford ON"},
        {"  1 Leaf Road ", "", "ON", "1 Leaf Road ON"},
        {"", "", "", ""},
        {"Box 4", "", "", "Box 4"},
    };
    // Each part is trimmed and the non-empty ones are joined with single blanks, so three empty
    // parts give an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(LocationPlaceText(c.one, c.two, c.three), c.place) << c.place;
}

TEST(LookupRows, CompanyShowsCodeAndNameOrNothing) {
    EXPECT_EQ(CompanyDisplayText("RBH", "Rothbury Hall Tobacco"), "RBH Rothbury Hall Tobacco");
    // An empty name also drops the separating blank.
    EXPECT_EQ(CompanyDisplayText("RBH", ""), "RBH");
    EXPECT_EQ(CompanyDisplayText("", ""), "");
    EXPECT_EQ(ShowCompanyOnlyCaption("ALG"), "Show Locations For Company ALG Only");
}

TEST(CompanyLookupCriteria, CheckedKindsAreOneConditionJoinedByOr) {
    CompanySearch all;
    // With all three kinds checked, as a default search has them, they form one bracketed OR group
    // followed by two blanks before ORDER BY; with none checked the group and its extra blank
    // disappear.
    EXPECT_EQ(CompanyLookupCriteria(all),
              "DeletedFlag = 'N' AND CompanyId > 0 AND (CorporateFlag = 'Y' OR CustomerFlag = "
              "'Y' OR SupplierFlag = 'Y')  ORDER BY CompanyCode");

    CompanySearch typed;
    typed.code = "O'N";
    typed.name = "K_L 100%";
    typed.corporation = false;
    typed.supplier = false;
    // "K_L 100%" keeps its underscore and percent sign; only the quote in "O'N" is doubled.
    EXPECT_EQ(CompanyLookupCriteria(typed),
              "DeletedFlag = 'N' AND CompanyId > 0 AND CompanyCode LIKE 'O''N%' AND CompanyName "
              "LIKE 'K_L 100%%' AND (CustomerFlag = 'Y')  ORDER BY CompanyCode");

    CompanySearch none;
    none.corporation = none.customer = none.supplier = false;
    EXPECT_EQ(CompanyLookupCriteria(none),
              "DeletedFlag = 'N' AND CompanyId > 0 ORDER BY CompanyCode");
}

TEST(LocationLookupCriteria, ConditionsInTheirOrder) {
    LocationSearch search;
    search.code = "E'L";
    search.companyId = 4;
    search.companyOnly = true;
    search.locationTypeId = 1;
    search.city = "St.";
    search.provinceState = "ON";
    search.postalCode = "N5P";
    // Company, location type, city, province and postal code follow the code in that order, and
    // each text field matches from its start.
    EXPECT_EQ(LocationLookupCriteria(search),
              "DeletedFlag = 'N' AND LocationId > 0 AND LocationCode LIKE 'E''L%' AND "
              "CompanyId = 4 AND LocationTypeID = 1 AND City LIKE 'St.%' AND ProvinceState LIKE "
              "'ON%' AND PostalCodezip LIKE 'N5P%' ORDER BY LocationCode");

    LocationSearch companySwitchedOff;
    companySwitchedOff.companyId = 4;
    // A companyId alone adds nothing: the company condition appears only when companyOnly is set.
    EXPECT_EQ(LocationLookupCriteria(companySwitchedOff),
              "DeletedFlag = 'N' AND LocationId > 0 ORDER BY LocationCode");
}

}  // namespace
