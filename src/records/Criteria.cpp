/*
 * Guards and adapts the criteria text that selects rows, and builds the quoted values and key
 * conditions that go into it. Check scans the text once, tracking whether it is inside a
 * single-quoted literal. Outside a literal it refuses separators, comments, characters other than
 * names, numbers, blanks and operators, and numbers not written in plain decimal. In KnownOnly
 * mode it also refuses calls of unlisted functions and the -> operator. CheckCriteria and
 * CheckQueryText differ only in that mode. AdaptCriteria, for PostgreSQL only, adds ESCAPE '' to
 * each LIKE with a literal pattern and copies literals untouched.
 */
#include "Criteria.h"

#include "RecordError.h"

#include <QStringList>

#include <algorithm>

// O'Brien becomes 'O''Brien', which Check reads as one closed literal.
QString SqlText(const QString& value) {
    QString quoted = value;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// ("GradeId", 12) gives GradeId = 12. A negative key gives GradeId = -12, whose minus Check
// accepts as an operator.
QString KeyCriteria(const QString& column, int key) {
    return column + QStringLiteral(" = ") + QString::number(key);
}

namespace {

// Shows at most the first 80 characters, marked with ... when cut, so a long text does not flood
// the message.
[[noreturn]] void Refuse(const QString& criteria, const QString& why) {
    QString shown = criteria.left(80);
    if (criteria.size() > 80) {
        shown += QStringLiteral("...");
    }
    throw RecordError(QStringLiteral("Criteria Refused: %1 (in \"%2\")").arg(why, shown));
}

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Characters that may stand outside a literal: names, numbers, blanks and the operators
// of a search condition. Everything else is refused rather than interpreted.
bool AllowedOutside(QChar c) {
    if (c.isLetterOrNumber() || c.isSpace()) {
        return true;
    }
    static const QString operators = QStringLiteral("_.,()=<>!+-*/%");
    return operators.contains(c);
}

}  // namespace

// Functions a criteria text may call: they only read, and they answer alike on both engines
// (upper and lower fold letters outside ASCII on SQLite too: RegisterSqliteFunctions).
bool IsKnownCriteriaFunction(const QString& name) {
    // Matched case-insensitively, so ABS passes as well. A qualified name passes only as
    // dbo.udfuserdefstring.
    static const QStringList known = {
        QStringLiteral("abs"),
        QStringLiteral("coalesce"),
        QStringLiteral("count"),
        QStringLiteral("length"),
        QStringLiteral("lower"),
        QStringLiteral("max"),
        QStringLiteral("min"),
        QStringLiteral("nullif"),
        QStringLiteral("substr"),
        QStringLiteral("upper"),
        QStringLiteral("udfuserdefstring"),
        QStringLiteral("dbo.udfuserdefstring"),
    };
    return known.contains(name, Qt::CaseInsensitive);
}

namespace {

// Words that may stand before an opening parenthesis without calling anything.
bool GroupingWord(const QString& word) {
    // Letting these precede an opening parenthesis keeps grouping and subqueries, such as AND (x
    // OR y) or IN (1, 2), from being read as calls.
    static const QStringList words = {
        QStringLiteral("and"),    QStringLiteral("or"),     QStringLiteral("not"),
        QStringLiteral("in"),     QStringLiteral("exists"), QStringLiteral("between"),
        QStringLiteral("like"),   QStringLiteral("select"), QStringLiteral("from"),
        QStringLiteral("where"),  QStringLiteral("on"),     QStringLiteral("by"),
        QStringLiteral("having"), QStringLiteral("when"),   QStringLiteral("then"),
        QStringLiteral("else"),   QStringLiteral("case"),   QStringLiteral("distinct"),
    };
    return words.contains(word, Qt::CaseInsensitive);
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

qsizetype SkipDigits(const QString& text, qsizetype at) {
    while (at < text.size() && IsDigit(text.at(at))) {
        ++at;
    }
    return at;
}

// The end of the number that starts at `start` when it is written in plain decimal
// (12, 1.5, .5, 5., 1e3, 1.5E-3); -1 when anything else is glued to it (0x1F, 1_000, 1e,
// 12abc, 1.2.3), which the two engines read differently or not at all.
qsizetype PlainNumberEnd(const QString& text, qsizetype start) {
    // For 1.5E-3 the scan runs through the digits, the dot, the digits after it, then the signed
    // exponent, and ends past the 3. An e with no digits after it is not consumed, so 1e stops on
    // the letter and is refused below.
    qsizetype i = SkipDigits(text, start);
    if (i < text.size() && text.at(i) == u'.') {
        i = SkipDigits(text, i + 1);
    }
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype exponent = i + 1;
        if (exponent < text.size() && (text.at(exponent) == u'+' || text.at(exponent) == u'-')) {
            ++exponent;
        }
        const qsizetype digitsEnd = SkipDigits(text, exponent);
        if (digitsEnd > exponent) {
            i = digitsEnd;
        }
    }
    // Anything word-like or a second dot glued to the end rejects the whole number: 0x1F stops
    // after the 0 at x, and 1.2.3 stops at the second dot.
    if (i < text.size() && (IsWordChar(text.at(i)) || text.at(i) == u'.')) {
        return -1;
    }
    return i;
}

bool StartsNumber(const QString& text, qsizetype at) {
    // In g2, and in the 5 of x.5, the digit continues a name, so the name scan handles it instead.
    if (at > 0 && (IsWordChar(text.at(at - 1)) || text.at(at - 1) == u'.')) {
        return false;  // a digit inside a name
    }
    const QChar c = text.at(at);
    return IsDigit(c) || (c == u'.' && at + 1 < text.size() && IsDigit(text.at(at + 1)));
}

// A name, with the dots of a qualified one (dbo.udfuserdefstring, g.GradeCode).
qsizetype NameEnd(const QString& text, qsizetype start) {
    // Dots are included so that a qualified call such as dbo.udfuserdefstring is checked as a
    // whole name.
    qsizetype i = start;
    while (i < text.size() && (IsWordChar(text.at(i)) || text.at(i) == u'.')) {
        ++i;
    }
    return i;
}

enum class Calls { KnownOnly, Any };

// A single pass. i jumps past each whole number and name, so each is judged once, from its first
// character.
void Check(const QString& criteria, Calls calls) {
    const qsizetype n = criteria.size();
    bool inLiteral = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = criteria.at(i);
        // Tested before the literal branch, so a NUL is refused even inside quotes.
        if (c.unicode() == 0) {
            Refuse(criteria, QStringLiteral("It Contains A NUL Character"));
        }
        // Inside a literal every character is accepted, and only a quote can end it. In 'it''s'
        // the doubled quote is stepped over as a pair.
        if (inLiteral) {
            if (c == u'\'') {
                if (i + 1 < n && criteria.at(i + 1) == u'\'') {
                    ++i;  // a doubled quote stays inside the literal
                } else {
                    inLiteral = false;
                }
            }
            continue;
        }
        if (c == u'\'') {
            // A quote directly after a letter, digit or underscore, as in E'..', is a prefixed
            // literal.
            if (i > 0 && IsWordChar(criteria.at(i - 1))) {
                Refuse(criteria, QStringLiteral("A Text Literal Must Not Carry A Prefix"));
            }
            inLiteral = true;
            continue;
        }
        if (c == u';') {
            Refuse(criteria, QStringLiteral("It Contains A Statement Separator"));
        }
        // Two adjacent minus signs are refused even in a - -1 form written as a--1, while a - -1
        // with a space passes.
        if (c == u'-' && i + 1 < n && criteria.at(i + 1) == u'-') {
            Refuse(criteria, QStringLiteral("It Contains A Comment"));
        }
        if (c == u'/' && i + 1 < n && criteria.at(i + 1) == u'*') {
            Refuse(criteria, QStringLiteral("It Contains A Comment"));
        }
        // "->" and "->>" call SQLite's JSON functions; PostgreSQL has no such operator on text.
        if (calls == Calls::KnownOnly && c == u'-' && i + 1 < n && criteria.at(i + 1) == u'>') {
            Refuse(criteria, QStringLiteral("The Operator \"->\" Is Not One A Criteria May Use"));
        }
        // Quotes and the pairs refused above get their own messages first. Characters such as a
        // double quote, [, $, ? or : stop here, which is what refuses quoted identifiers,
        // parameter markers and dollar quoting.
        if (!AllowedOutside(c)) {
            Refuse(criteria,
                   QStringLiteral("The Character \"%1\" Is Not Allowed Outside A Text").arg(c));
        }
        // In x > 1.5 the number is consumed whole and i lands on its last digit. 12abc is refused,
        // and the message shows at most 40 characters of it.
        if (StartsNumber(criteria, i)) {
            const qsizetype end = PlainNumberEnd(criteria, i);
            if (end < 0) {
                const qsizetype shownEnd = NameEnd(criteria, i);
                Refuse(criteria, QStringLiteral("The Number \"%1\" Is Not Written In Plain Decimal")
                                     .arg(criteria.mid(i, std::min<qsizetype>(shownEnd - i, 40))));
            }
            i = end - 1;
            continue;
        }
        // Only the first character of a name enters here. The name counts as a call when its next
        // non-blank character is an opening parenthesis, so foo (x) is caught like foo(x).
        if (IsWordChar(c) && (i == 0 || !IsWordChar(criteria.at(i - 1)))) {
            const qsizetype end = NameEnd(criteria, i);
            const QString name = criteria.mid(i, end - i);
            qsizetype next = end;
            while (next < n && criteria.at(next).isSpace()) {
                ++next;
            }
            const bool called = next < n && criteria.at(next) == u'(';
            // Grouping words before a parenthesis always pass. In Any mode no call is refused.
            if (called && calls == Calls::KnownOnly && !GroupingWord(name) &&
                !IsKnownCriteriaFunction(name)) {
                Refuse(criteria,
                       QStringLiteral("The Function \"%1\" Is Not One A Criteria May Call")
                           .arg(name.left(40)));
            }
            i = end - 1;
        }
    }
    // The text ended while still inside quotes.
    if (inLiteral) {
        Refuse(criteria, QStringLiteral("A Text Literal Is Not Closed"));
    }
}

}  // namespace

void CheckCriteria(const QString& criteria) {
    Check(criteria, Calls::KnownOnly);
}

void CheckQueryText(const QString& query) {
    Check(query, Calls::Any);
}

namespace {

// The end (one past the closing quote) of the literal that starts at start.
qsizetype LiteralEnd(const QString& text, qsizetype start) {
    // For 'a''b' starting at 0, the doubled quote is stepped over and 6 is returned. An unclosed
    // literal runs to text.size().
    qsizetype i = start + 1;
    while (i < text.size()) {
        if (text.at(i) == u'\'') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\'') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

// Matches only the whole word, ignoring letter case, so like inside unlike or likes does not
// count.
bool WordAt(const QString& text, qsizetype at, QLatin1StringView word) {
    const qsizetype end = at + word.size();
    return end <= text.size() &&
           text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
           (at == 0 || !IsWordChar(text.at(at - 1))) &&
           (end == text.size() || !IsWordChar(text.at(end)));
}

qsizetype SkipSpace(const QString& text, qsizetype at) {
    while (at < text.size() && text.at(at).isSpace()) {
        ++at;
    }
    return at;
}

}  // namespace

QString AdaptCriteria(const QString& criteria, SqlEngine engine) {
    // SQLite gets the text unchanged.
    if (engine != SqlEngine::Postgres) {
        return criteria;
    }
    QString adapted;
    adapted.reserve(criteria.size() + 16);
    qsizetype i = 0;
    while (i < criteria.size()) {
        // Copying literals whole means a like inside quoted text is never touched.
        if (criteria.at(i) == u'\'') {
            const qsizetype end = LiteralEnd(criteria, i);
            adapted += criteria.mid(i, end - i);
            i = end;
            continue;
        }
        if (!WordAt(criteria, i, QLatin1StringView("like"))) {
            adapted += criteria.at(i++);
            continue;
        }
        const qsizetype pattern = SkipSpace(criteria, i + 4);
        // A LIKE followed by anything but a literal, such as a column, is copied as is with no
        // ESCAPE added.
        if (pattern >= criteria.size() || criteria.at(pattern) != u'\'') {
            adapted += criteria.mid(i, 4);
            i += 4;
            continue;
        }
        const qsizetype end = LiteralEnd(criteria, pattern);
        adapted += criteria.mid(i, end - i);
        // An existing ESCAPE clause is kept. Otherwise name LIKE 'ab%' becomes name LIKE 'ab%'
        // ESCAPE ''.
        if (!WordAt(criteria, SkipSpace(criteria, end), QLatin1StringView("escape"))) {
            adapted += QStringLiteral(" ESCAPE ''");
        }
        i = end;
    }
    return adapted;
}
