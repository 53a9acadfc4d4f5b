#include "Criteria.h"

#include "RecordError.h"

QString SqlText(const QString& value) {
    QString quoted = value;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString KeyCriteria(const QString& column, int key) {
    return column + QStringLiteral(" = ") + QString::number(key);
}

namespace {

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

void CheckCriteria(const QString& criteria) {
    const qsizetype n = criteria.size();
    bool inLiteral = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = criteria.at(i);
        if (c.unicode() == 0) {
            Refuse(criteria, QStringLiteral("It Contains A NUL Character"));
        }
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
            if (i > 0 && IsWordChar(criteria.at(i - 1))) {
                Refuse(criteria, QStringLiteral("A Text Literal Must Not Carry A Prefix"));
            }
            inLiteral = true;
            continue;
        }
        if (c == u';') {
            Refuse(criteria, QStringLiteral("It Contains A Statement Separator"));
        }
        if (c == u'-' && i + 1 < n && criteria.at(i + 1) == u'-') {
            Refuse(criteria, QStringLiteral("It Contains A Comment"));
        }
        if (c == u'/' && i + 1 < n && criteria.at(i + 1) == u'*') {
            Refuse(criteria, QStringLiteral("It Contains A Comment"));
        }
        if (!AllowedOutside(c)) {
            Refuse(criteria,
                   QStringLiteral("The Character \"%1\" Is Not Allowed Outside A Text").arg(c));
        }
    }
    if (inLiteral) {
        Refuse(criteria, QStringLiteral("A Text Literal Is Not Closed"));
    }
}

namespace {

// The end (one past the closing quote) of the literal that starts at start.
qsizetype LiteralEnd(const QString& text, qsizetype start) {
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
    if (engine != SqlEngine::Postgres) {
        return criteria;
    }
    QString adapted;
    adapted.reserve(criteria.size() + 16);
    qsizetype i = 0;
    while (i < criteria.size()) {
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
        if (pattern >= criteria.size() || criteria.at(pattern) != u'\'') {
            adapted += criteria.mid(i, 4);
            i += 4;
            continue;
        }
        const qsizetype end = LiteralEnd(criteria, pattern);
        adapted += criteria.mid(i, end - i);
        if (!WordAt(criteria, SkipSpace(criteria, end), QLatin1StringView("escape"))) {
            adapted += QStringLiteral(" ESCAPE ''");
        }
        i = end;
    }
    return adapted;
}
