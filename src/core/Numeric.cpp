#include "Numeric.h"

#include "Text.h"

#include <limits>

namespace {

// A numeric text as sign, significant digits and a power of ten:
// value = (negative ? -1 : 1) * digits * 10^exponent. digits has no leading zeros and is
// empty for zero.
struct Decimal {
    bool negative = false;
    QString digits;
    long long exponent = 0;
};

// Exponents are clamped far outside anything that can be shown or stored, so that an
// absurd exponent neither overflows nor makes us build huge strings.
constexpr long long kExponentLimit = 1'000'000'000LL;

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

std::optional<Decimal> ParseDecimal(const QString& untrimmed) {
    const QString text = TrimBlanks(untrimmed);
    qsizetype i = 0;
    const qsizetype end = text.size();
    if (end == 0)
        return std::nullopt;

    Decimal d;
    if (text[i] == u'+' || text[i] == u'-') {
        d.negative = text[i] == u'-';
        ++i;
    }
    QString mantissa;
    long long fractionDigits = 0;
    bool seenPoint = false;
    int digitCount = 0;
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (IsDigit(c)) {
            ++digitCount;
            mantissa += c;
            if (seenPoint)
                ++fractionDigits;
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (digitCount == 0)
        return std::nullopt;

    long long exponent = 0;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        int exponentDigits = 0;
        for (; i < end && IsDigit(text[i]); ++i) {
            ++exponentDigits;
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        if (exponentDigits == 0)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != end)
        return std::nullopt;

    qsizetype firstNonZero = 0;
    while (firstNonZero < mantissa.size() && mantissa[firstNonZero] == u'0')
        ++firstNonZero;
    d.digits = mantissa.mid(firstNonZero);
    qsizetype lastNonZero = d.digits.size();
    long long trailingZeros = 0;
    while (lastNonZero > 0 && d.digits[lastNonZero - 1] == u'0') {
        --lastNonZero;
        ++trailingZeros;
    }
    d.digits.truncate(lastNonZero);
    d.exponent = exponent - fractionDigits + trailingZeros;
    if (d.digits.isEmpty())
        d.exponent = 0;
    return d;
}

enum class HalfRule { ToEven, AwayFromZero };

// The value shifted left by `places` decimal places and rounded to a whole number, as a
// digit string without leading zeros ("0" for zero). nullopt when it would have more than
// maxDigits digits.
std::optional<QString> RoundScaled(const Decimal& d, long long places, HalfRule rule,
                                   long long maxDigits) {
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    const long long exponent = d.exponent + places;
    const long long length = d.digits.size();
    const long long integerDigits = length + exponent;  // digits before the point
    if (integerDigits > maxDigits)
        return std::nullopt;

    QString whole;
    QString fraction;  // the digits after the point (leading zeros dropped when far out)
    if (exponent >= 0) {
        whole = d.digits + QString(exponent, u'0');
    } else if (integerDigits > 0) {
        whole = d.digits.left(integerDigits);
        fraction = d.digits.mid(integerDigits);
    } else {
        // 0.000ddd: the first fraction digit is a zero unless integerDigits == 0.
        fraction = (integerDigits == 0) ? d.digits : QStringLiteral("0");
    }
    if (whole.isEmpty())
        whole = QStringLiteral("0");

    bool roundUp = false;
    if (!fraction.isEmpty()) {
        const QChar first = fraction[0];
        const bool restNonZero = fraction.size() > 1;  // trailing zeros were stripped
        if (first > u'5' || (first == u'5' && restNonZero))
            roundUp = true;
        else if (first == u'5')
            roundUp = rule == HalfRule::AwayFromZero || (whole.back().unicode() - u'0') % 2 == 1;
    }
    if (roundUp) {
        qsizetype k = whole.size() - 1;
        while (k >= 0 && whole[k] == u'9') {
            whole[k] = u'0';
            --k;
        }
        if (k < 0)
            whole.prepend(u'1');
        else
            whole[k] = QChar(whole[k].unicode() + 1);
    }
    qsizetype lead = 0;
    while (lead < whole.size() - 1 && whole[lead] == u'0')
        ++lead;
    return whole.mid(lead);
}

}  // namespace

bool IsNumeric(const QString& text) {
    return ParseDecimal(text).has_value();
}

std::optional<std::int32_t> NumericToInt32(const QString& text) {
    const auto d = ParseDecimal(text);
    if (!d)
        return std::nullopt;
    const auto digits = RoundScaled(*d, 0, HalfRule::ToEven, 11);
    if (!digits)
        return std::nullopt;
    const long long magnitude = digits->toLongLong();
    const long long value = d->negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<QString> NumericToFixed(const QString& text, int decimals) {
    const auto d = ParseDecimal(text);
    if (!d || decimals < 0)
        return std::nullopt;
    // A double holds at most about 1.8e308: larger numbers are not shown.
    const auto digits = RoundScaled(*d, decimals, HalfRule::AwayFromZero, 309 + decimals);
    if (!digits)
        return std::nullopt;
    QString scaled = *digits;
    if (scaled.size() <= decimals)
        scaled.prepend(QString(decimals + 1 - scaled.size(), u'0'));
    QString result = scaled;
    if (decimals > 0)
        result.insert(scaled.size() - decimals, u'.');
    const bool isZero = *digits == QStringLiteral("0");
    if (d->negative && !isZero)
        result.prepend(u'-');
    return result;
}
