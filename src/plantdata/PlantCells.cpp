/*
 * Checks and canonicalizes the fields of the plant's files. Each reader returns the canonical text
 * or throws Refused with the rule broken. Length and control-character checks are shared through
 * CheckText. Weights travel as texts with exactly two decimals, and Hundredths and WeightText
 * convert them to and from whole hundredths. Code lists are split on blanks and rebuilt sorted and
 * deduplicated by Folded, the letter-case-ignoring comparison that keys use.
 */
#include "PlantCells.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace PlantCells {
namespace {

// Unicode line and paragraph separators count as controls as well, so no kind of line break gets
// into a field.
bool IsControl(QChar c) {
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
}

void CheckText(const QString& text, int maxChars) {
    // QString::size counts UTF-16 units, so a character outside the Basic Multilingual Plane uses
    // two of maxChars.
    if (text.size() > maxChars) {
        throw Refused(QStringLiteral("is longer than %1 characters").arg(maxChars));
    }
    if (std::any_of(text.cbegin(), text.cend(), IsControl)) {
        throw Refused(QStringLiteral("holds a control character (such as a TAB or a line break)"));
    }
}

}  // namespace

QString Code(const QString& text, int maxChars) {
    if (text.isEmpty()) {
        throw Refused(QStringLiteral("must not be empty"));
    }
    return OptionalCode(text, maxChars);
}

QString OptionalCode(const QString& text, int maxChars) {
    CheckText(text, maxChars);
    // Only the first and last characters are checked, so inner blanks such as "A B" pass here.
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace())) {
        throw Refused(QStringLiteral("must not begin or end with a blank"));
    }
    return text;
}

QString ProfileCode(const QString& text) {
    // The pattern admits no blank, so a profile code cannot split into two when Codes breaks a
    // list on blanks. Its "*" admits empty, but Code has already refused an empty text.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_./#-]*$"));
    const QString code = Code(text, 20);
    if (!allowed.match(code).hasMatch()) {
        throw Refused(QStringLiteral(
            "may hold only letters A-Z, digits and - _ . / # (a grade's list of profiles "
            "separates codes by blanks)"));
    }
    return code;
}

QString Text(const QString& text, int maxChars) {
    CheckText(text, maxChars);
    return text;
}

QString Flag(const QString& text, const QString& empty) {
    if (text.isEmpty()) {
        return empty;
    }
    const QString upper = text.toUpper();
    // Any other text, such as "yes" or "1", is refused.
    if (upper != u"Y" && upper != u"N") {
        throw Refused(QStringLiteral("must be Y or N"));
    }
    return upper;
}

QString Whole(const QString& text, int min, int max, const QString& empty) {
    // An empty text with an empty default falls through to the digit test, which fails, so the
    // number is required.
    if (text.isEmpty() && !empty.isEmpty()) {
        return empty;
    }
    // At most nine digits always fits in an int. QString::number drops leading zeros, so "007"
    // reads as "7".
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString range = QStringLiteral("must be a whole number from %1 to %2").arg(min).arg(max);
    if (!digits.match(text).hasMatch()) {
        throw Refused(range);
    }
    const int value = text.toInt();
    if (value < min || value > max) {
        throw Refused(range);
    }
    return QString::number(value);
}

QString Weight(const QString& text, bool decimalComma) {
    // The whole part has 1 to 9 digits. The separator may be followed by no digits, so "92." reads
    // as "92.00".
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,9})(?:[.,]([0-9]*))?$"));
    if (text.startsWith(u'-')) {
        throw Refused(QStringLiteral("must not be negative"));
    }
    const QRegularExpressionMatch match = form.match(text);
    const bool commaUsed = text.contains(u',');
    // A comma passes the pattern but is refused unless decimalComma is set.
    if (!match.hasMatch() || (commaUsed && !decimalComma)) {
        throw Refused(decimalComma
                          ? QStringLiteral("must be a weight such as 92.41 or 92,41")
                          : QStringLiteral("must be a weight such as 92.41 (a point before the "
                                           "decimals; a decimal comma only in a file whose "
                                           "fields are separated by semicolons)"));
    }
    QString decimals = match.captured(2);
    // Zeros past the second decimal are dropped before the count check. "92.4100" passes as 41
    // hundredths, while "92.415" keeps three decimals and is refused.
    while (decimals.size() > 2 && decimals.endsWith(u'0')) {
        decimals.chop(1);
    }
    if (decimals.size() > 2) {
        throw Refused(QStringLiteral("has more than two decimals (weights are hundredths)"));
    }
    // "92,4" gives decimals "4", padded to "40", so 9240 hundredths, written as "92.40".
    decimals = decimals.leftJustified(2, u'0');
    return WeightText(match.captured(1).toLongLong() * 100 + decimals.toInt());
}

QString Date(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // The pattern enforces the exact YYYY-MM-DD form, and isValid refuses days that do not exist,
    // such as 2026-02-30.
    if (!form.match(text).hasMatch() || !date.isValid()) {
        throw Refused(QStringLiteral("must be a date written YYYY-MM-DD, such as 2026-09-01"));
    }
    return date.toString(Qt::ISODate);
}

QString OneOf(const QString& text, const QStringList& words, const QString& empty) {
    if (text.isEmpty()) {
        return empty;
    }
    for (const QString& word : words) {
        if (word.compare(text, Qt::CaseInsensitive) == 0) {
            // The list's spelling is returned, not the file's.
            return word;
        }
    }
    throw Refused(QStringLiteral("must be one of %1").arg(words.join(QStringLiteral(", "))));
}

qint64 Hundredths(const QString& weight) {
    const qsizetype point = weight.indexOf(u'.');
    // This expects a canonical weight with a point and two decimals. "92.05" gives 92*100 + 5 =
    // 9205.
    return weight.left(point).toLongLong() * 100 + weight.mid(point + 1).toLongLong();
}

QString WeightText(qint64 hundredths) {
    // The remainder is padded to two digits, so 9205 gives "92.05".
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QChar(u'0'));
}

QStringList Codes(const QString& list) {
    // Runs of blanks separate only once, because empty parts are skipped.
    return list.split(u' ', Qt::SkipEmptyParts);
}

QString CodeList(QStringList codes) {
    // Ties in the folded text are broken by the exact text, so equal inputs always give the same
    // order.
    std::sort(codes.begin(), codes.end(), [](const QString& a, const QString& b) {
        const int folded = Folded(a).compare(Folded(b));
        return folded != 0 ? folded < 0 : a < b;
    });
    QStringList once;
    QSet<QString> seen;
    // Only the first spelling of each folded code is kept. Example: "b a A" sorts to "A a b" and
    // becomes "A b".
    for (const QString& code : codes) {
        if (!seen.contains(Folded(code))) {
            seen.insert(Folded(code));
            once << code;
        }
    }
    return once.join(u' ');
}

QString Folded(const QString& text) {
    return text.toLower();
}

}  // namespace PlantCells
