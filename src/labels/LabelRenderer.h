#pragma once

#include "Code128.h"
#include "LabelFormat.h"
#include "LabelPdfWriter.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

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
// millimetres unless they say otherwise; a font size in points.
struct FieldLayout {
    QString text;             // the field's text, filled
    QStringList lines;        // text fields and a barcode's text: the lines as painted (one, or
                              // two when the text wraps; the last cut with "…" when even that
                              // is too wide at the smallest size)
    double fontPoints = 0;    // text fields and a barcode's text: the size it is painted at
    QList<QGlyphRun> glyphs;  // those lines shaped once, each glyph placed in layout dots from
                              // the label's top left corner
    QSizeF textSize;          // the lines' width and height, in layout dots
    int moduleDots = 0;       // barcodes: the module in printer dots
    bool qr = false;          // barcodes: printed as a QR Code (the field's fallback)
    int modules = 0;          // barcodes: the symbol's width in modules, without quiet zones
    int rows = 1;             // barcodes: its height in modules (1: a linear symbol)
    double symbolTop = 0;     // barcodes: the top of the QR Code's quiet zone
    QList<quint16> cells;     // barcodes: x, width (linear) or x, y, width, height (QR) of each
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

    // Every field's layout for one row, the texts of a group at one size. A field's layout
    // is worked out once for each distinct text it shows (up to a bound, so that a job of
    // distinct values keeps no more than a few hundred per field). Throws as Prepare.
    QList<FieldLayout> LayOut(const QVariantList& row, int rowNumber) const;

    // Paints one label with its top left corner at the painter's origin.
    void Paint(QPainter& painter, const PreparedLabel& label, double dotsPerMm) const;

    const LabelFormat& format() const { return m_format; }

    // The parts of Prepare and Paint. `element` is an index into format().elements.
    bool HasPlaceholders(qsizetype element) const;
    QString Fill(qsizetype element, const QVariantList& row, int rowNumber) const;
    // The layout of a field for a text; `capPoints` (when above 0) is the largest size its
    // text may have: the size of the field's group.
    FieldLayout Layout(qsizetype element, const QString& text, int rowNumber,
                       double capPoints = 0) const;
    // Paints a field with the painter's units in layout dots (kLayoutDotsPerMm).
    void PaintField(QPainter& painter, qsizetype element, const FieldLayout& layout) const;
    // Paints every field of a label laid out by LayOut, in layout dots.
    void PaintFields(QPainter& painter, const QList<FieldLayout>& layouts) const;
    // Draws a field into a PDF document as PaintField paints it.
    void WriteField(LabelPdfWriter& pdf, qsizetype element, const FieldLayout& layout) const;
    // Whether a field looks the same on every label (a line, a box, a caption), so that a
    // document can draw it once for all.
    bool IsFixed(qsizetype element) const;
    // The box a field takes on the label, in millimetres from its top left corner: a text
    // field's box as it is painted (where the field gives no width or height, its text's),
    // a barcode's or a box's field, the rectangle between a line's ends. An editor picks
    // fields with it.
    QRectF FieldBox(qsizetype element, const FieldLayout& layout) const;

private:
    FieldLayout TextLayout(qsizetype index, const QString& text, double capPoints) const;
    FieldLayout BarcodeLayout(qsizetype index, const QString& text, int rowNumber) const;
    const FieldLayout& CachedLayout(qsizetype index, const QString& text, int rowNumber,
                                    double capPoints) const;
    void PaintText(QPainter& painter, const FieldLayout& layout) const;
    void PaintBarcode(QPainter& painter, const LabelElement& element,
                      const FieldLayout& layout) const;
    // A barcode's dark bars or modules, in layout dots.
    QList<QRectF> BarRects(const LabelElement& element, const FieldLayout& layout) const;

    LabelFormat m_format;
    QList<QFont> m_fonts;               // each field's font as the format gives it
    QList<double> m_barsMm;             // each barcode field's bar height
    QList<QList<qsizetype>> m_groups;   // the fields of each group, in the format's order
    QHash<QString, int> m_columnIndex;  // upper-case column name -> index in a row
    QMap<QString, QString> m_fields;    // upper-case name -> value
    // Per field: (text, size cap in hundredths of a point) -> its layout.
    mutable QList<QHash<std::pair<QString, int>, FieldLayout>> m_layouts;
};

// A PDF document of labels written as the rows come: each row's label is laid out and
// drawn, and its page (its copies: pages that show the same content) written out at once, so
// the document keeps nothing of a label once it is written. What every label shows alike is
// written once (LabelPdfWriter).
class LabelPdfDocument {
public:
    LabelPdfDocument(QIODevice& device, const LabelRenderer& renderer, int copies,
                     const QString& title);

    // The next row's label. Throws LabelError (Data) naming the row, or (Output).
    void Add(const QVariantList& row);
    // Draws a label already laid out, with its copies.
    void AddPrepared(const QList<FieldLayout>& layouts);
    qsizetype size() const { return m_labels; }

    // Ends the document. Throws LabelError (Output) when it cannot be written.
    void Finish();

private:
    const LabelRenderer& m_renderer;
    int m_copies;
    LabelPdfWriter m_writer;
    QList<bool> m_fixed;  // per field: drawn once for all labels
    qsizetype m_labels = 0;
};

// Writes the prepared labels as one PDF document, one page per label and copy (each
// label's copies one after the other). Throws LabelError (Output) when the document
// cannot be written.
void WriteLabelsPdf(QIODevice& device, const LabelRenderer& renderer,
                    const QList<PreparedLabel>& labels, int copies, const QString& title);
