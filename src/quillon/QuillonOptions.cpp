#include "QuillonOptions.h"

#include "QuillonError.h"

#include <QRegularExpression>

namespace {

const QStringList& KnownNames() {
    static const QStringList names{
        QStringLiteral("X"),           QStringLiteral("F"),          QStringLiteral("C"),
        QStringLiteral("D"),           QStringLiteral("P"),          QStringLiteral("S"),
        QStringLiteral("GROSSWEIGHT"), QStringLiteral("TAREWEIGHT"), QStringLiteral("NETWEIGHT")};
    return names;
}

bool IsWeightName(const QString& name) {
    return name.endsWith(QStringLiteral("WEIGHT"));
}

QuillonError Bad(const QString& message) {
    return QuillonError(QuillonExit::BadOptions, message);
}

// A short, printable excerpt of the text for a message.
QString Excerpt(const QString& text, qsizetype from) {
    QString part = text.mid(from, 30);
    part.replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")), QStringLiteral("?"));
    return part;
}

class OptionReader {
public:
    explicit OptionReader(const QString& text) : m_text(text) {}

    // The name of a known option starting with "-" at `at` and its "[", or empty.
    QString KnownOptionAt(qsizetype at) const {
        if (at >= m_text.size() || m_text[at] != u'-') {
            return {};
        }
        const qsizetype bracket = m_text.indexOf(u'[', at + 1);
        if (bracket < 0) {
            return {};
        }
        const QString name = m_text.mid(at + 1, bracket - at - 1).toUpper();
        return KnownNames().contains(name) ? name : QString();
    }

    qsizetype SkipBlanks(qsizetype at) const {
        while (at < m_text.size() && m_text[at].isSpace()) {
            ++at;
        }
        return at;
    }

    // True when a value may end with the "]" just before `after`.
    bool IsBoundary(qsizetype after) const {
        const qsizetype next = SkipBlanks(after);
        if (next == m_text.size()) {
            return true;
        }
        return next > after && !KnownOptionAt(next).isEmpty();
    }

    // Reads every option into name -> value; a repeated option is an error.
    QMap<QString, QString> ReadAll() const {
        QMap<QString, QString> values;
        qsizetype at = SkipBlanks(0);
        while (at < m_text.size()) {
            if (m_text[at] != u'-') {
                throw Bad(QStringLiteral("Expected an option at \"%1\".").arg(Excerpt(m_text, at)));
            }
            const qsizetype bracket = m_text.indexOf(u'[', at + 1);
            const QString name =
                bracket < 0 ? QString() : m_text.mid(at + 1, bracket - at - 1).toUpper();
            if (!KnownNames().contains(name)) {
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
    const int copies = digits.match(trimmed).hasMatch() ? trimmed.toInt() : 0;
    if (copies < 1 || copies > kMaxCopies) {
        throw Bad(QStringLiteral("Copies \"%1\" is not a whole number from 1 to %2.")
                      .arg(Excerpt(text, 0))
                      .arg(kMaxCopies));
    }
    return copies;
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
