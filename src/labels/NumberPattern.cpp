/*
 * Formats a finite double after a picture made of "0", "#", "," and ".". ParsePicture reads the
 * picture into digit minimums, a decimal maximum and a grouping flag. FormatNumberPattern then
 * takes the value's shortest decimal text and rounds those digits as a string, half to even, with
 * Increment carrying. It trims and pads the decimals and integer digits, groups with Grouped, and
 * adds a minus sign only to a non-zero result.
 */
#include "NumberPattern.h"

#include <QLocale>

#include <cmath>

namespace {

// Whether the digits hold anything but zeros (runs for every value printed, so no regular
// expression).
bool HasNonZeroDigit(QStringView digits) {
    for (const QChar c : digits) {
        if (c >= u'1' && c <= u'9')
            return true;
    }
    return false;
}

// minIntegerDigits counts each "0" before the point, and a "#" there counts for nothing.
// maxDecimals counts each "0" and "#" after the point, minDecimals only the zeros, which must come
// before any "#".
struct Picture {
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
};

// Example: "#,##0.00" gives minIntegerDigits 1, minDecimals and maxDecimals 2, grouping on. An
// empty pattern, a second point or a "," after the point gives nullopt.
std::optional<Picture> ParsePicture(const QString& pattern) {
    if (pattern.isEmpty()) {
        return std::nullopt;
    }
    Picture picture;
    bool afterPoint = false;
    for (QChar c : pattern) {
        if (c == u'.') {
            if (afterPoint) {
                return std::nullopt;
            }
            afterPoint = true;
        } else if (c == u'0') {
            if (afterPoint) {
                if (picture.maxDecimals != picture.minDecimals) {
                    return std::nullopt;  // "0" after "#" in the decimals
                }
                ++picture.minDecimals;
                ++picture.maxDecimals;
            } else {
                ++picture.minIntegerDigits;
            }
        } else if (c == u'#') {
            if (afterPoint) {
                ++picture.maxDecimals;
            }
        } else if (c == u',' && !afterPoint) {
            picture.grouping = true;
        } else {
            return std::nullopt;
        }
    }
    return picture;
}

// Adds one unit in the last place of a string of decimal digits; "99" becomes "100".
QString Increment(QString digits) {
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    // Reached only when every digit was 9; the result is one digit longer, which the caller's
    // integer part absorbs.
    return u'1' + digits;
}

QString Grouped(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before each digit whose count of digits from it to the end is a multiple of
        // three: "1234567" becomes "1,234,567".
        if (i > 0 && (n - i) % 3 == 0) {
            out += u',';
        }
        out += digits[i];
    }
    return out;
}

}  // namespace

bool IsNumberPattern(const QString& pattern) {
    return ParsePicture(pattern).has_value();
}

std::optional<QString> FormatNumberPattern(double value, const QString& pattern) {
    const std::optional<Picture> picture = ParsePicture(pattern);
    if (!picture || !std::isfinite(value)) {
        return std::nullopt;
    }
    const bool negative = std::signbit(value);
    // The shortest form that reads back as the same double, in plain decimal.
    const QString shortest = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = shortest.indexOf(u'.');
    QString integer = point < 0 ? shortest : shortest.left(point);
    QString fraction = point < 0 ? QString() : shortest.mid(point + 1);

    if (fraction.size() > picture->maxDecimals) {
        const QString dropped = fraction.mid(picture->maxDecimals);
        // Integer and kept decimals form one digit string so that a carry can run into the integer
        // part: 9.96 after "0.0" gives kept "99", dropped "6", then "100", and so "10.0".
        QString kept = integer + fraction.left(picture->maxDecimals);
        bool up = false;
        if (dropped[0] > u'5') {
            up = true;
        } else if (dropped[0] == u'5') {
            const bool moreThanHalf = HasNonZeroDigit(QStringView(dropped).mid(1));
            // An exact half goes to the even neighbour: 0.25 after "0.0" stays "0.2", while 0.15
            // (kept "01", odd) rises to "0.2".
            const bool lastOdd = (kept.back().unicode() - u'0') % 2 == 1;
            up = moreThanHalf || lastOdd;
        }
        if (up) {
            kept = Increment(kept);
        }
        const qsizetype integerLength = kept.size() - picture->maxDecimals;
        integer = kept.left(integerLength);
        fraction = kept.mid(integerLength);
    }
    // Optional decimals: trailing zeros beyond the minimum go.
    while (fraction.size() > picture->minDecimals && fraction.back() == u'0') {
        fraction.chop(1);
    }
    while (fraction.size() < picture->minDecimals) {
        fraction += u'0';
    }
    // Integer digits: no leading zeros of their own, then padded to the minimum.
    while (integer.size() > 1 && integer.front() == u'0') {
        integer.remove(0, 1);
    }
    // With no "0" before the point a zero integer part is left out, so 0.5 after "#.0" is ".5". If
    // the decimals are empty too, the text falls back to "0" below.
    if (integer == QStringLiteral("0") && picture->minIntegerDigits == 0) {
        integer.clear();
    }
    while (integer.size() < picture->minIntegerDigits) {
        integer.prepend(u'0');
    }
    if (picture->grouping) {
        integer = Grouped(integer);
    }
    QString text = fraction.isEmpty() ? integer : integer + u'.' + fraction;
    if (text.isEmpty()) {
        text = QStringLiteral("0");
    }
    // A negative zero, or a negative value that rounds to zero (-0.04 after "0.0" is "0.0"), shows
    // no minus.
    const bool isZero = !HasNonZeroDigit(text);
    if (negative && !isZero) {
        text.prepend(u'-');
    }
    return text;
}
