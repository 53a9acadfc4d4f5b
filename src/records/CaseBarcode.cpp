/*
 * Reads and writes the case barcode in three layouts: two fixed-width ones cut into slices at
 * fixed places, and a "|"-separated one. Decode trims the scan, lets DecodeFormat pick the layout,
 * then DecodeFixed or DecodeDelimited fills a Fields and sets valid only when the length, the
 * characters and every required field check out. The single-field getters each run a whole Decode
 * again. The encoders test each field with FitsText and FitsNumbers before building the text and
 * return empty when anything does not fit, while UnprintableCodes puts into words why prized codes
 * could not read back unchanged.
 */
#include "CaseBarcode.h"

#include <QStringList>

#include <cmath>

namespace CaseBarcode {
namespace {

constexpr int Format1Length = 30;
constexpr int Format2Length = 43;
// A fixed-format text up to this long is read as format 1, a longer one as format 2.
constexpr int Format1LongestGuess = 36;

// Two-digit years are read as 2000 + yy, so "07" gives 2007; a four-digit year outside this window
// reads as 0, which AllRead treats as unread.
constexpr int YearWindowStart = 2000;
constexpr int YearWindowEnd = 2099;

// Positions (0-based start, width) of the fixed formats.
struct Slice {
    int start;
    int width;
};
// Company 0–12, grade 13–15, year 16–17, case 18–23 and net 24–29 fill the 30 characters of format
// 1; lot 30–39 and alternate grade 40–42 bring format 2 to 43.
constexpr Slice CompanySlice{0, CompanyCodeWidth};
constexpr Slice GradeSlice{13, GradeCodeWidth};
constexpr Slice YearSlice{16, 2};
constexpr Slice CaseSlice{18, 6};
constexpr Slice NetSlice{24, 6};
constexpr Slice LotSlice{30, LotPoWidth};
constexpr Slice AltGradeSlice{40, GradeCodeWidth};

constexpr QChar Separator = u'|';
// Format 3 writes the net weight in plain decimal: up to 999999.99.
constexpr int Format3NetWholeDigits = 6;
// Eight digits of hundredths, so 99999999 is 999999.99, where the fixed formats stop at
// MaxNetHundredths, 999999, which is 9999.99.
constexpr int Format3MaxNetHundredths = 99999999;
// Six fields, or seven when the alternate grade is written.
constexpr int Format3MinFields = 6;
constexpr int Format3MaxFields = 7;

// A barcode carries printable ASCII only; anything else (control characters, the
// replacement character of bad UTF-8, other scripts) makes a field unreadable.
bool IsBarcodeText(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

bool IsAsciiDigits(const QString& text) {
    // An empty text counts as no digits, so an empty field gives -1 from DigitsValue.
    if (text.isEmpty()) {
        return false;
    }
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// The digits as a number; -1 when the text is not 1..maxDigits ASCII digits.
int DigitsValue(const QString& text, int maxDigits) {
    // Leading zeros are allowed: "000123" gives 123. The digit limit keeps toInt far from
    // overflow.
    if (text.size() > maxDigits || !IsAsciiDigits(text)) {
        return -1;
    }
    return text.toInt();
}

// A text field: trimmed, empty when longer than its width or not barcode text.
QString TextField(const QString& raw, int width) {
    // A field of blanks only trims to empty, which AllRead treats as unread.
    const QString text = raw.trimmed();
    if (text.size() > width || !IsBarcodeText(text)) {
        return {};
    }
    return text;
}

int YearFromDigits(const QString& text) {
    // "07" gives 2007 and "2031" gives 2031, while "1999", three digits or any non-digit give 0.
    if (text.size() == 2) {
        const int yy = DigitsValue(text, 2);
        return yy < 0 ? 0 : YearWindowStart + yy;
    }
    if (text.size() == 4) {
        const int year = DigitsValue(text, 4);
        return (year >= YearWindowStart && year <= YearWindowEnd) ? year : 0;
    }
    return 0;
}

// Net weight in hundredths from "9041"-style fixed digits; -1 when unreadable.
int FixedNetHundredths(const QString& text) {
    // "009041" gives 9041 hundredths, which ReadNumbers turns into 90.41; a slice cut short by a
    // short scan gives -1.
    return text.size() == NetSlice.width ? DigitsValue(text, NetSlice.width) : -1;
}

// Net weight in hundredths from a decimal text "90.41", "90.4" or "90"; -1 when unreadable.
int DecimalNetHundredths(const QString& text) {
    // Trace "90.4": whole "90" is 90, fraction "4" becomes 40, result 9040. "90." and "90.415"
    // fail the fraction check, and ".5" fails because the whole part is empty.
    const qsizetype dot = text.indexOf(u'.');
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    const int wholeValue = DigitsValue(whole, Format3NetWholeDigits);
    if (wholeValue < 0 || (dot >= 0 && (fraction.isEmpty() || fraction.size() > 2))) {
        return -1;
    }
    int fractionValue = 0;
    if (!fraction.isEmpty()) {
        fractionValue = DigitsValue(fraction, 2);
        if (fractionValue < 0) {
            return -1;
        }
        if (fraction.size() == 1) {
            fractionValue *= 10;
        }
    }
    return wholeValue * 100 + fractionValue;
}

QString Cut(const QString& text, Slice slice) {
    // mid past the end gives a shorter or empty text, so a short scan yields short slices that the
    // readers reject instead of reading out of range.
    return text.mid(slice.start, slice.width);
}

// Zero and the -1 of an unreadable field both end as 0, so AllRead sees them as unread; a case
// number "000000" is therefore unread too.
void ReadNumbers(Fields& f, const QString& year, int caseNumber, int netHundredths) {
    f.growingYear = YearFromDigits(year);
    f.caseNumber = caseNumber > 0 ? caseNumber : 0;
    f.netWeight = netHundredths > 0 ? netHundredths / 100.0 : 0.0;
}

// The alternate grade is required, but formats 1 and 3 copy the grade into it when it is absent,
// so only format 2's own field can fail here.
bool AllRead(const Fields& f) {
    return !f.companyCode.isEmpty() && !f.gradeCode.isEmpty() && f.growingYear != 0 &&
           f.caseNumber != 0 && f.netWeight > 0.0 && !f.altGradeCode.isEmpty();
}

// Fields are read even when the length is wrong, so a caller can still show what was readable
// while valid stays false.
Fields DecodeFixed(const QString& text, int format) {
    Fields f;
    f.format = format;
    f.companyCode = TextField(Cut(text, CompanySlice), CompanySlice.width);
    f.gradeCode = TextField(Cut(text, GradeSlice), GradeSlice.width);
    const QString caseDigits = Cut(text, CaseSlice);
    ReadNumbers(
        f, Cut(text, YearSlice),
        caseDigits.size() == CaseSlice.width ? DigitsValue(caseDigits, CaseSlice.width) : -1,
        FixedNetHundredths(Cut(text, NetSlice)));
    // Format 1 carries no lot, and its alternate grade mirrors the grade.
    if (format == Format2) {
        f.lotPo = TextField(Cut(text, LotSlice), LotSlice.width);
        f.altGradeCode = TextField(Cut(text, AltGradeSlice), AltGradeSlice.width);
    } else {
        f.altGradeCode = f.gradeCode;
    }
    // Every character must be barcode text, not only those of the fields read: a lot
    // field may be blank, but never hold a control character.
    f.valid = text.size() == FormatLength(format) && IsBarcodeText(text) && AllRead(f);
    return f;
}

Fields DecodeDelimited(const QString& text) {
    Fields f;
    f.format = Format3;
    // split keeps empty parts, so "ACME||..." yields an empty grade that AllRead rejects; a part
    // index past the end reads as empty.
    const QStringList parts = text.split(Separator);
    const auto part = [&parts](int i) {
        return i < parts.size() ? parts.at(i).trimmed() : QString();
    };
    // The company code is held to 13 characters in format 3 as well, while the grade and alternate
    // grade may have up to 15.
    f.companyCode = TextField(part(0), CompanyCodeWidth);
    f.gradeCode = TextField(part(1), Format3GradeCodeMax);
    ReadNumbers(f, part(2), DigitsValue(part(3), 6), DecimalNetHundredths(part(4)));
    f.lotPo = TextField(part(5), Format3LotPoMax);
    f.altGradeCode = TextField(part(6), Format3GradeCodeMax);
    if (f.altGradeCode.isEmpty()) {
        f.altGradeCode = f.gradeCode;
    }
    // TextField turns an overlong or unprintable lot or alternate grade into empty, which would
    // pass as absent; these checks make such a field spoil valid instead.
    const bool lotReadable = part(5).size() <= Format3LotPoMax && IsBarcodeText(part(5));
    const bool altReadable = part(6).size() <= Format3GradeCodeMax && IsBarcodeText(part(6));
    f.valid = parts.size() >= Format3MinFields && parts.size() <= Format3MaxFields && lotReadable &&
              altReadable && AllRead(f);
    return f;
}

// The "|" check keeps an encoded field from adding fields to format 3, and keeps a fixed-format
// barcode from being read as format 3 by DecodeFormat.
bool FitsText(const QString& text, int width, bool required) {
    return text.size() <= width && (!required || !text.isEmpty()) && IsBarcodeText(text) &&
           !text.contains(Separator);
}

// The common checks of every encoder; netHundredths receives the rounded net weight.
bool FitsNumbers(int growingYear, int caseNumber, double netWeight, int maxNetHundredths,
                 int& netHundredths) {
    // Rounding to hundredths: 90.414 gives 9041, and 0.004 rounds to 0, which the lower bound
    // rejects.
    if (growingYear < YearWindowStart || growingYear > YearWindowEnd || caseNumber < 1 ||
        caseNumber > MaxCaseNumber || !std::isfinite(netWeight)) {
        return false;
    }
    const double hundredths = std::round(netWeight * 100.0);
    if (hundredths < 1.0 || hundredths > maxNetHundredths) {
        return false;
    }
    netHundredths = static_cast<int>(hundredths);
    return true;
}

// Zero-padded on the left: Digits(7, 2) gives "07". The callers' range checks keep the value
// within the width.
QString Digits(int value, int width) {
    return QString::number(value).rightJustified(width, u'0');
}

}  // namespace

Fields Decode(const QString& scanned) {
    const QString text = scanned.trimmed();
    const int format = DecodeFormat(text);
    return format == Format3 ? DecodeDelimited(text) : DecodeFixed(text, format);
}

int DecodeFormat(const QString& scanned) {
    const QString text = scanned.trimmed();
    // A "|" anywhere selects format 3, even in a text of a fixed format's length.
    if (text.contains(Separator)) {
        return Format3;
    }
    // 36 is nearer 30 (6 away) than 43 (7 away), so 36 characters read as format 1 and 37 as
    // format 2.
    return text.size() <= Format1LongestGuess ? Format1 : Format2;
}

int FormatLength(int format) {
    switch (format) {
        case Format1:
            return Format1Length;
        case Format2:
            return Format2Length;
        // DecodeFixed only ever gets format 1 or 2, so its length check never compares against
        // this 0.
        default:
            return 0;
    }
}

// Each getter decodes the whole text again; a caller wanting several fields saves work by calling
// Decode once.
bool DecodeValid(const QString& scanned) {
    return Decode(scanned).valid;
}
QString CompanyCode(const QString& scanned) {
    return Decode(scanned).companyCode;
}
QString GradeCode(const QString& scanned) {
    return Decode(scanned).gradeCode;
}
int GrowingYear(const QString& scanned) {
    return Decode(scanned).growingYear;
}
int CaseNumber(const QString& scanned) {
    return Decode(scanned).caseNumber;
}
double NetWeight(const QString& scanned) {
    return Decode(scanned).netWeight;
}
QString LotPo(const QString& scanned) {
    return Decode(scanned).lotPo;
}
QString AltGradeCode(const QString& scanned) {
    return Decode(scanned).altGradeCode;
}

namespace {

// An empty code is no problem. Otherwise the length is judged first, then each character until the
// first bad one, then blanks at the ends; the code is shown cut to 40 characters.
QString CodeProblem(const QString& caption, const QString& code, int longest) {
    if (code.isEmpty()) {
        return {};
    }
    const QString shown = code.left(40);
    if (code.size() > longest) {
        return QStringLiteral("The %1 \"%2\" Has %3 Characters; A Case Barcode Carries At Most %4")
            .arg(caption, shown)
            .arg(code.size())
            .arg(longest);
    }
    for (const QChar c : code) {
        if (c == Separator) {
            return QStringLiteral(
                       "The %1 \"%2\" Holds A \"|\", Which Separates The Fields Of A "
                       "Case Barcode")
                .arg(caption, shown);
        }
        // DEL (0x7F) counts as a control character along with everything below a blank, such as
        // TAB.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return QStringLiteral(
                       "The %1 \"%2\" Holds A Control Character (Such As A TAB), "
                       "Which A Case Barcode Cannot Carry")
                .arg(caption, shown);
        }
        // A lone surrogate half cannot be shown by itself, so "?" stands in the message.
        if (c.unicode() > 0x7E) {
            return QStringLiteral(
                       "The %1 \"%2\" Holds \"%3\"; A Case Barcode Carries Only "
                       "Printable ASCII Characters")
                .arg(caption, shown, QString(c.isSurrogate() ? QChar(u'?') : c));
        }
    }
    // Blanks pass the character loop as printable ASCII, but Decode trims the scanned text, so
    // they would not read back.
    if (code.front().isSpace() || code.back().isSpace()) {
        return QStringLiteral(
                   "The %1 \"%2\" Begins Or Ends With A Blank, Which A Scanned Case "
                   "Barcode Loses")
            .arg(caption, shown);
    }
    return {};
}

}  // namespace

QString UnprintableCodes(const QString& prizedCompanyCode, const QString& prizedGradeCode) {
    QStringList problems;
    // Both codes are judged; their messages are joined by newlines, and the result is empty when
    // both pass.
    for (const QString& problem :
         {CodeProblem(QStringLiteral("Prized Company Code"), prizedCompanyCode, CompanyCodeWidth),
          CodeProblem(QStringLiteral("Prized Grade Code"), prizedGradeCode, Format3GradeCodeMax)}) {
        if (!problem.isEmpty()) {
            problems << problem;
        }
    }
    return problems.join(QStringLiteral("\n"));
}

QString EncodeFormat1(const QString& companyCode, const QString& gradeCode, int growingYear,
                      int caseNumber, double netWeight) {
    // Codes are trimmed before they are fitted, so " ACME " encodes as "ACME".
    const QString company = companyCode.trimmed();
    const QString grade = gradeCode.trimmed();
    int net = 0;
    if (!FitsText(company, CompanyCodeWidth, true) || !FitsText(grade, GradeCodeWidth, true) ||
        !FitsNumbers(growingYear, caseNumber, netWeight, MaxNetHundredths, net)) {
        return {};
    }
    // Trace: "ACME" padded to 13, "A1" to "A1 ", 2024 to "24", case 42 to "000042", 90.41 to
    // "009041": 30 characters in all.
    return company.leftJustified(CompanyCodeWidth, u' ') +
           grade.leftJustified(GradeCodeWidth, u' ') +
           Digits(growingYear - YearWindowStart, YearSlice.width) +
           Digits(caseNumber, CaseSlice.width) + Digits(net, NetSlice.width);
}

QString EncodeFormat2(const QString& companyCode, const QString& gradeCode, int growingYear,
                      int caseNumber, double netWeight, const QString& lotPo,
                      const QString& altGradeCode) {
    // Format 2 reuses the format-1 head, so every format-1 check applies to it as well.
    const QString head = EncodeFormat1(companyCode, gradeCode, growingYear, caseNumber, netWeight);
    const QString lot = lotPo.trimmed();
    const QString alt = altGradeCode.trimmed();
    // The lot may be blank, but the alternate grade is required in format 2.
    if (head.isEmpty() || !FitsText(lot, LotPoWidth, false) ||
        !FitsText(alt, GradeCodeWidth, true)) {
        return {};
    }
    // The alternate grade is right-aligned: the barcode ends in a printed character, so
    // trimming the scanned text never shortens it.
    return head + lot.leftJustified(LotPoWidth, u' ') + alt.rightJustified(GradeCodeWidth, u' ');
}

QString EncodeFormat3(const QString& companyCode, const QString& gradeCode, int growingYear,
                      int caseNumber, double netWeight, const QString& lotPo,
                      const QString& altGradeCode) {
    const QString company = companyCode.trimmed();
    const QString grade = gradeCode.trimmed();
    const QString lot = lotPo.trimmed();
    const QString alt = altGradeCode.trimmed();
    int net = 0;
    if (!FitsText(company, CompanyCodeWidth, true) || !FitsText(grade, Format3GradeCodeMax, true) ||
        !FitsText(lot, Format3LotPoMax, false) || !FitsText(alt, Format3GradeCodeMax, false) ||
        !FitsNumbers(growingYear, caseNumber, netWeight, Format3MaxNetHundredths, net)) {
        return {};
    }
    // Net 9041 is written as "90" + "." + "41", and 500 as "5.00"; the year keeps all four digits
    // here.
    QStringList parts{company,
                      grade,
                      QString::number(growingYear),
                      QString::number(caseNumber),
                      QString::number(net / 100) + u'.' + Digits(net % 100, 2),
                      lot};
    // Without an alternate grade only six parts are written, and Decode then fills the alternate
    // grade from the grade.
    if (!alt.isEmpty()) {
        parts << alt;
    }
    return parts.join(Separator);
}

}  // namespace CaseBarcode
