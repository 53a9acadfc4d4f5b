/*
 * Reads label format text into a LabelFormat and converts value templates to text and back.
 * LoadLabelFormat checks and decodes the file's bytes, then ParseLabelFormat hands the text to a
 * FormatReader, which walks it line by line. Each line is split into tokens: the first names the
 * line's kind, and that kind's reader takes its settings off the token list one by one. A setting
 * still left afterwards is unknown and faults the line. Every fault is a LabelError of kind
 * Format, and ParseTemplate's faults get the line number when the reader rethrows them.
 */
#include "LabelFormat.h"

#include "LabelError.h"
#include "ShownText.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// Limits the reader enforces: more than 500 elements, a label side or coordinate beyond 1000 mm,
// or a font above 300 points is refused.
constexpr int kMaxElements = 500;
constexpr double kMaxLabelMm = 1000;
constexpr double kMaxFontPoints = 300;
// PostgreSQL keeps the first 63 bytes of a name; a longer one could never match a column.
constexpr int kMaxColumnNameLength = 63;

// One word of a line as Tokenize splits it: key=value, or a bare key with hasValue false, which
// only the line's first word may be.
struct Token {
    QString key;
    QString value;
    bool hasValue = false;
};

class FormatReader {
public:
    explicit FormatReader(QString source) : m_source(std::move(source)) {}

    LabelError Fault(const QString& message) const {
        return LabelError(LabelError::Kind::Format,
                          QStringLiteral("Label format %1, line %2: %3")
                              .arg(ShownText(m_source, 200))
                              .arg(m_line)
                              .arg(message),
                          m_line);
    }

    // Blank lines and lines starting with # are skipped but still counted, so m_line stays the
    // file's own line number for faults and for each element's lineNumber. The header must be the
    // first line that is neither.
    LabelFormat Read(const QString& text) {
        LabelFormat format;
        format.source = m_source;
        format.original.text = text;
        bool seenHeader = false;
        bool seenSize = false;
        // Splitting on \n and chopping a trailing \r reads both Unix and Windows line ends.
        const QStringList lines = text.split(u'\n');
        for (m_line = 1; m_line <= lines.size(); ++m_line) {
            QString line = lines[m_line - 1];
            if (line.endsWith(u'\r')) {
                line.chop(1);
            }
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(u'#')) {
                continue;
            }
            m_tokens = Tokenize(trimmed);
            // takeFirst cannot meet an empty list, because a trimmed, non-empty line always yields
            // at least one token. The kind is removed so that the kind readers see only settings.
            const Token first = m_tokens.takeFirst();
            if (first.hasValue) {
                throw Fault(QStringLiteral("a line starts with what it is (text, barcode, ...)."));
            }
            const QString& kind = first.key;
            if (!seenHeader) {
                if (kind != QStringLiteral("tolvane-label")) {
                    throw Fault(QStringLiteral(
                        "the file does not start with \"tolvane-label version=1\"."));
                }
                if (Text(QStringLiteral("version"), true) != QStringLiteral("1")) {
                    throw Fault(QStringLiteral("only version 1 is known."));
                }
                seenHeader = true;
            } else if (kind == QStringLiteral("label")) {
                if (seenSize) {
                    throw Fault(QStringLiteral("the label size is given twice."));
                }
                format.widthMm = Number(QStringLiteral("width"), true, 1, kMaxLabelMm);
                format.heightMm = Number(QStringLiteral("height"), true, 1, kMaxLabelMm);
                seenSize = true;
            } else if (kind == QStringLiteral("font")) {
                format.fontFamily = Text(QStringLiteral("family"), true);
                format.fontSize = Number(QStringLiteral("size"), true, 1, kMaxFontPoints);
            } else if (kind == QStringLiteral("printer")) {
                format.printer = Text(QStringLiteral("name"), true);
            } else if (kind == QStringLiteral("text") || kind == QStringLiteral("barcode")) {
                format.elements << Field(kind == QStringLiteral("barcode"));
            } else if (kind == QStringLiteral("line")) {
                format.elements << Line();
            } else if (kind == QStringLiteral("box")) {
                format.elements << Box();
            } else {
                throw Fault(QStringLiteral("unknown line kind \"%1\".").arg(kind.left(40)));
            }
            // Each reader takes only the settings it knows, so whatever is left, such as valign on
            // a barcode line, is reported here as unknown.
            if (!m_tokens.isEmpty()) {
                throw Fault(
                    QStringLiteral("unknown setting \"%1\".").arg(m_tokens.first().key.left(40)));
            }
            // Checked after appending, so the 501st element faults on its own line.
            if (format.elements.size() > kMaxElements) {
                throw Fault(QStringLiteral("more than %1 fields.").arg(kMaxElements));
            }
        }
        // A file of only blank and comment lines counts as empty. These two faults report m_line,
        // which after the loop is one past the last line.
        if (!seenHeader) {
            throw Fault(QStringLiteral("the file is empty."));
        }
        if (!seenSize) {
            throw Fault(
                QStringLiteral("the label size (\"label width=.. height=..\") is missing."));
        }
        return format;
    }

private:
    QList<Token> Tokenize(const QString& line) const {
        QList<Token> tokens;
        qsizetype i = 0;
        while (i < line.size()) {
            if (line[i].isSpace()) {
                ++i;
                continue;
            }
            Token token;
            while (i < line.size() && !line[i].isSpace() && line[i] != u'=') {
                token.key += line[i++];
            }
            // A key with = and nothing after it (name=) has an empty value, not an absent one.
            if (i < line.size() && line[i] == u'=') {
                token.hasValue = true;
                ++i;
                if (i < line.size() && line[i] == u'"') {
                    ++i;
                    bool closed = false;
                    while (i < line.size()) {
                        const QChar c = line[i++];
                        if (c == u'"') {
                            closed = true;
                            break;
                        }
                        if (c == u'\\' && i < line.size() &&
                            (line[i] == u'"' || line[i] == u'\\')) {
                            token.value += line[i++];
                        } else {
                            token.value += c;
                        }
                    }
                    // An unclosed quote faults the whole line at once instead of taking the rest
                    // of the line as the value.
                    if (!closed) {
                        throw Fault(QStringLiteral("a quoted value of \"%1\" is not closed.")
                                        .arg(token.key));
                    }
                } else {
                    while (i < line.size() && !line[i].isSpace()) {
                        token.value += line[i++];
                    }
                }
            }
            tokens << token;
        }
        return tokens;
    }

    // Takes the setting `key` off the current line; empty when absent and not required.
    std::optional<QString> Take(const QString& key, bool required) {
        // The first token with the key is removed, so one still left behind means the setting was
        // given twice. A bare key (bold with no =) faults as needing a value before the duplicate
        // check is made.
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            if (m_tokens[i].key == key) {
                const Token token = m_tokens.takeAt(i);
                if (!token.hasValue) {
                    throw Fault(QStringLiteral("\"%1\" needs a value (%1=...).").arg(key));
                }
                for (const Token& other : std::as_const(m_tokens)) {
                    if (other.key == key) {
                        throw Fault(QStringLiteral("\"%1\" is given twice.").arg(key));
                    }
                }
                return token.value;
            }
        }
        if (required) {
            throw Fault(QStringLiteral("\"%1\" is missing.").arg(key));
        }
        return std::nullopt;
    }

    QString Text(const QString& key, bool required) {
        return Take(key, required).value_or(QString());
    }

    // A missing optional number returns fallback unchecked, so the result may lie outside
    // min..max: ReadFont's size and minsize fall back to 0, below their minimum of 1. Example:
    // with max 300, size=abc or size=400 faults, while size=12.5 gives 12.5.
    double Number(const QString& key, bool required, double min, double max, double fallback = 0) {
        const std::optional<QString> text = Take(key, required);
        if (!text) {
            return fallback;
        }
        bool ok = false;
        const double value = text->toDouble(&ok);
        // "nan" reads as a number but lies in no range: it is refused with the rest.
        if (!ok || !std::isfinite(value) || value < min || value > max) {
            throw Fault(QStringLiteral("\"%1\" must be a number from %2 to %3, not \"%4\".")
                            .arg(key)
                            .arg(min)
                            .arg(max)
                            .arg(text->left(40)));
        }
        return value;
    }

    // Only the exact words yes and no are read, so Yes or 1 faults.
    bool YesNo(const QString& key, bool fallback) {
        const std::optional<QString> text = Take(key, false);
        if (!text) {
            return fallback;
        }
        if (*text == QStringLiteral("yes")) {
            return true;
        }
        if (*text == QStringLiteral("no")) {
            return false;
        }
        throw Fault(QStringLiteral("\"%1\" is yes or no.").arg(key));
    }

    // A coordinate may be 0; for barcodes, Field checks separately that width and height are above
    // 0.
    double Coordinate(const QString& key, bool required) {
        return Number(key, required, 0, kMaxLabelMm);
    }

    LabelElement Start(LabelElement::Kind kind) const {
        LabelElement element;
        element.kind = kind;
        element.lineNumber = m_line;
        return element;
    }

    void ReadFont(LabelElement& element) {
        element.family = Text(QStringLiteral("family"), false);
        element.size = Number(QStringLiteral("size"), false, 1, kMaxFontPoints);
        element.minSize = Number(QStringLiteral("minsize"), false, 1, kMaxFontPoints);
        element.bold = YesNo(QStringLiteral("bold"), false);
        element.italic = YesNo(QStringLiteral("italic"), false);
    }

    // ParseTemplate's faults carry no line, so rethrowing the message through Fault adds the
    // source and this line's number.
    QList<TemplatePart> Value() {
        try {
            return ParseTemplate(Text(QStringLiteral("value"), true));
        } catch (const LabelError& error) {
            throw Fault(error.message());
        }
    }

    // Each take looks up its key anywhere on the line, so the order of settings on the line does
    // not matter; the order of takes here only decides which fault is reported first. w and h are
    // required only for barcodes, and a text field without them gets 0.
    LabelElement Field(bool barcode) {
        LabelElement element =
            Start(barcode ? LabelElement::Kind::Barcode : LabelElement::Kind::Text);
        element.x = Coordinate(QStringLiteral("x"), true);
        element.y = Coordinate(QStringLiteral("y"), true);
        element.w = Coordinate(QStringLiteral("w"), barcode);
        element.h = Coordinate(QStringLiteral("h"), barcode);
        element.value = Value();
        ReadFont(element);
        const QString align = Text(QStringLiteral("align"), false);
        if (align == QStringLiteral("center")) {
            element.align = Qt::AlignHCenter;
        } else if (align == QStringLiteral("right")) {
            element.align = Qt::AlignRight;
        } else if (!align.isEmpty() && align != QStringLiteral("left")) {
            throw Fault(QStringLiteral("\"align\" is left, center or right."));
        }
        if (!barcode) {
            ReadTextPlacement(element);
        }
        if (barcode) {
            const QString type = Text(QStringLiteral("type"), false);
            if (!type.isEmpty() && type != QStringLiteral("code128")) {
                throw Fault(QStringLiteral("the only barcode type is code128."));
            }
            // The text setting defaults to yes when absent. It does not clash with the line kind
            // text, which was already taken off the line.
            element.humanReadable = YesNo(QStringLiteral("text"), true);
            const QString fallback = Text(QStringLiteral("fallback"), false);
            if (!fallback.isEmpty() && fallback != QStringLiteral("qrcode")) {
                throw Fault(QStringLiteral("the only barcode fallback is qrcode."));
            }
            element.qrFallback = !fallback.isEmpty();
            if (element.w <= 0 || element.h <= 0) {
                throw Fault(QStringLiteral("a barcode needs a width and a height above 0."));
            }
        }
        return element;
    }

    // A text field's vertical alignment in its box and its group.
    void ReadTextPlacement(LabelElement& element) {
        const QString valign = Text(QStringLiteral("valign"), false);
        if (valign == QStringLiteral("center")) {
            element.verticalAlign = Qt::AlignVCenter;
        } else if (valign == QStringLiteral("bottom")) {
            element.verticalAlign = Qt::AlignBottom;
        } else if (!valign.isEmpty() && valign != QStringLiteral("top")) {
            throw Fault(QStringLiteral("\"valign\" is top, center or bottom."));
        }
        static const QRegularExpression groupName(QStringLiteral("^[A-Za-z0-9_-]{1,63}$"));
        // An empty group means none, so group= with nothing after it also reads as none.
        element.group = Text(QStringLiteral("group"), false);
        if (!element.group.isEmpty() && !groupName.match(element.group).hasMatch()) {
            throw Fault(
                QStringLiteral("a group's name is 1 to 63 letters, digits, \"_\" or "
                               "\"-\"."));
        }
    }

    LabelElement Line() {
        LabelElement element = Start(LabelElement::Kind::Line);
        element.x = Coordinate(QStringLiteral("x1"), true);
        element.y = Coordinate(QStringLiteral("y1"), true);
        element.x2 = Coordinate(QStringLiteral("x2"), true);
        element.y2 = Coordinate(QStringLiteral("y2"), true);
        // A line's or box's stroke width is 0.3 when absent; a given width must be 0.05 to 20.
        element.lineWidth = Number(QStringLiteral("width"), false, 0.05, 20, 0.3);
        return element;
    }

    LabelElement Box() {
        LabelElement element = Start(LabelElement::Kind::Box);
        element.x = Coordinate(QStringLiteral("x"), true);
        element.y = Coordinate(QStringLiteral("y"), true);
        element.w = Coordinate(QStringLiteral("w"), true);
        element.h = Coordinate(QStringLiteral("h"), true);
        element.lineWidth = Number(QStringLiteral("width"), false, 0.05, 20, 0.3);
        return element;
    }

    QString m_source;
    int m_line = 0;
    QList<Token> m_tokens;
};

// Closes a file descriptor when it goes out of scope.
struct FileCloser {
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser() { ::close(m_fd); }
    // Copying is deleted so that the descriptor is closed exactly once.
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int m_fd;
};

// A fault of the format that is not tied to a line of it.
LabelError FormatFault(const QString& message) {
    return LabelError(LabelError::Kind::Format, message);
}

}  // namespace

// Each column named by any element's value, uppercased and listed once in first-seen order;
// literal parts have an empty column and are skipped. Example: {lot} in one field and {LOT:000} in
// another give just LOT.
QStringList LabelFormat::Columns() const {
    QStringList columns;
    for (const LabelElement& element : elements) {
        for (const TemplatePart& part : element.value) {
            const QString column = part.column.toUpper();
            if (!column.isEmpty() && !columns.contains(column)) {
                columns << column;
            }
        }
    }
    return columns;
}

// A doubled brace is a literal brace, and {column} or {column:pattern} names a column: the name is
// trimmed, but the pattern is kept as written. Neighbouring literal text is gathered into one
// part. Example: Lot {{A}} {lot : 000} gives the literal "Lot {A} ", then column lot with pattern
// " 000".
QList<TemplatePart> ParseTemplate(const QString& text) {
    static const QRegularExpression columnName(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,%1}$").arg(kMaxColumnNameLength - 1));
    QList<TemplatePart> parts;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // Doubled braces are checked first, so }} is a brace and only a lone } faults.
        if ((c == u'{' || c == u'}') && i + 1 < text.size() && text[i + 1] == c) {
            literal += c;
            i += 2;
            continue;
        }
        if (c == u'}') {
            throw FormatFault(
                QStringLiteral("a \"}\" without its \"{\" (write \"}}\" for a brace)."));
        }
        if (c != u'{') {
            literal += c;
            ++i;
            continue;
        }
        // A field ends at the first }, so a brace inside a field, as in {a{b}, leaves a name that
        // fails the column check below.
        const qsizetype close = text.indexOf(u'}', i + 1);
        if (close < 0) {
            throw FormatFault(
                QStringLiteral("a \"{\" without its \"}\" (write \"{{\" for a brace)."));
        }
        const QString inside = text.mid(i + 1, close - i - 1);
        const qsizetype colon = inside.indexOf(u':');
        TemplatePart field;
        field.column = (colon < 0 ? inside : inside.left(colon)).trimmed();
        field.pattern = colon < 0 ? QString() : inside.mid(colon + 1);
        if (!columnName.match(field.column).hasMatch()) {
            // A name that breaks only the length limit gets its own message, stating its length.
            static const QRegularExpression anyLength(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            if (anyLength.match(field.column).hasMatch()) {
                throw FormatFault(QStringLiteral("\"{%1...}\" names a column of %2 characters; a "
                                                 "column name has at most %3 (the longest name "
                                                 "PostgreSQL keeps).")
                                      .arg(field.column.left(40))
                                      .arg(field.column.size())
                                      .arg(kMaxColumnNameLength));
            }
            throw FormatFault(
                QStringLiteral("\"{%1}\" does not name a column.").arg(inside.left(40)));
        }
        if (colon >= 0 && field.pattern.isEmpty()) {
            throw FormatFault(
                QStringLiteral("\"{%1}\" has an empty pattern.").arg(inside.left(40)));
        }
        if (!literal.isEmpty()) {
            parts << TemplatePart{literal, {}, {}};
            literal.clear();
        }
        parts << field;
        i = close + 1;
    }
    if (!literal.isEmpty()) {
        parts << TemplatePart{literal, {}, {}};
    }
    return parts;
}

// Writes parts back as template text, reversing ParseTemplate for the parts it produces: literal
// braces are doubled again, and a column part becomes {column} or {column:pattern}. Example: the
// literal a{b becomes a{{b.
QString TemplateText(const QList<TemplatePart>& parts) {
    QString text;
    for (const TemplatePart& part : parts) {
        if (part.column.isEmpty()) {
            QString literal = part.literal;
            literal.replace(u'{', QStringLiteral("{{")).replace(u'}', QStringLiteral("}}"));
            text += literal;
        } else {
            text += u'{' + part.column;
            if (!part.pattern.isEmpty()) {
                text += u':' + part.pattern;
            }
            text += u'}';
        }
    }
    return text;
}

LabelFormat ParseLabelFormat(const QString& text, const QString& source) {
    return FormatReader(source).Read(text);
}

LabelFormat LoadLabelFormat(const QString& path) {
    const QString shown = ShownText(path, 200);
    // Opened without waiting for a writer (a FIFO would hold the open), then looked at:
    // only a regular file is read, and only up to one byte past the limit.
    const QByteArray local = QFile::encodeName(path);
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw FormatFault(QStringLiteral("Cannot read label format %1: %2")
                              .arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // From here on, every throw closes fd through closer.
    const FileCloser closer(fd);
    struct stat info {};
    // If fstat fails, info stays zeroed, matches none of the types tested and is reported as no
    // regular file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const QString what = S_ISDIR(info.st_mode)    ? QStringLiteral("a folder")
                             : S_ISFIFO(info.st_mode) ? QStringLiteral("a FIFO")
                             : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)
                                 ? QStringLiteral("a device")
                                 : QStringLiteral("no regular file");
        throw FormatFault(
            QStringLiteral("Label format %1 is %2, not a format file.").arg(shown, what));
    }
    QByteArray bytes;
    // The buffer starts at the file's size, held to the limit, plus one byte; filling that extra
    // byte is what shows a file is over the limit. Example: a file of exactly kMaxLabelFormatBytes
    // leaves the last byte free and stops at end of file, while one byte more fills the buffer and
    // is refused below.
    bytes.resize(static_cast<qsizetype>(
        std::min<qint64>(std::max<qint64>(info.st_size, 0), kMaxLabelFormatBytes) + 1));
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw FormatFault(QStringLiteral("Cannot read label format %1: %2")
                                  .arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (n == 0) {
            break;
        }
        got += n;
        // A file that grows past its stat size while being read fills the buffer, which is then
        // doubled but never past the limit plus one, and reading goes on.
        if (got == bytes.size() && got <= kMaxLabelFormatBytes) {
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, kMaxLabelFormatBytes + 1));
        }
    }
    bytes.truncate(got);
    if (bytes.size() > kMaxLabelFormatBytes) {
        throw FormatFault(QStringLiteral("Label format %1 is larger than a label format can be "
                                         "(%2 bytes at most).")
                              .arg(shown)
                              .arg(kMaxLabelFormatBytes));
    }
    if (bytes.isEmpty()) {
        throw FormatFault(QStringLiteral("Label format %1 is empty.").arg(shown));
    }
    // The NUL's line is the count of newlines before it plus one, matching the reader's 1-based
    // lines.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) {
        throw FormatFault(QStringLiteral("Label format %1, line %2: a NUL byte; a format file "
                                         "is text.")
                              .arg(shown)
                              .arg(bytes.left(nul).count('\n') + 1));
    }
    // Any invalid UTF-8 sets hasError, so the file is refused instead of being read with
    // replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        throw FormatFault(QStringLiteral("Label format %1 is not UTF-8 text.").arg(shown));
    }
    // The full path, not its shown form, goes to the reader as the source.
    LabelFormat format = ParseLabelFormat(text, path);
    // Parsing sees only decoded text, so whether the bytes began with the byte order mark is
    // recorded here, next to the original text.
    format.original.byteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
    return format;
}
