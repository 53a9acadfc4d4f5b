#pragma once

#include "Code128.h"
#include "LabelFormat.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;
class QPainter;

// A value as a label shows it. No pattern: numbers in their shortest form, dates as
// yyyy-MM-dd, texts as they are, null as nothing. A number pattern ("0.00") needs a
// number, a date pattern ("yyyy/MM/dd") a date or a text holding an ISO date or date
// and time. std::nullopt when the value does not suit the pattern.
std::optional<QString> FormatLabelValue(const QVariant& value, const QString& pattern);

// Barcodes print for a 203 dpi label printer: a module is a whole number of its dots, at
// least 2 (0.25 mm) and at most 4 (0.5 mm), and a symbol starts on a whole dot.
inline constexpr double kPrinterDotsPerMm = 203 / 25.4;
inline constexpr int kMinModuleDots = 2;
inline constexpr int kMaxModuleDots = 4;

// Labels are laid out and painted in dots of 1/1200 inch (the PDF's resolution); a painter
// on another device is scaled to them.
inline constexpr double kLayoutDotsPerMm = 1200 / 25.4;

// How one field of one label is painted, worked out once for its text. Measures are in
// millimetres; a font size in points.
struct FieldLayout {
    QString text;           // the field's text, filled
    QString shown;          // text fields: as painted (cut with "…" when even 4 pt is too wide)
    double fontPoints = 0;  // text fields and a barcode's text: the size it is painted at
    float advance = 0;      // the shown text's width, in layout dots
    float ascent = 0;       // the font's ascent at that size, in layout dots
    int moduleDots = 0;     // barcodes: the module in printer dots
    bool qr = false;        // barcodes: printed as a QR Code (the field's fallback)
    int modules = 0;        // barcodes: the symbol's width in modules, without quiet zones
    int rows = 1;           // barcodes: its height in modules (1: a linear symbol)
    QList<quint16> cells;   // barcodes: x, width (linear) or x, y, width, height (QR) of each
                            // dark part, in modules
};

// One field of one label, ready to paint. It holds its own copy of the field, so a
// prepared label stays whole whatever happens to the format it was made from.
struct PreparedElement {
    LabelElement element;
    QString text;
    FieldLayout layout;
};
using PreparedLabel = QList<PreparedElement>;

// Fills a format with the rows of a query. Everything that can fail (a column the
// format names but the query lacks, a value that does not suit its pattern, a barcode
// that cannot be encoded or does not fit its field at a printable module) fails while
// preparing, before anything is painted.
// The renderer works on its own copy of the format, taken when it is made: an editor may
// change or drop its format afterwards, and the renderer goes on with what it was made with.
class LabelRenderer {
public:
    // `fields`: values by name that stand in for (or beside) the query's columns.
    // Throws LabelError (Format) when the format names a column that neither the query
    // nor the fields provide.
    LabelRenderer(const LabelFormat& format, const QStringList& columns,
                  const QMap<QString, QString>& fields);

    // Throws LabelError (Data) naming the row (1-based), the field's line and, for a
    // barcode too wide for its field, the widths.
    PreparedLabel Prepare(const QVariantList& row, int rowNumber) const;

    // Paints one label with its top left corner at the painter's origin.
    void Paint(QPainter& painter, const PreparedLabel& label, double dotsPerMm) const;

    const LabelFormat& format() const { return m_format; }

    // The parts of Prepare and Paint, for a job that keeps one layout per distinct text
    // (LabelBatch). `element` is an index into format().elements.
    bool HasPlaceholders(qsizetype element) const;
    QString Fill(qsizetype element, const QVariantList& row, int rowNumber) const;
    FieldLayout Layout(qsizetype element, const QString& text, int rowNumber) const;
    // Paints a field with the painter's units in layout dots (kLayoutDotsPerMm).
    void PaintField(QPainter& painter, qsizetype element, const FieldLayout& layout) const;
    // The box a field takes on the label, in millimetres from its top left corner: a text
    // field's box as it is painted (where the field gives no width or height, its text's),
    // a barcode's or a box's field, the rectangle between a line's ends. An editor picks
    // fields with it.
    QRectF FieldBox(qsizetype element, const FieldLayout& layout) const;

private:
    FieldLayout TextLayout(const LabelElement& element, const QString& text) const;
    FieldLayout BarcodeLayout(const LabelElement& element, const QString& text,
                              int rowNumber) const;
    void PaintText(QPainter& painter, const LabelElement& element, const FieldLayout& layout) const;
    void PaintBarcode(QPainter& painter, const LabelElement& element,
                      const FieldLayout& layout) const;

    const QFont& SizedFontOf(qsizetype element, double points) const;

    LabelFormat m_format;
    QList<QFont> m_fonts;                        // each field's font as the format gives it
    mutable QHash<quint64, QFont> m_sizedFonts;  // field and size -> its font, made once
    QList<double> m_barsMm;                      // each barcode field's bar height
    QHash<QString, int> m_columnIndex;           // upper-case column name -> index in a row
    QMap<QString, QString> m_fields;             // upper-case name -> value
};

// The labels of one job, checked as they are added and painted page by page as the
// document is written. A field's layout is worked out once for each distinct text it
// shows; a label keeps only which layout each of its fields uses, so a job of a hundred
// thousand labels holds their texts and barcodes once and no painted page.
class LabelBatch {
public:
    explicit LabelBatch(const LabelRenderer& renderer);

    // Fills and lays out the next row's label. Throws LabelError (Data) naming the row.
    void Add(const QVariantList& row);
    qsizetype size() const { return m_labels; }

    // Writes the labels as one PDF document, one page per label and copy (each label's
    // copies one after the other), each page written out as soon as it is drawn. Throws
    // LabelError (Output) when the document cannot be written. `pageDrawn`, when given, is
    // told the pages drawn and the document's pages: 0 before the first, then after each.
    using PageDrawn = std::function<void(qint64 drawn, qint64 pages)>;
    void WritePdf(QIODevice& device, int copies, const QString& title,
                  const PageDrawn& pageDrawn = {}) const;

private:
    const LabelRenderer& m_renderer;
    QList<qsizetype> m_variable;           // the fields with placeholders
    QList<FieldLayout> m_fixed;            // every field's layout when it has no placeholder
    QList<QHash<QString, qint32>> m_seen;  // per variable field: text -> layout
    QList<QList<FieldLayout>> m_layouts;   // per variable field: its distinct layouts
    std::vector<qint32> m_cells;           // per label, per variable field: its layout
    qsizetype m_labels = 0;
};

// Writes the prepared labels as one PDF document, one page per label and copy (each
// label's copies one after the other). Throws LabelError (Output) when the document
// cannot be written.
void WriteLabelsPdf(QIODevice& device, const LabelRenderer& renderer,
                    const QList<PreparedLabel>& labels, int copies, const QString& title);
