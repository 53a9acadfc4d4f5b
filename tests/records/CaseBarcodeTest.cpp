/*
 * Checks the static CaseBarcode decoders and encoders with table-driven cases. Each table row is
 * an Expected record that ExpectFields runs through every per-field decoder, so one row pins down
 * the format, the validity and all seven fields at once. The rows cover well-formed and broken
 * scans of the fixed-width formats 1 (30 characters) and 2 (43 characters) and of the
 * '|'-separated format 3. Further tests check arbitrary text that must still give bounded values,
 * the FormatLength check a scan screen applies, and the round trips and refusals of
 * EncodeFormat1/2/3. The tests share only the Sample constant and keep no state between them.
 */
#include "CaseBarcode.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Sample is a format 1 scan as the rows read it: a 13-character blank-padded company "RBH", grade
// "803", two-digit year "10" (2010), six-digit case "012150" (12150) and six-digit net "009041" in
// hundredths (90.41), so 13+3+2+6+6 gives the 30 characters FormatLength(1) expects.
const QString Sample = QStringLiteral("RBH          80310012150009041");

// One table row: name labels failures through SCOPED_TRACE and the other members are what each
// decoder must return for scanned; a field that does not parse is expected as 0 or an empty
// string.
struct Expected {
    const char* name;
    QString scanned;
    int format;
    bool valid;
    QString company;
    QString grade;
    int year;
    int caseNumber;
    double net;
    QString lot;
    // The rows show altGrade falling back to the grade for formats 1 and 3 when no buyer grade is
    // present, but not for format 2, where a blank buyer grade decodes to "".
    QString altGrade;
};

// Each per-field decoder is called on the raw text on its own rather than through Decode, so every
// one of them is checked separately; EXPECT rather than ASSERT lets a single row report every
// wrong field.
void ExpectFields(const Expected& e) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(CaseBarcode::DecodeFormat(e.scanned), e.format);
    EXPECT_EQ(CaseBarcode::DecodeValid(e.scanned), e.valid);
    EXPECT_EQ(CaseBarcode::CompanyCode(e.scanned), e.company);
    EXPECT_EQ(CaseBarcode::GradeCode(e.scanned), e.grade);
    EXPECT_EQ(CaseBarcode::GrowingYear(e.scanned), e.year);
    EXPECT_EQ(CaseBarcode::CaseNumber(e.scanned), e.caseNumber);
    // EXPECT_DOUBLE_EQ allows a few units of rounding, since 9041 hundredths computed at run time
    // need not equal the literal 90.41 bit for bit.
    EXPECT_DOUBLE_EQ(CaseBarcode::NetWeight(e.scanned), e.net);
    EXPECT_EQ(CaseBarcode::LotPo(e.scanned), e.lot);
    EXPECT_EQ(CaseBarcode::AltGradeCode(e.scanned), e.altGrade);
}

// The rows show that a trailing blank and a leading blank with CR still give a valid format 1, so
// the scan is trimmed first, and that quotes, % and _ pass through unchanged. Format 2 appends a
// 10-character blank-padded lot and a 3-character buyer grade to the 30 characters of format 1.
// Format 3 reads company, grade, year, case, net, lot and buyer grade between '|' separators, maps
// the two-digit year 10 to 2010, trims blanks and allows an empty trailing field. The longest row
// fixes the maxima: 13, 15, 20 and 15 characters, six-digit case, net 999999.99.
TEST(CaseBarcode, ReadsEveryFieldOfWellFormedBarcodes) {
    const std::vector<Expected> cases = {
        {"the sample", Sample, 1, true, "RBH", "803", 2010, 12150, 90.41, "", "803"},
        {"sample, trailing blank", Sample + " ", 1, true, "RBH", "803", 2010, 12150, 90.41, "",
         "803"},
        {"sample, leading blank and CR", " " + Sample + "\r", 1, true, "RBH", "803", 2010, 12150,
         90.41, "", "803"},
        {"13-character company, short grade", "ABCDEFGHIJKLMC2 99000001000001", 1, true,
         "ABCDEFGHIJKLM", "C2", 2099, 1, 0.01, "", "C2"},
        {"quote and wildcards in the codes", "O'N%_        8'_00999999999999", 1, true, "O'N%_",
         "8'_", 2000, 999999, 9999.99, "", "8'_"},
        {"format 2 with lot and buyer grade", Sample + "PO-4471   " + "X9Z", 2, true, "RBH", "803",
         2010, 12150, 90.41, "PO-4471", "X9Z"},
        {"format 2, blank lot, short buyer grade", Sample + "          " + " 7A", 2, true, "RBH",
         "803", 2010, 12150, 90.41, "", "7A"},
        {"format 3, two-digit year", "RBH|803|10|12150|90.41|", 3, true, "RBH", "803", 2010, 12150,
         90.41, "", "803"},
        {"format 3, four-digit year, lot, one decimal", "JTI|C2L|2011|7|12.5|LOT 88", 3, true,
         "JTI", "C2L", 2011, 7, 12.5, "LOT 88", "C2L"},
        {"format 3, whole net, buyer grade", "RBH|803|2010|12150|90|803|B3", 3, true, "RBH", "803",
         2010, 12150, 90.0, "803", "B3"},
        {"format 3, blanks around fields", " RBH | 803 |2010| 12150 |90.41| L1 ", 3, true, "RBH",
         "803", 2010, 12150, 90.41, "L1", "803"},
        {"format 3, longest fields",
         "ABCDEFGHIJKLM|CUTTERS-LIGHT-A|2010|999999|999999.99|LOT-0123456789-ABCDE|BUYER-GRADE-XYZ",
         3, true, "ABCDEFGHIJKLM", "CUTTERS-LIGHT-A", 2010, 999999, 999999.99,
         "LOT-0123456789-ABCDE", "BUYER-GRADE-XYZ"},
    };
    for (const Expected& e : cases) {
        ExpectFields(e);
    }
}

// Broken barcodes are still read as far as they go: the scan log records the company
// and grade of every scan, also of one that failed.
TEST(CaseBarcode, ReadsWhatItCanOfBrokenBarcodes) {
    // A format 2 scan whose 10-character lot holds a \x01 control character: the lot decodes to ""
    // while the buyer grade still reads "X9Z", so a bad field blanks only itself.
    QString controlInLot = Sample + "PO\x01" + "4471   X9Z";
    // Every row is invalid, yet the other fields still decode. Case 0 and net 0 decode as read but
    // make the barcode invalid. With one inner blank too many, every fixed position moves right by
    // one: grade " 80" trims to "80", year "31" gives 2031, case "001215" gives 1215, net "000904"
    // gives 9.04, and the length of 31 fails. Format 3 needs six or seven fields: with five it is
    // invalid, and with eight the first seven still read. A year outside 2000–2099, a seven-digit
    // case, three decimals, a negative net or an over-long text field each read as 0 or "" (an
    // over-long grade also empties altGrade).
    const std::vector<Expected> cases = {
        {"net not digits", "RBH          80310012150X09041", 1, false, "RBH", "803", 2010, 12150, 0,
         "", "803"},
        {"case number zero", "RBH          80310000000009041", 1, false, "RBH", "803", 2010, 0,
         90.41, "", "803"},
        {"net zero", "RBH          80310012150000000", 1, false, "RBH", "803", 2010, 12150, 0, "",
         "803"},
        {"one character short", "RBH          8031001215000904", 1, false, "RBH", "803", 2010,
         12150, 0, "", "803"},
        {"one inner character too many", "RBH           80310012150009041", 1, false, "RBH", "80",
         2031, 1215, 9.04, "", "80"},
        {"blank grade", "RBH             10012150009041", 1, false, "RBH", "", 2010, 12150, 90.41,
         "", ""},
        {"format 2 without buyer grade", Sample + "PO-4471      ", 2, false, "RBH", "803", 2010,
         12150, 90.41, "PO-4471", ""},
        {"control character in the lot", controlInLot, 2, false, "RBH", "803", 2010, 12150, 90.41,
         "", "X9Z"},
        {"format 3, five fields", "RBH|803|2010|12150|90.41", 3, false, "RBH", "803", 2010, 12150,
         90.41, "", "803"},
        {"format 3, eight fields", "RBH|803|2010|12150|90.41|L|B|C", 3, false, "RBH", "803", 2010,
         12150, 90.41, "L", "B"},
        {"format 3, three decimals", "RBH|803|2010|12150|90.413|", 3, false, "RBH", "803", 2010,
         12150, 0, "", "803"},
        {"format 3, seven-digit case", "RBH|803|2010|1234567|90|", 3, false, "RBH", "803", 2010, 0,
         90, "", "803"},
        {"format 3, year outside the window", "RBH|803|1999|12|90|", 3, false, "RBH", "803", 0, 12,
         90, "", "803"},
        {"format 3, lot too long", "RBH|803|2010|12|90|LOT-0123456789-ABCDEF", 3, false, "RBH",
         "803", 2010, 12, 90, "", "803"},
        {"format 3, grade too long", "RBH|CUTTERS-LIGHT-AB|2010|12|90|", 3, false, "RBH", "", 2010,
         12, 90, "", ""},
        {"format 3, company too long", "ABCDEFGHIJKLMN|803|2010|12|90|", 3, false, "", "803", 2010,
         12, 90, "", "803"},
        {"format 3, negative net", "RBH|803|2010|12|-90|", 3, false, "RBH", "803", 2010, 12, 0, "",
         "803"},
    };
    // Runs every broken row through the same checks as the well-formed ones, so a decoder that
    // gave up on the whole scan at its first bad field would fail here.
    for (const Expected& e : cases) {
        ExpectFields(e);
    }
}

// Each text in the table must be invalid, yet every decoder still returns a format from 1 to 3,
// text fields no longer than their widths and numbers of 0 or more; the inputs include empty and
// blank text, separators only, 10,000 characters, invalid UTF-8, NUL characters, a Cyrillic
// company and an SQL fragment cut to 29 characters.
TEST(CaseBarcode, AnyTextGivesAValueAndNeverAValidBarcode) {
    // A format 1 layout whose company field holds invalid UTF-8 bytes; the two checks after the
    // loop show the company then decodes to empty while the grade at its fixed position still
    // reads "803".
    const QString replacement =
        QString::fromUtf8(QByteArray("RBH\xff\xfe        80310012150009041"));
    const std::vector<std::pair<const char*, QString>> hostile = {
        {"empty", QString()},
        {"blanks only", QString(40, u' ')},
        {"separator only", QStringLiteral("|")},
        {"separators only", QStringLiteral("||||||")},
        {"10,000 letters", QString(10000, u'A')},
        {"10,000 separators", QString(10000, u'|')},
        {"10,000 digits", QString(10000, u'9')},
        {"bad UTF-8 in the company", replacement},
        {"bad UTF-8 only", QString::fromUtf8(QByteArray("\xc3\x28\xa0\xa1\xf0\x28\x8c\xbc"))},
        {"SQL in the company", QStringLiteral("R';DROP--     80310012150009041").left(29)},
        {"NUL characters", QString(30, QChar(0))},
        {"other script", QStringLiteral("ЯБХ          80310012150009041")},
    };
    for (const auto& [name, text] : hostile) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CaseBarcode::DecodeValid(text));
        const int format = CaseBarcode::DecodeFormat(text);
        // DecodeFormat never answers 0 or an out-of-range value, even for empty text, so a
        // caller's switch on the format always lands on 1, 2 or 3.
        EXPECT_TRUE(format >= 1 && format <= 3);
        // The text fields are bounded by the widest widths any format allows: the company by
        // CompanyCodeWidth, both grades by Format3GradeCodeMax and the lot by Format3LotPoMax.
        EXPECT_LE(CaseBarcode::CompanyCode(text).size(), CaseBarcode::CompanyCodeWidth);
        EXPECT_LE(CaseBarcode::GradeCode(text).size(), CaseBarcode::Format3GradeCodeMax);
        EXPECT_LE(CaseBarcode::LotPo(text).size(), CaseBarcode::Format3LotPoMax);
        EXPECT_LE(CaseBarcode::AltGradeCode(text).size(), CaseBarcode::Format3GradeCodeMax);
        EXPECT_GE(CaseBarcode::GrowingYear(text), 0);
        EXPECT_GE(CaseBarcode::CaseNumber(text), 0);
        EXPECT_GE(CaseBarcode::NetWeight(text), 0.0);
    }
    // Bad bytes never reach a decoded text field.
    EXPECT_EQ(CaseBarcode::CompanyCode(replacement), QString());
    EXPECT_EQ(CaseBarcode::GradeCode(replacement), "803");
}

// The scan screen compares the trimmed length with FormatLength (except for format 3).
TEST(CaseBarcode, FormatChoiceDrivesTheLengthCheck) {
    struct Case {
        const char* name;
        QString scanned;
        int format;
        bool lengthMatches;
    };
    // The rows show the choice of format: a '|' anywhere gives format 3; otherwise 36 characters
    // still give format 1 and 37 give format 2, and only an exact 30 or 43 passes the length
    // check.
    const std::vector<Case> cases = {
        {"sample", Sample, 1, true},
        {"one extra trailing blank", Sample + " ", 1, true},
        {"one extra inner character", "RBH           80310012150009041", 1, false},
        {"empty", "", 1, false},
        {"36 characters", QString(36, u'A'), 1, false},
        {"37 characters", QString(37, u'A'), 2, false},
        {"43 characters", QString(43, u'A'), 2, true},
        {"200 characters", QString(200, u'A'), 2, false},
        {"a separator anywhere", Sample + "|", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int format = CaseBarcode::DecodeFormat(c.scanned);
        EXPECT_EQ(format, c.format);
        // FormatLength(3) is 0, so format 3 is excluded instead of always failing the comparison;
        // trimming lets the sample with a trailing blank (31 characters) match 30.
        const bool lengthMatches =
            format == 3 || c.scanned.trimmed().size() == CaseBarcode::FormatLength(format);
        EXPECT_EQ(lengthMatches, c.lengthMatches);
    }
    // FormatLength answers 0 for format 3 and for any number that is not a format, including 0 and
    // negatives.
    EXPECT_EQ(CaseBarcode::FormatLength(1), 30);
    EXPECT_EQ(CaseBarcode::FormatLength(2), 43);
    EXPECT_EQ(CaseBarcode::FormatLength(3), 0);
    EXPECT_EQ(CaseBarcode::FormatLength(0), 0);
    EXPECT_EQ(CaseBarcode::FormatLength(-7), 0);
}

// EncodeFormat1 pads to the exact Sample layout, and EncodeFormat3 writes the net with two
// decimals and an empty lot as an empty field after the last '|', with no buyer grade field at
// all.
TEST(CaseBarcode, EncodersProduceTheSampleAndReadBack) {
    EXPECT_EQ(CaseBarcode::EncodeFormat1("RBH", "803", 2010, 12150, 90.41), Sample);
    EXPECT_EQ(CaseBarcode::EncodeFormat3("RBH", "803", 2010, 12150, 90.41, ""),
              "RBH|803|2010|12150|90.41|");

    struct Case {
        QString company, grade;
        int year, caseNumber;
        double net;
        QString lot, alt;
    };
    // The rows take in quotes, & and wildcards, the fixed-width maxima (13-character company, year
    // 2099, case 999999, net 9999.99), and blank-padded values with a three-decimal net.
    const std::vector<Case> cases = {
        {"RBH", "803", 2010, 12150, 90.41, "PO-1", "B3"},
        {"O'NEIL & SON", "8_%", 2000, 1, 0.01, "", "Z"},
        {"ABCDEFGHIJKLM", "A", 2099, 999999, 9999.99, "0123456789", "XYZ"},
        {" JTI ", " C2 ", 2011, 250, 40.005, " LOT 7 ", " 7 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.company.toStdString());
        // Every format carries the net in hundredths, so the decoded value is compared with the
        // input rounded to cents: 90.41 stays 90.41.
        const double net = std::round(c.net * 100.0) / 100.0;
        for (const QString& text :
             {CaseBarcode::EncodeFormat1(c.company, c.grade, c.year, c.caseNumber, c.net),
              CaseBarcode::EncodeFormat2(c.company, c.grade, c.year, c.caseNumber, c.net, c.lot,
                                         c.alt),
              CaseBarcode::EncodeFormat3(c.company, c.grade, c.year, c.caseNumber, c.net, c.lot,
                                         c.alt)}) {
            SCOPED_TRACE(text.toStdString());
            const CaseBarcode::Fields f = CaseBarcode::Decode(text);
            EXPECT_TRUE(f.valid);
            // Fixed-width outputs must have exactly their format's length, so the encoders pad
            // each field to full width instead of trimming the text.
            EXPECT_TRUE(f.format == 3 || text.size() == CaseBarcode::FormatLength(f.format));
            // Blanks around the inputs are dropped by the encoders, so " JTI " reads back as
            // "JTI".
            EXPECT_EQ(f.companyCode, c.company.trimmed());
            EXPECT_EQ(f.gradeCode, c.grade.trimmed());
            EXPECT_EQ(f.growingYear, c.year);
            EXPECT_EQ(f.caseNumber, c.caseNumber);
            EXPECT_DOUBLE_EQ(f.netWeight, net);
            // Format 1 has no lot or buyer grade, so those two fields are compared only for
            // formats 2 and 3.
            if (f.format != 1) {
                EXPECT_EQ(f.lotPo, c.lot.trimmed());
                EXPECT_EQ(f.altGradeCode, c.alt.trimmed());
            }
        }
    }
}

// The encoders refuse by returning an empty string, not by throwing. Every row is out of range for
// all three formats: a blank or 14-character company, a separator, non-ASCII or control
// characters, an empty or 16-character grade, a year outside 2000–2099, case 0 or 1000000, a net
// that rounds to 0.00 (0.004), a negative or 1000000.00 net, or NaN.
TEST(CaseBarcode, EncodersRefuseWhatABarcodeCannotCarry) {
    struct Case {
        const char* name;
        QString company, grade;
        int year, caseNumber;
        double net;
        QString lot, alt;
    };
    // A quiet NaN as the net must be refused like any other net that is out of range.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"empty company", "  ", "803", 2010, 1, 1, "", "B"},
        {"company too long", "ABCDEFGHIJKLMN", "803", 2010, 1, 1, "", "B"},
        {"separator in company", "R|B", "803", 2010, 1, 1, "", "B"},
        {"non-ASCII company", "RBHÉ", "803", 2010, 1, 1, "", "B"},
        {"control character", "R\nB", "803", 2010, 1, 1, "", "B"},
        {"empty grade", "RBH", "", 2010, 1, 1, "", "B"},
        {"grade too long", "RBH", "CUTTERS-LIGHT-AB", 2010, 1, 1, "", "B"},
        {"year before window", "RBH", "803", 1999, 1, 1, "", "B"},
        {"year after window", "RBH", "803", 2100, 1, 1, "", "B"},
        {"case zero", "RBH", "803", 2010, 0, 1, "", "B"},
        {"case past six digits", "RBH", "803", 2010, 1000000, 1, "", "B"},
        {"net zero", "RBH", "803", 2010, 1, 0.004, "", "B"},
        {"net negative", "RBH", "803", 2010, 1, -5, "", "B"},
        {"net too heavy", "RBH", "803", 2010, 1, 1000000.0, "", "B"},
        {"net not a number", "RBH", "803", 2010, 1, nan, "", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaseBarcode::EncodeFormat1(c.company, c.grade, c.year, c.caseNumber, c.net), "");
        EXPECT_EQ(CaseBarcode::EncodeFormat2(c.company, c.grade, c.year, c.caseNumber, c.net, c.lot,
                                             c.alt),
                  "");
        EXPECT_EQ(CaseBarcode::EncodeFormat3(c.company, c.grade, c.year, c.caseNumber, c.net, c.lot,
                                             c.alt),
                  "");
    }
    // The lot and buyer grade only exist in formats 2 and 3.
    EXPECT_EQ(CaseBarcode::EncodeFormat2("RBH", "803", 2010, 1, 1, "01234567890", "B"), "");
    // Format 2 needs a buyer grade: an empty one is refused, just as the decoder marks a format 2
    // scan without one invalid.
    EXPECT_EQ(CaseBarcode::EncodeFormat2("RBH", "803", 2010, 1, 1, "L", ""), "");
    // A '|' inside the lot would split the format 3 field, so the lot is refused.
    EXPECT_EQ(CaseBarcode::EncodeFormat3("RBH", "803", 2010, 1, 1, "L|2", ""), "");
    // A 16-character buyer grade is one past the 15 format 3 allows.
    EXPECT_EQ(CaseBarcode::EncodeFormat3("RBH", "803", 2010, 1, 1, "L", "BUYER-GRADE-XYZW"), "");
    // A 21-character lot is one past the 20 format 3 allows.
    EXPECT_EQ(CaseBarcode::EncodeFormat3("RBH", "803", 2010, 1, 1, "LOT-0123456789-ABCDEF", ""),
              "");
    // What only the variable format can carry: long codes and lots, heavy cases.
    EXPECT_EQ(CaseBarcode::EncodeFormat1("RBH", "C2LX", 2010, 1, 1), "");
    // A 4-character grade does not fit format 1's 3-character field, but format 3 writes it.
    EXPECT_EQ(CaseBarcode::EncodeFormat3("RBH", "C2LX", 2010, 1, 1, ""), "RBH|C2LX|2010|1|1.00|");
    // 10000.00 in hundredths is 1000000, seven digits, too many for the six-digit net of format 1;
    // format 3 writes it as "10000.00".
    EXPECT_EQ(CaseBarcode::EncodeFormat1("RBH", "803", 2010, 1, 10000), "");
    EXPECT_EQ(CaseBarcode::EncodeFormat3("RBH", "803", 2010, 1, 10000, ""),
              "RBH|803|2010|1|10000.00|");
}

}  // namespace
