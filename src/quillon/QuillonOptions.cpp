#include "QuillonOptions.h"

#include "LabelCopies.h"
#include "QuillonError.h"
#include "ShownText.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QStringList& KnownNames() {
    static const QStringList names{
        QStringLiteral("X"),           QStringLiteral("F"),          QStringLiteral("C"),
        QStringLiteral("D"),           QStringLiteral("P"),          QStringLiteral("S"),
        QStringLiteral("GROSSWEIGHT"), QStringLiteral("TAREWEIGHT"), QStringLiteral("NETWEIGHT")};
    return names;
}

// The longest known name ("GROSSWEIGHT"): no name is looked for further than this past "-".
constexpr qsizetype kLongestName = 11;

bool IsWeightName(const QString& name) {
    return name.endsWith(QStringLiteral("WEIGHT"));
}

QuillonError Bad(const QString& message) {
    return QuillonError(QuillonExit::BadOptions, message);
}

// A short, printable excerpt of the text for a message.
QString Excerpt(const QString& text, qsizetype from) {
    return ShownText(text.mid(from, 30), 30);
}

// Reads the option text in one pass: every character is looked at a bounded number of
// times, so the time grows with the length of the text and no faster.
class OptionReader {
public:
    explicit OptionReader(const QString& text) : m_text(text) {}

    // The upper-case name between the "-" at `at` and the "[" after it, when that "[" comes
    // within the longest known name; empty otherwise. `bracket` gets the "["'s place.
    QString NameAt(qsizetype at, qsizetype& bracket) const {
        bracket = -1;
        if (at >= m_text.size() || m_text[at] != u'-') {
            return {};
        }
        const qsizetype end = std::min(m_text.size(), at + 2 + kLongestName);
        for (qsizetype i = at + 1; i < end; ++i) {
            if (m_text[i] == u'[') {
                bracket = i;
                return m_text.mid(at + 1, i - at - 1).toUpper();
            }
        }
        return {};
    }

    bool KnownOptionAt(qsizetype at) const {
        qsizetype bracket = -1;
        const QString name = NameAt(at, bracket);
        return bracket > 0 && KnownNames().contains(name);
    }

    qsizetype SkipBlanks(qsizetype at) const {
        while (at < m_text.size() && m_text[at].isSpace()) {
            ++at;
        }
        return at;
    }

    // True when a value may end with the "]" just before `after`. The blanks skipped here
    // follow that "]" directly, so each blank of the text is skipped at most once.
    bool IsBoundary(qsizetype after) const {
        const qsizetype next = SkipBlanks(after);
        if (next == m_text.size()) {
            return true;
        }
        return next > after && KnownOptionAt(next);
    }

    // Reads every option into name -> value; a repeated option is an error.
    QMap<QString, QString> ReadAll() const {
        QMap<QString, QString> values;
        qsizetype at = SkipBlanks(0);
        while (at < m_text.size()) {
            if (m_text[at] != u'-') {
                throw Bad(QStringLiteral("Expected an option at \"%1\".").arg(Excerpt(m_text, at)));
            }
            qsizetype bracket = -1;
            const QString name = NameAt(at, bracket);
            if (bracket < 0 || !KnownNames().contains(name)) {
                throw Bad(QStringLiteral("Unknown option at \"%1\".").arg(Excerpt(m_text, at)));
            }
            qsizetype close = bracket + 1;
            while (close < m_text.size() && !(m_text[close] == u']' && IsBoundary(close + 1))) {
                ++close;
            }
            if (close >= m_text.size()) {
                throw Bad(QStringLiteral("Option -%1 has no closing \"]\".").arg(name));
            }
            if (values.contains(name)) {
                throw Bad(QStringLiteral("Option -%1 is given twice.").arg(name));
            }
            values.insert(name, m_text.mid(bracket + 1, close - bracket - 1));
            at = SkipBlanks(close + 1);
        }
        return values;
    }

private:
    const QString& m_text;
};

QString Required(const QMap<QString, QString>& values, const QString& name, bool mayBeEmpty) {
    if (!values.contains(name)) {
        throw Bad(QStringLiteral("Option -%1[...] is missing.").arg(name.toLower()));
    }
    const QString value = values.value(name);
    if (!mayBeEmpty && value.trimmed().isEmpty()) {
        throw Bad(QStringLiteral("Option -%1[...] is empty.").arg(name.toLower()));
    }
    return value;
}

int CopiesOf(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString trimmed = text.trimmed();
    const long long copies = digits.match(trimmed).hasMatch() ? trimmed.toLongLong() : 0;
    if (!LabelCopiesAllowed(copies)) {
        throw Bad(QStringLiteral("Copies \"%1\" is not a whole number %2.")
                      .arg(Excerpt(text, 0), LabelCopiesRange()));
    }
    return static_cast<int>(copies);
}

}  // namespace

QuillonOptions ParseQuillonOptions(const QString& text) {
    const QMap<QString, QString> values = OptionReader(text).ReadAll();
    QuillonOptions options;
    options.formatFile = Required(values, QStringLiteral("F"), false);
    options.dataSource = Required(values, QStringLiteral("D"), false);
    options.printer = Required(values, QStringLiteral("P"), true);
    options.query = Required(values, QStringLiteral("S"), false);
    if (values.contains(QStringLiteral("C"))) {
        options.copies = CopiesOf(values.value(QStringLiteral("C")));
    }
    if (values.contains(QStringLiteral("X"))) {
        if (values.value(QStringLiteral("X")).trimmed().toUpper() !=
            QStringLiteral("FORCEPRINTER")) {
            throw Bad(QStringLiteral("Option -x[...] knows only FORCEPRINTER."));
        }
        options.forcePrinter = true;
    }
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!IsWeightName(it.key())) {
            continue;
        }
        const QString weight = it.value().trimmed();
        if (!decimal.match(weight).hasMatch()) {
            throw Bad(QStringLiteral("Option -%1[...] is not a decimal number: \"%2\".")
                          .arg(it.key(), Excerpt(it.value(), 0)));
        }
        options.fields.insert(it.key(), weight);
    }
    return options;
}

QString OptionTextOf(const QStringList& arguments) {
    return arguments.join(u' ');
}
