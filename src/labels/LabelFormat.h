#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

// One piece of a field's text: literal text, or a {Column} / {Column:pattern} placeholder.
struct TemplatePart {
    QString literal;  // when column is empty
    QString column;
    QString pattern;  // a number pattern ("000.0") or a date pattern ("yyyy/MM/dd")
};

struct LabelElement {
    enum class Kind { Text, Barcode, Line, Box };
    Kind kind = Kind::Text;
    // The line of the file the field was read from; 0 for a field added by an editor.
    // Writing the format back keeps the field's statement in that place.
    int lineNumber = 0;
    // Millimetres from the label's top left corner. A line runs from (x, y) to (x2, y2).
    double x = 0, y = 0, w = 0, h = 0, x2 = 0, y2 = 0;
    QList<TemplatePart> value;  // text and barcode
    QString family;             // empty: the format's font
    double size = 0;            // points; 0: the format's size
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft;
    double lineWidth = 0.3;     // line and box, millimetres
    bool humanReadable = true;  // barcode: its text under the bars
    // text and a barcode's text: the smallest size in points a text is made to fit its box
    // with (0: the library's floor, 4 pt); below it a text wraps onto a second line, and
    // only past that is it cut with "…".
    double minSize = 0;
    // text: where its line or lines sit in the box's height (top, center or bottom).
    Qt::Alignment verticalAlign = Qt::AlignTop;
    // text: the fields of one group (a row of a label) are painted at one size, the size
    // that fits the member needing the smallest; empty: no group.
    QString group;
    // barcode: a QR Code in the field's place when the Code 128 symbol would not fit its
    // width at a printable module size (fallback=qrcode); without it such a row fails.
    bool qrFallback = false;
};

// The text a format was read from, kept so that writing the format back keeps the file's
// comments, blank lines, order and spelling (LabelFormatWriter.h).
struct LabelFormatText {
    QString text;                // as decoded
    bool byteOrderMark = false;  // the file started with a UTF-8 byte order mark
};

// A label format file: our own small text format (docs/label-format.md).
struct LabelFormat {
    QString source;  // the file it came from, for messages
    double widthMm = 0;
    double heightMm = 0;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10;
    QString printer;  // the printer the format asks for; empty: none
    QList<LabelElement> elements;
    LabelFormatText original;  // empty for a format made in code

    // Every column the format's fields name, upper-cased, without repeats.
    QStringList Columns() const;
};

// The largest format file that is read (and written).
inline constexpr qint64 kMaxLabelFormatBytes = 1024 * 1024;

// Reads a format; throws LabelError (Format) naming the file and line of the fault. The path
// must name a regular file (a FIFO, a device such as /dev/zero or a folder is refused
// without being read from), of at most kMaxLabelFormatBytes, not empty, UTF-8 text without
// NUL bytes.
LabelFormat LoadLabelFormat(const QString& path);
LabelFormat ParseLabelFormat(const QString& text, const QString& source);

// A field text split into literal text and placeholders; "{{" and "}}" stand for braces.
// Throws LabelError (Format) for an unbalanced brace or a bad column name.
QList<TemplatePart> ParseTemplate(const QString& text);

// The field text of parts again: ParseTemplate(TemplateText(parts)) reads the same parts
// back (neighbouring literals joined into one).
QString TemplateText(const QList<TemplatePart>& parts);
