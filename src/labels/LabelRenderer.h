#pragma once

#include "Code128.h"
#include "LabelFormat.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QIODevice;
class QPainter;

// A value as a label shows it. No pattern: numbers in their shortest form, dates as
// yyyy-MM-dd, texts as they are, null as nothing. A number pattern ("0.00") needs a
// number, a date pattern ("yyyy/MM/dd") a date or a text holding an ISO date or date
// and time. std::nullopt when the value does not suit the pattern.
std::optional<QString> FormatLabelValue(const QVariant& value, const QString& pattern);

// One field of one label, ready to paint. It holds its own copy of the field, so a
// prepared label stays whole whatever happens to the format it was made from.
struct PreparedElement {
    LabelElement element;
    QString text;
    EncodedBarcode barcode;
};
using PreparedLabel = QList<PreparedElement>;

// Fills a format with the rows of a query. Everything that can fail (a column the
// format names but the query lacks, a value that does not suit its pattern, a barcode
// that cannot be encoded) fails while preparing, before anything is painted.
// The renderer works on its own copy of the format, taken when it is made: an editor may
// change or drop its format afterwards, and the renderer goes on with what it was made with.
class LabelRenderer {
public:
    // `fields`: values by name that stand in for (or beside) the query's columns.
    // Throws LabelError (Format) when the format names a column that neither the query
    // nor the fields provide.
    LabelRenderer(const LabelFormat& format, const QStringList& columns,
                  const QMap<QString, QString>& fields);

    // Throws LabelError (Data) naming the row (1-based) and the field's line.
    PreparedLabel Prepare(const QVariantList& row, int rowNumber) const;

    // Paints one label with its top left corner at the painter's origin.
    void Paint(QPainter& painter, const PreparedLabel& label, double dotsPerMm) const;

    const LabelFormat& format() const { return m_format; }

private:
    QString Fill(const LabelElement& element, const QVariantList& row, int rowNumber) const;

    LabelFormat m_format;
    QHash<QString, int> m_columnIndex;  // upper-case column name -> index in a row
    QMap<QString, QString> m_fields;    // upper-case name -> value
};

// Writes the prepared labels as one PDF document, one page per label and copy (each
// label's copies one after the other). Throws LabelError (Output) when the document
// cannot be written.
void WriteLabelsPdf(QIODevice& device, const LabelRenderer& renderer,
                    const QList<PreparedLabel>& labels, int copies, const QString& title);
