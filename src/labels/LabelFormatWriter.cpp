#include "LabelFormatWriter.h"

#include "LabelError.h"

#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

constexpr double kDefaultLineWidth = 0.3;

// The shortest plain decimal that reads back as the same number.
QString Number(double value) {
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString Quoted(QString text) {
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

// A statement: its kind, then its settings in the order they are added.
class Statement {
public:
    explicit Statement(const QString& kind) : m_text(kind) {}

    Statement& Set(const QString& key, const QString& value) {
        m_text += u' ' + key + u'=' + value;
        return *this;
    }
    Statement& Set(const QString& key, double value) { return Set(key, Number(value)); }
    Statement& Text(const QString& key, const QString& value) { return Set(key, Quoted(value)); }

    QString text() const { return m_text; }

private:
    QString m_text;
};

QString HeaderStatement() {
    return Statement(QStringLiteral("tolvane-label"))
        .Set(QStringLiteral("version"), QStringLiteral("1"))
        .text();
}

QString SizeStatement(const LabelFormat& format) {
    return Statement(QStringLiteral("label"))
        .Set(QStringLiteral("width"), format.widthMm)
        .Set(QStringLiteral("height"), format.heightMm)
        .text();
}

QString FontStatement(const LabelFormat& format) {
    return Statement(QStringLiteral("font"))
        .Text(QStringLiteral("family"), format.fontFamily)
        .Set(QStringLiteral("size"), format.fontSize)
        .text();
}

QString PrinterStatement(const LabelFormat& format) {
    return Statement(QStringLiteral("printer")).Text(QStringLiteral("name"), format.printer).text();
}

// The settings of a text or barcode field.
void SetFieldSettings(Statement& statement, const LabelElement& element, bool barcode) {
    statement.Set(QStringLiteral("x"), element.x).Set(QStringLiteral("y"), element.y);
    if (barcode || element.w != 0) {
        statement.Set(QStringLiteral("w"), element.w);
    }
    if (barcode || element.h != 0) {
        statement.Set(QStringLiteral("h"), element.h);
    }
    if (barcode && !element.humanReadable) {
        statement.Set(QStringLiteral("text"), QStringLiteral("no"));
    }
    if (barcode && element.qrFallback) {
        statement.Set(QStringLiteral("fallback"), QStringLiteral("qrcode"));
    }
    if (element.size > 0) {
        statement.Set(QStringLiteral("size"), element.size);
    }
    if (element.minSize > 0) {
        statement.Set(QStringLiteral("minsize"), element.minSize);
    }
    if (!element.family.isEmpty()) {
        statement.Text(QStringLiteral("family"), element.family);
    }
    if (element.bold) {
        statement.Set(QStringLiteral("bold"), QStringLiteral("yes"));
    }
    if (element.italic) {
        statement.Set(QStringLiteral("italic"), QStringLiteral("yes"));
    }
    const Qt::Alignment horizontal = element.align & Qt::AlignHorizontal_Mask;
    if (horizontal == Qt::AlignHCenter) {
        statement.Set(QStringLiteral("align"), QStringLiteral("center"));
    } else if (horizontal == Qt::AlignRight) {
        statement.Set(QStringLiteral("align"), QStringLiteral("right"));
    }
    if (!barcode) {
        const Qt::Alignment vertical = element.verticalAlign & Qt::AlignVertical_Mask;
        if (vertical == Qt::AlignVCenter) {
            statement.Set(QStringLiteral("valign"), QStringLiteral("center"));
        } else if (vertical == Qt::AlignBottom) {
            statement.Set(QStringLiteral("valign"), QStringLiteral("bottom"));
        }
        if (!element.group.isEmpty()) {
            statement.Set(QStringLiteral("group"), element.group);
        }
    }
    statement.Text(QStringLiteral("value"), TemplateText(element.value));
}

// A line's or box's statement: its kind, its place, then its width unless it is the default.
QString Outline(const QString& kind, std::initializer_list<std::pair<QString, double>> place,
                const LabelElement& element) {
    Statement statement(kind);
    for (const auto& [key, value] : place) {
        statement.Set(key, value);
    }
    if (element.lineWidth != kDefaultLineWidth) {
        statement.Set(QStringLiteral("width"), element.lineWidth);
    }
    return statement.text();
}

// A field's statement: each setting that differs from its default, the value last, as the
// examples of the label format page write them.
QString ElementStatement(const LabelElement& element) {
    switch (element.kind) {
        case LabelElement::Kind::Text:
        case LabelElement::Kind::Barcode: {
            const bool barcode = element.kind == LabelElement::Kind::Barcode;
            Statement statement(barcode ? QStringLiteral("barcode") : QStringLiteral("text"));
            SetFieldSettings(statement, element, barcode);
            return statement.text();
        }
        case LabelElement::Kind::Line:
            return Outline(QStringLiteral("line"),
                           {{QStringLiteral("x1"), element.x},
                            {QStringLiteral("y1"), element.y},
                            {QStringLiteral("x2"), element.x2},
                            {QStringLiteral("y2"), element.y2}},
                           element);
        case LabelElement::Kind::Box:
            return Outline(QStringLiteral("box"),
                           {{QStringLiteral("x"), element.x},
                            {QStringLiteral("y"), element.y},
                            {QStringLiteral("w"), element.w},
                            {QStringLiteral("h"), element.h}},
                           element);
    }
    return {};
}

// The first word of a statement line; empty for a blank line or a comment.
QString KindOf(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u'#')) {
        return {};
    }
    const qsizetype end =
        std::find_if(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isSpace(); }) -
        trimmed.cbegin();
    return trimmed.left(end);
}

bool SameSettings(const LabelFormat& a, const LabelFormat& b) {
    if (SizeStatement(a) != SizeStatement(b) || FontStatement(a) != FontStatement(b) ||
        a.printer != b.printer || a.elements.size() != b.elements.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.elements.size(); ++i) {
        if (ElementStatement(a.elements[i]) != ElementStatement(b.elements[i])) {
            return false;
        }
    }
    return true;
}

// Puts a format's settings into the lines of the text it was read from.
class FormatWriter {
public:
    FormatWriter(const LabelFormat& format, const QString& base)
        : m_format(format),
          m_read(ParseLabelFormat(base, format.source)),
          m_lines(base.split(u'\n')),
          m_fontChanged(FontStatement(format) != FontStatement(m_read)),
          m_printerChanged(format.printer != m_read.printer) {
        // A text that ends with a line break ends with an empty piece: it stays the end.
        m_finalBreak = m_lines.size() > 1 && m_lines.last().isEmpty();
        if (m_finalBreak) {
            m_lines.removeLast();
        }
        // Lines end as the first one does ("\r\n" or "\n"). The last line of a text without
        // a final break is given the end of the others while lines may follow it; the text
        // written loses it again.
        m_lineEnd = m_lines.first().endsWith(u'\r') ? QStringLiteral("\r") : QString();
        if (!m_finalBreak) {
            m_lines.last() += m_lineEnd;
        }
        for (qsizetype i = 0; i < m_read.elements.size(); ++i) {
            m_readFields.insert(m_read.elements[i].lineNumber - 1, i);
        }
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const QString kind = KindOf(m_lines[i]);
            if (kind == QStringLiteral("font")) {
                m_lastFont = i;
            } else if (kind == QStringLiteral("printer")) {
                m_lastPrinter = i;
            }
        }
    }

    QString Write() {
        const QList<LabelElement>& fields = m_format.elements;
        // Which line of the text each field keeps: the first field to claim a read line.
        QList<qsizetype> kept(fields.size(), -1);
        QSet<qsizetype> claimed;
        qsizetype lastKept = -1;
        for (qsizetype j = 0; j < fields.size(); ++j) {
            const qsizetype line = fields[j].lineNumber - 1;
            if (m_readFields.contains(line) && !claimed.contains(line)) {
                claimed.insert(line);
                kept[j] = line;
                lastKept = j;
            }
        }
        // A field without a line of its own follows the field before it; fields before the
        // first read field go right before it, fields after the last one to the end.
        QStringList waiting;
        QStringList appended;
        for (qsizetype j = 0; j < fields.size(); ++j) {
            if (kept[j] < 0) {
                const QString line = ElementStatement(fields[j]) + m_lineEnd;
                if (j > lastKept) {
                    appended << line;
                } else if (m_keptWritten) {
                    m_out << line;
                } else {
                    waiting << line;
                }
                continue;
            }
            // A field moved before one it followed is written where the order has come to.
            PassTo(kept[j]);
            m_out << waiting << FieldLine(kept[j], fields[j]);
            waiting.clear();
            m_keptWritten = true;
        }
        PassTo(m_lines.size());
        m_out << appended;
        QString text = m_out.join(u'\n');
        if (m_finalBreak) {
            text += u'\n';
        } else if (!m_lineEnd.isEmpty() && text.endsWith(m_lineEnd)) {
            text.chop(m_lineEnd.size());
        }
        return text;
    }

private:
    // Writes the lines up to `end` that are no field's: comments, blank lines and the
    // format's own statements. A field's line is written by its field, or dropped with it.
    void PassTo(qsizetype end) {
        for (; m_next < end; ++m_next) {
            if (!m_readFields.contains(m_next)) {
                WriteOwnLine(m_next);
            }
        }
    }

    void WriteOwnLine(qsizetype i) {
        const QString& line = m_lines[i];
        const QString kind = KindOf(line);
        if (kind == QStringLiteral("label")) {
            m_out << (SizeStatement(m_format) != SizeStatement(m_read)
                          ? Rewritten(line, SizeStatement(m_format))
                          : line);
            // A font or printer the text has no statement for goes after the label size.
            if (m_fontChanged && m_lastFont < 0) {
                m_out << FontStatement(m_format) + m_lineEnd;
            }
            if (m_printerChanged && !m_format.printer.isEmpty() && m_lastPrinter < 0) {
                m_out << PrinterStatement(m_format) + m_lineEnd;
            }
        } else if (kind == QStringLiteral("font") && m_fontChanged && i == m_lastFont) {
            m_out << Rewritten(line, FontStatement(m_format));
        } else if (kind == QStringLiteral("printer") && m_printerChanged) {
            if (m_format.printer.isEmpty()) {
                return;
            }
            m_out << (i == m_lastPrinter ? Rewritten(line, PrinterStatement(m_format)) : line);
        } else {
            m_out << line;
        }
    }

    QString FieldLine(qsizetype i, const LabelElement& field) const {
        const QString statement = ElementStatement(field);
        return statement == ElementStatement(m_read.elements[m_readFields.value(i)])
                   ? m_lines[i]
                   : Rewritten(m_lines[i], statement);
    }

    // A statement in place of a line: the line's indent and line end stay.
    static QString Rewritten(const QString& line, const QString& statement) {
        const qsizetype indent =
            std::find_if(line.cbegin(), line.cend(), [](QChar c) { return !c.isSpace(); }) -
            line.cbegin();
        return line.left(indent) + statement +
               (line.endsWith(u'\r') ? QStringLiteral("\r") : QString());
    }

    const LabelFormat& m_format;
    const LabelFormat m_read;  // what the text says
    QStringList m_lines;
    const bool m_fontChanged;
    const bool m_printerChanged;
    bool m_finalBreak = false;
    QString m_lineEnd;
    QHash<qsizetype, qsizetype> m_readFields;  // line index -> index of the field read there
    qsizetype m_lastFont = -1;
    qsizetype m_lastPrinter = -1;
    qsizetype m_next = 0;        // the first line of the text not passed yet
    bool m_keptWritten = false;  // a field read from the text has been written
    QStringList m_out;
};

struct WrittenFormat {
    QString text;
    LabelFormat format;  // the text read back
};

WrittenFormat Write(const LabelFormat& format, const QString& source) {
    const QString base = format.original.text.isEmpty()
                             ? HeaderStatement() + u'\n' + SizeStatement(format) + u'\n'
                             : format.original.text;
    const QString text = FormatWriter(format, base).Write();
    LabelFormat readBack = ParseLabelFormat(text, source);
    if (!SameSettings(format, readBack)) {
        throw LabelError(LabelError::Kind::Format,
                         QStringLiteral("Label format %1 cannot be written so that it reads "
                                        "back as it is.")
                             .arg(format.source));
    }
    return {text, readBack};
}

}  // namespace

QString WriteLabelFormat(const LabelFormat& format) {
    return Write(format, format.source).text;
}

LabelFormat SaveLabelFormat(const LabelFormat& format, const QString& path) {
    WrittenFormat written = Write(format, path);
    QByteArray bytes = written.text.toUtf8();
    if (format.original.byteOrderMark) {
        bytes.prepend("\xEF\xBB\xBF");
    }
    if (bytes.size() > kMaxLabelFormatBytes) {
        throw LabelError(
            LabelError::Kind::Format,
            QStringLiteral("Label format %1 would be larger than a label format can be.")
                .arg(path));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw LabelError(
            LabelError::Kind::Output,
            QStringLiteral("Cannot write label format %1: %2").arg(path, file.errorString()));
    }
    written.format.original.byteOrderMark = format.original.byteOrderMark;
    return written.format;
}
