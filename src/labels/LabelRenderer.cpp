/*
 * Turns query rows into laid-out labels and draws them either with a QPainter or into a
 * LabelPdfWriter. A LabelRenderer is built once per format: it upper-cases the query's column
 * names and the job's field names, rejects a format that shows a column neither supplies, and
 * works out each element's base font and barcode bar height. It also collects the text groups that
 * have two or more members. For each row, LayOut fills every element's template, fits and shapes
 * text or encodes a barcode (Code 128, or a QR Code where the field allows it), keeps layouts per
 * element by text and size cap, and then brings each group to one size. Paint and PaintFields draw
 * those layouts; LabelPdfDocument writes the fixed elements once, as the shared form, before the
 * first label, and writes the rest per label with its copies. Data, format and output problems are
 * thrown as LabelError.
 */
#include "LabelRenderer.h"

#include "LabelError.h"
#include "NumberPattern.h"
#include "ShownText.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetricsF>
#include <QIODevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

constexpr double kMinFontPoints = 4;       // the floor of a field that names no smallest size
constexpr double kQuietZoneModules = 10;   // Code 128, each side
constexpr double kQrQuietZoneModules = 4;  // QR Code, all round
// The width of one printer dot in millimetres; OnDots, module widths and barcode placement are all
// whole multiples of it.
constexpr double kDotMm = 1 / kPrinterDotsPerMm;
// Millimetres per typographic point (1/72 inch), so 10 points is about 3.53 mm.
constexpr double kPointMm = 25.4 / 72;
// A field keeps the layouts of this many distinct texts; a field whose texts are all
// different (a case number) gains nothing from more, and the job's memory stays flat.
constexpr qsizetype kLayoutsKeptPerField = 256;

LabelError OutputFault(const QString& message) {
    return LabelError(LabelError::Kind::Output, message);
}

// A QDate becomes the start of its day. A string is tried as ISO with milliseconds, then as plain
// ISO, each as given and with spaces turned into 'T', and finally as an ISO date alone. Any other
// type gives nullopt, so a date pattern never formats a number.
std::optional<QDateTime> DateTimeOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDate:
            return value.toDate().startOfDay();
        case QMetaType::QDateTime:
            return value.toDateTime();
        case QMetaType::QString: {
            const QString text = value.toString().trimmed();
            for (const Qt::DateFormat format : {Qt::ISODateWithMs, Qt::ISODate}) {
                QDateTime dateTime = QDateTime::fromString(text, format);
                if (dateTime.isValid()) {
                    return dateTime;
                }
                // Every space is replaced, not only the one between date and time; a date and time
                // written with a space in between reads like the ISO form with a 'T'.
                QString withT = text;
                withT.replace(u' ', u'T');
                dateTime = QDateTime::fromString(withT, format);
                if (dateTime.isValid()) {
                    return dateTime;
                }
            }
            const QDate date = QDate::fromString(text, Qt::ISODate);
            if (date.isValid()) {
                return date.startOfDay();
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// A string is trimmed before parsing, and any other type goes through QVariant's own conversion.
// NaN and infinities are refused, so a number pattern never formats them.
std::optional<double> NumberOf(const QVariant& value) {
    bool ok = false;
    const double number = value.typeId() == QMetaType::QString
                              ? value.toString().trimmed().toDouble(&ok)
                              : value.toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// A font of a field at a size in points, sized in layout dots so that it measures and paints
// the same on every device.
QFont SizedFont(QFont font, double points) {
    // The pixel size is points converted to millimetres and then to layout dots, so a 10 pt field
    // gets about 3.53 mm times kLayoutDotsPerMm pixels. It is never below 1 pixel, so a tiny size
    // still gives a usable font.
    font.setPixelSize(std::max(1, qRound(points * kLayoutDotsPerMm * kPointMm)));
    return font;
}

// The element's own size wins when it is positive; otherwise the format's default size is used.
double FieldPoints(const LabelFormat& format, const LabelElement& element) {
    return element.size > 0 ? element.size : format.fontSize;
}

// The smallest size a field's text is made to fit with, never above its own size.
double SmallestPoints(const LabelElement& element, double points) {
    // For example, with no minSize and 12 pt the floor is 4 pt, but at 3 pt it is 3 pt, so the
    // smallest size is never larger than the starting one.
    return std::min(points, element.minSize > 0 ? element.minSize : kMinFontPoints);
}

QFont BaseFont(const LabelFormat& format, const LabelElement& element) {
    QFont font(element.family.isEmpty() ? format.fontFamily : element.family);
    font.setBold(element.bold);
    font.setItalic(element.italic);
    return font;
}

double Advance(const QFont& base, double points, const QString& text) {
    return QFontMetricsF(SizedFont(base, points)).horizontalAdvance(text);
}

double LineHeight(const QFont& base, double points) {
    return QFontMetricsF(SizedFont(base, points)).height();
}

// The text broken into lines of at most `width` layout dots at a size: at word boundaries
// where it can be, anywhere where a word alone is too wide. `starts` gets where each line
// starts in the text.
QStringList Wrapped(const QFont& base, double points, const QString& text, double width,
                    QList<qsizetype>* starts = nullptr) {
    // Each line's text is trimmed, so the space at a break is not drawn. `starts` holds positions
    // in the untrimmed text, which is what FitText needs to cut the remainder.
    QTextLayout layout(text, SizedFont(base, points));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // createLine returns an invalid line once all the text is placed, so the loop ends with
        // every character on some line.
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        if (starts) {
            *starts << line.textStart();
        }
    }
    layout.endLayout();
    return lines;
}

// The size and the lines of a text in a box of `widthMm` x `heightMm` (0: unbounded): one
// line, made smaller down to `smallest`; then, where the box holds two lines at that size,
// two lines from the largest size whose two lines fit its height; past that the text is cut
// with "…" at the smallest size.
std::pair<double, QStringList> FitText(const QFont& base, double points, double smallest,
                                       const QString& text, double widthMm, double heightMm,
                                       bool mayWrap) {
    // A width of zero or less means the field is unbounded, so the text stays one line at its full
    // size; empty text needs no fitting.
    if (widthMm <= 0 || text.isEmpty()) {
        return {points, {text}};
    }
    const double width = widthMm * kLayoutDotsPerMm;
    // Each try goes straight to the size at which the text would just fit, then in small
    // steps down (a text's width grows a little less than its size because of hinting).
    for (double size = points;;) {
        const double advance = Advance(base, size, text);
        if (advance <= width) {
            return {size, {text}};
        }
        if (size <= smallest) {
            break;
        }
        // For example, at 12 pt with an advance of 1250 dots in a width of 1000, the next try is
        // min(11.76, 12 × 1000/1250 = 9.6) = 9.6 pt. A text that still does not fit then drops at
        // least 2% each step, and the clamp to `smallest` makes that size the last one tried.
        size = std::max(smallest, std::min(size * 0.98, size * width / advance));
    }
    const double height = heightMm * kLayoutDotsPerMm;
    // Two lines are only tried where wrapping is allowed, the box has a height, and two lines at
    // the smallest size fit inside it.
    const bool twoLinesFit = mayWrap && height > 0 && 2 * LineHeight(base, smallest) <= height;
    if (twoLinesFit) {
        // This is the size at which two lines would just fill the height if line height grew in
        // step with size. For example, 10 pt with a line height of 125 dots in a box 200 dots high
        // gives 10 × 200 / 250 = 8 pt.
        const double tallest = points * height / (2 * LineHeight(base, points));
        for (double size = std::max(smallest, std::min(points, tallest));;) {
            if (2 * LineHeight(base, size) <= height) {
                const QStringList lines = Wrapped(base, size, text, width);
                // Wrapping can give three or more lines when the width is small, and those sizes
                // are rejected in favour of a smaller one.
                if (lines.size() <= 2) {
                    return {size, lines};
                }
            }
            if (size <= smallest) {
                break;
            }
            size = std::max(smallest, size * 0.97);
        }
    }
    // Neither fitting worked, so what is returned is at the smallest size: one line cut with "…"
    // when two lines cannot fit, or else the first wrapped line plus the rest of the text cut to
    // the second line.
    const QFontMetricsF metrics(SizedFont(base, smallest));
    if (!twoLinesFit) {
        return {smallest, {metrics.elidedText(text, Qt::ElideRight, width)}};
    }
    QList<qsizetype> starts;
    const QStringList lines = Wrapped(base, smallest, text, width, &starts);
    return {smallest,
            {lines.first(),
             metrics.elidedText(text.mid(starts.value(1)).trimmed(), Qt::ElideRight, width)}};
}

// The lines shaped at a size, aligned in a box (layout dots): each line within the box's
// width by `align`, the lines together within its height by their vertical alignment.
void ShapeLines(const QFont& base, double points, const QRectF& box, Qt::Alignment align,
                FieldLayout& layout) {
    // Line height comes from the font's metrics, and the block is that height times the number of
    // lines. A box with zero height gets no vertical alignment, and its lines start at its top.
    const QFont font = SizedFont(base, points);
    const double lineHeight = QFontMetricsF(font).height();
    const double blockHeight = lineHeight * layout.lines.size();
    double top = box.top();
    if (box.height() > 0) {
        const Qt::Alignment vertical = align & Qt::AlignVertical_Mask;
        if (vertical == Qt::AlignVCenter) {
            top += (box.height() - blockHeight) / 2;
        } else if (vertical == Qt::AlignBottom) {
            top += box.height() - blockHeight;
        }
    }
    layout.glyphs.clear();
    // The width grows to the widest line below, so FieldBox can size an unbounded text field from
    // it.
    layout.textSize = QSizeF(0, blockHeight);
    for (qsizetype i = 0; i < layout.lines.size(); ++i) {
        // Each line is shaped on its own with no line width, so it stays one line. Its glyph runs
        // carry the font and glyph indices that both the painter and the PDF writer draw.
        QTextLayout shaper(layout.lines[i], font);
        shaper.beginLayout();
        QTextLine line = shaper.createLine();
        shaper.endLayout();
        if (!line.isValid()) {
            continue;
        }
        const double advance = line.naturalTextWidth();
        layout.textSize.setWidth(std::max(layout.textSize.width(), advance));
        double x = box.left();
        if (box.width() > 0) {
            const Qt::Alignment horizontal = align & Qt::AlignHorizontal_Mask;
            if (horizontal == Qt::AlignHCenter) {
                x += (box.width() - advance) / 2;
            } else if (horizontal == Qt::AlignRight) {
                x += box.width() - advance;
            }
        }
        // The offset moves the glyph positions to where they belong in the label, so that drawing
        // them later needs no offset of its own.
        const QPointF offset(x, top + i * lineHeight);
        for (QGlyphRun run : line.glyphRuns()) {
            QList<QPointF> positions = run.positions();
            for (QPointF& position : positions) {
                position += offset;
            }
            run.setPositions(positions);
            layout.glyphs << run;
        }
    }
}

// The height of the bars of a barcode field, and so the top of its text, in millimetres.
double BarsHeightMm(const QFont& base, double points, const LabelElement& element) {
    // Without text the bars fill the field. With text they get the field minus one text line, but
    // never less than 40% of the field: a 20 mm field with a 4 mm line gets 16 mm bars, and with a
    // 15 mm line it gets 8 mm.
    if (!element.humanReadable) {
        return element.h;
    }
    const double text = LineHeight(base, points) / kLayoutDotsPerMm;
    return std::max(element.h * 0.4, element.h - text);
}

// A place on the printer's grid of dots, in millimetres.
double OnDots(double mm) {
    // Rounds to the nearest whole multiple of a printer dot, so a barcode's edges meet the
    // printer's grid.
    return std::round(mm / kDotMm) * kDotMm;
}

QString Millimetres(double mm) {
    // One decimal place, for the sizes quoted in error messages.
    return QString::number(mm, 'f', 1);
}

}  // namespace

// A null or invalid value shows as an empty string and never fails. Without a pattern,
// floating-point numbers get up to 15 decimals and no trailing zeros, dates get ISO, and
// date-times get a fixed format. With a pattern, a number pattern needs a value that reads as a
// number, and any other pattern is used as a QDateTime format on a value that reads as a date.
// nullopt means the value does not suit the pattern; Fill turns that into a Data error.
std::optional<QString> FormatLabelValue(const QVariant& value, const QString& pattern) {
    if (value.isNull() || !value.isValid()) {
        return QString();
    }
    if (pattern.isEmpty()) {
        switch (value.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                return FormatNumberPattern(value.toDouble(), QStringLiteral("0.###############"));
            case QMetaType::QDate:
                return value.toDate().toString(Qt::ISODate);
            case QMetaType::QDateTime:
                return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            default:
                return value.toString();
        }
    }
    if (IsNumberPattern(pattern)) {
        const std::optional<double> number = NumberOf(value);
        if (!number) {
            return std::nullopt;
        }
        return FormatNumberPattern(*number, pattern);
    }
    const std::optional<QDateTime> dateTime = DateTimeOf(value);
    if (!dateTime) {
        return std::nullopt;
    }
    return dateTime->toString(pattern);
}

// Names are stored upper-cased, and Fill upper-cases a placeholder before looking it up. A column
// the format shows that is neither returned by the query nor given as a job field stops the job
// here, before any row is read.
LabelRenderer::LabelRenderer(const LabelFormat& format, const QStringList& columns,
                             const QMap<QString, QString>& fields)
    : m_format(format) {
    for (int i = 0; i < columns.size(); ++i) {
        m_columnIndex.insert(columns[i].toUpper(), i);
    }
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        m_fields.insert(it.key().toUpper(), it.value());
    }
    for (const QString& column : format.Columns()) {
        if (!m_columnIndex.contains(column) && !m_fields.contains(column)) {
            throw LabelError(
                LabelError::Kind::Format,
                QStringLiteral("Label format %1 shows {%2}, which the query does not return.")
                    .arg(ShownText(format.source, 200), column));
        }
    }
    // A QMap, so m_groups lists the groups in the order of their names.
    QMap<QString, QList<qsizetype>> groups;
    for (qsizetype i = 0; i < m_format.elements.size(); ++i) {
        const LabelElement& element = m_format.elements[i];
        // m_fonts and m_barsMm run parallel to m_format.elements and are read by element index;
        // non-barcode fields get a bar height of 0.
        m_fonts << BaseFont(m_format, element);
        m_barsMm << (element.kind == LabelElement::Kind::Barcode
                         ? BarsHeightMm(m_fonts.last(), FieldPoints(m_format, element), element)
                         : 0.0);
        if (element.kind == LabelElement::Kind::Text && !element.group.isEmpty()) {
            groups[element.group] << i;
        }
    }
    for (const QList<qsizetype>& members : std::as_const(groups)) {
        // A group with a single member has no other size to match, so it is dropped.
        if (members.size() > 1) {
            m_groups << members;
        }
    }
    // One layout cache per element, indexed like the elements.
    m_layouts.resize(m_format.elements.size());
}

bool LabelRenderer::HasPlaceholders(qsizetype element) const {
    for (const TemplatePart& part : m_format.elements[element].value) {
        if (!part.column.isEmpty()) {
            return true;
        }
    }
    return false;
}

// Literal parts are copied as they are, and each placeholder is replaced by its formatted value. A
// job field takes the place of a query column of the same name. A row shorter than the column list
// gives an invalid QVariant, which shows as empty text.
QString LabelRenderer::Fill(qsizetype index, const QVariantList& row, int rowNumber) const {
    const LabelElement& element = m_format.elements[index];
    QString text;
    for (const TemplatePart& part : element.value) {
        if (part.column.isEmpty()) {
            text += part.literal;
            continue;
        }
        const QString name = part.column.toUpper();
        // A field given with the job stands in for a query column of the same name.
        const QVariant value = m_fields.contains(name) ? QVariant(m_fields.value(name))
                                                       : row.value(m_columnIndex.value(name));
        // The error carries the row number and the element's line in the format, so the user can
        // find both the data and the field.
        const std::optional<QString> shown = FormatLabelValue(value, part.pattern);
        if (!shown) {
            throw LabelError(
                LabelError::Kind::Data,
                QStringLiteral("Row %1: the value \"%2\" of {%3} does not suit the pattern \"%4\" "
                               "(label format %5, line %6).")
                    .arg(rowNumber)
                    .arg(ShownText(value.toString(), 40), part.column, ShownText(part.pattern, 40),
                         ShownText(m_format.source, 200))
                    .arg(element.lineNumber),
                element.lineNumber);
        }
        text += *shown;
    }
    return text;
}

// Lines and boxes have nothing that depends on the row, so they get an empty layout.
FieldLayout LabelRenderer::Layout(qsizetype index, const QString& text, int rowNumber,
                                  double capPoints) const {
    switch (m_format.elements[index].kind) {
        case LabelElement::Kind::Text:
            return TextLayout(index, text, capPoints);
        case LabelElement::Kind::Barcode:
            return BarcodeLayout(index, text, rowNumber);
        case LabelElement::Kind::Line:
        case LabelElement::Kind::Box:
            break;
    }
    return {};
}

// A positive cap holds the size down to the group's common size. The smallest size is worked out
// from the capped size, so a cap below the field's minimum is still kept.
FieldLayout LabelRenderer::TextLayout(qsizetype index, const QString& text,
                                      double capPoints) const {
    const LabelElement& element = m_format.elements[index];
    double points = FieldPoints(m_format, element);
    if (capPoints > 0) {
        points = std::min(points, capPoints);
    }
    FieldLayout layout;
    layout.text = text;
    std::tie(layout.fontPoints, layout.lines) = FitText(
        m_fonts[index], points, SmallestPoints(element, points), text, element.w, element.h, true);
    const double k = kLayoutDotsPerMm;
    ShapeLines(m_fonts[index], layout.fontPoints,
               QRectF(element.x * k, element.y * k, element.w * k, element.h * k),
               element.align | element.verticalAlign, layout);
    return layout;
}

// The key is the text plus the cap in hundredths of a point, so caps that differ by less than
// 0.005 share one entry. The row number only goes into error messages, so one row's layout is
// reused for any row with the same text. The reference points into the field's hash; a later
// insert or clear for the same field can move or drop it, so callers copy it first.
const FieldLayout& LabelRenderer::CachedLayout(qsizetype index, const QString& text, int rowNumber,
                                               double capPoints) const {
    QHash<std::pair<QString, int>, FieldLayout>& kept = m_layouts[index];
    const std::pair<QString, int> key(text, qRound(capPoints * 100));
    const auto found = kept.constFind(key);
    if (found != kept.cend()) {
        return found.value();
    }
    // A full cache is emptied as a whole rather than losing one entry, which keeps this step
    // cheap; a field whose texts do repeat soon fills it again.
    if (kept.size() >= kLayoutsKeptPerField) {
        kept.clear();
    }
    return kept.insert(key, Layout(index, text, rowNumber, capPoints)).value();
}

// A first pass lays out every field at its own size, with empty layouts for lines and boxes so
// that indices stay aligned with the elements.
QList<FieldLayout> LabelRenderer::LayOut(const QVariantList& row, int rowNumber) const {
    const qsizetype fields = m_format.elements.size();
    QList<FieldLayout> layouts;
    layouts.reserve(fields);
    for (qsizetype i = 0; i < fields; ++i) {
        const LabelElement& element = m_format.elements[i];
        if (element.kind == LabelElement::Kind::Line || element.kind == LabelElement::Kind::Box) {
            layouts << FieldLayout();
            continue;
        }
        layouts << CachedLayout(i, Fill(i, row, rowNumber), rowNumber, 0);
    }
    // The texts of a group take the size of the member that needs the smallest.
    for (const QList<qsizetype>& members : m_groups) {
        double size = std::numeric_limits<double>::max();
        for (const qsizetype member : members) {
            size = std::min(size, layouts[member].fontPoints);
        }
        for (const qsizetype member : members) {
            if (layouts[member].fontPoints > size + 0.005) {
                layouts[member] = CachedLayout(member, layouts[member].text, rowNumber, size);
            }
        }
    }
    return layouts;
}

// Code 128 is always tried first. Its error stops the job when the field has no QR fallback, and
// empty text never falls back to a QR Code.
FieldLayout LabelRenderer::BarcodeLayout(qsizetype index, const QString& text,
                                         int rowNumber) const {
    const LabelElement& element = m_format.elements[index];
    const auto fault = [&](const QString& why) {
        return LabelError(LabelError::Kind::Data,
                          QStringLiteral("Row %1: the barcode \"%2\" of the field %3 cannot be "
                                         "printed: %4 (label format %5, line %6).")
                              .arg(rowNumber)
                              .arg(ShownText(text, 60), ShownText(TemplateText(element.value), 60),
                                   why, ShownText(m_format.source, 200))
                              .arg(element.lineNumber),
                          element.lineNumber);
    };
    QString error;
    const std::optional<EncodedBarcode> linear = EncodeCode128(text, error);
    if (!linear && (!element.qrFallback || text.isEmpty())) {
        throw fault(error);
    }
    FieldLayout layout;
    layout.text = text;
    const double points = FieldPoints(m_format, element);
    // The widest module, in whole printer dots, at which the symbol and its quiet zones fit
    // the field's width.
    const double linearModules = linear ? linear->modules + 2 * kQuietZoneModules : 0;
    const int linearDots =
        linear ? std::min(kMaxModuleDots,
                          static_cast<int>(std::floor(element.w / (linearModules * kDotMm))))
               : 0;
    const EncodedBarcode* chosen = linear ? &*linear : nullptr;
    std::optional<EncodedBarcode> qr;
    layout.moduleDots = linearDots;
    // A linear symbol's text has one line under the bars; a QR Code's may have two.
    double textHeightMm = element.h - m_barsMm[index];
    // A QR Code is used when Code 128 failed or its module would be narrower than the printer can
    // print.
    if (linearDots < kMinModuleDots) {
        const QString tooWide =
            !linear ? QStringLiteral("as Code 128: %1").arg(error)
                    : QStringLiteral(
                          "at the narrowest module a 203 dpi printer prints (%1 dots, %2 mm) its "
                          "Code 128 symbol needs %3 mm, and the field is %4 mm wide")
                          .arg(kMinModuleDots)
                          .arg(QString::number(kMinModuleDots * kDotMm, 'f', 2),
                               Millimetres(linearModules * kMinModuleDots * kDotMm),
                               Millimetres(element.w));
        if (!element.qrFallback) {
            throw fault(tooWide);
        }
        qr = EncodeQrCode(text, error);
        if (!qr) {
            throw fault(tooWide + QStringLiteral("; no QR Code either: ") + error);
        }
        // A QR Code's text gets at most half the field's height, on up to two lines. The height it
        // really takes, from its line count, decides how much is left for the symbol.
        if (element.humanReadable) {
            std::tie(layout.fontPoints, layout.lines) =
                FitText(m_fonts[index], points, SmallestPoints(element, points), text, element.w,
                        element.h / 2, true);
            textHeightMm = LineHeight(m_fonts[index], layout.fontPoints) * layout.lines.size() /
                           kLayoutDotsPerMm;
        } else {
            textHeightMm = 0;
        }
        // The symbol is square, so its side is the smaller of the width and the height left above
        // the text.
        const double side = std::min(element.w, element.h - textHeightMm);
        const double qrModules = qr->modules + 2 * kQrQuietZoneModules;
        const int qrDots =
            std::min(kMaxModuleDots, static_cast<int>(std::floor(side / (qrModules * kDotMm))));
        if (qrDots < kMinModuleDots) {
            throw fault(
                tooWide +
                QStringLiteral("; as a QR Code it needs %1 mm square, and the field has "
                               "%2 mm")
                    .arg(Millimetres(qrModules * kMinModuleDots * kDotMm), Millimetres(side)));
        }
        chosen = &*qr;
        layout.qr = true;
        layout.moduleDots = qrDots;
        // The symbol and its text right below it, together in the middle of the field.
        const double symbolMm = qrModules * qrDots * kDotMm;
        // symbolMm includes the quiet zone, so the symbol and its text are centred as one block.
        // Starting on a printer dot keeps every module edge on the grid, since each module is a
        // whole number of dots.
        layout.symbolTop = OnDots(element.y + (element.h - symbolMm - textHeightMm) / 2);
        if (element.humanReadable) {
            const double k = kLayoutDotsPerMm;
            // A box with zero height means the lines start right under the symbol's quiet zone,
            // with no vertical alignment.
            ShapeLines(m_fonts[index], layout.fontPoints,
                       QRectF(element.x * k, (layout.symbolTop + symbolMm) * k, element.w * k, 0),
                       Qt::AlignHCenter, layout);
        }
    } else if (element.humanReadable) {
        // A Code 128 text is kept to one line (height 0, no wrapping) and is centred in the band
        // under the bars, starting at that band's top.
        std::tie(layout.fontPoints, layout.lines) = FitText(
            m_fonts[index], points, SmallestPoints(element, points), text, element.w, 0, false);
        const double k = kLayoutDotsPerMm;
        ShapeLines(m_fonts[index], layout.fontPoints,
                   QRectF(element.x * k, (element.y + m_barsMm[index]) * k, element.w * k,
                          textHeightMm * k),
                   Qt::AlignHCenter, layout);
    }
    // Bars are stored compactly as 16-bit module counts, two per bar for Code 128 (x, width) and
    // four for a QR Code (x, y, width, height), in the order BarRects reads them back.
    layout.modules = static_cast<int>(chosen->modules);
    layout.rows = chosen->rows;
    layout.cells.reserve(chosen->bars.size() * (layout.qr ? 4 : 2));
    for (const QRectF& bar : chosen->bars) {
        layout.cells << static_cast<quint16>(bar.x());
        if (layout.qr) {
            layout.cells << static_cast<quint16>(bar.y());
        }
        layout.cells << static_cast<quint16>(bar.width());
        if (layout.qr) {
            layout.cells << static_cast<quint16>(bar.height());
        }
    }
    return layout;
}

// Pairs each element with its filled text and layout, so the label can be painted or written later
// without the row.
PreparedLabel LabelRenderer::Prepare(const QVariantList& row, int rowNumber) const {
    const QList<FieldLayout> layouts = LayOut(row, rowNumber);
    PreparedLabel label;
    label.reserve(m_format.elements.size());
    for (qsizetype i = 0; i < m_format.elements.size(); ++i) {
        label << PreparedElement{m_format.elements[i], layouts[i].text, layouts[i]};
    }
    return label;
}

// Layouts are in layout dots, so the painter is scaled to the device's dots per millimetre.
// save/restore hands the painter back unchanged, and a label with fewer entries than the format
// paints only those it has.
void LabelRenderer::Paint(QPainter& painter, const PreparedLabel& label, double dotsPerMm) const {
    painter.save();
    painter.scale(dotsPerMm / kLayoutDotsPerMm, dotsPerMm / kLayoutDotsPerMm);
    for (qsizetype i = 0; i < label.size() && i < m_format.elements.size(); ++i) {
        PaintField(painter, i, label[i].layout);
    }
    painter.restore();
}

// No scaling here: the caller's painter must already work in layout dots.
void LabelRenderer::PaintFields(QPainter& painter, const QList<FieldLayout>& layouts) const {
    for (qsizetype i = 0; i < layouts.size() && i < m_format.elements.size(); ++i) {
        PaintField(painter, i, layouts[i]);
    }
}

// Pen widths and coordinates are converted from millimetres to layout dots, the same units as the
// shaped glyphs.
void LabelRenderer::PaintField(QPainter& painter, qsizetype index,
                               const FieldLayout& layout) const {
    const LabelElement& element = m_format.elements[index];
    const double k = kLayoutDotsPerMm;
    switch (element.kind) {
        case LabelElement::Kind::Text:
            PaintText(painter, layout);
            break;
        case LabelElement::Kind::Barcode:
            PaintBarcode(painter, element, layout);
            break;
        case LabelElement::Kind::Line:
            painter.setPen(QPen(Qt::black, element.lineWidth * k));
            painter.setBrush(Qt::NoBrush);
            painter.drawLine(QPointF(element.x * k, element.y * k),
                             QPointF(element.x2 * k, element.y2 * k));
            break;
        case LabelElement::Kind::Box:
            painter.setPen(QPen(Qt::black, element.lineWidth * k));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(element.x * k, element.y * k, element.w * k, element.h * k));
            break;
    }
}

// The glyphs were shaped and placed when the field was laid out: painting only draws them.
void LabelRenderer::PaintText(QPainter& painter, const FieldLayout& layout) const {
    if (layout.glyphs.isEmpty()) {
        return;
    }
    // The glyph positions are already absolute, so each run is drawn from the origin.
    painter.setPen(Qt::black);
    for (const QGlyphRun& run : layout.glyphs) {
        painter.drawGlyphRun(QPointF(), run);
    }
}

QList<QRectF> LabelRenderer::BarRects(const LabelElement& element,
                                      const FieldLayout& layout) const {
    // The index is found from the element's address, so `element` must be a reference into
    // m_format.elements; a copy would give a meaningless index.
    const qsizetype index = &element - m_format.elements.constData();
    const double k = kLayoutDotsPerMm;
    const double barsMm = m_barsMm[index];
    // The symbol is centred in its field and starts on a printer dot, so that every bar
    // edge falls between two dots.
    const double module = layout.moduleDots * kDotMm;
    const double quiet = layout.qr ? kQrQuietZoneModules : kQuietZoneModules;
    // symbolMm counts the quiet zone on both sides. `left` is the first module's edge: the centred
    // start plus the left quiet zone. For example, a 45 mm symbol in a 50 mm field starts 2.5 mm
    // in, and its bars begin one quiet zone after that.
    const double symbolMm = (layout.modules + 2 * quiet) * module;
    const double left = OnDots(element.x + (element.w - symbolMm) / 2 + quiet * module);
    // Plain rectangles: a PDF page then holds one short "re" per bar instead of a path of
    // four lines each, which keeps pages small to write and to compress.
    QList<QRectF> bars;
    bars.reserve(layout.cells.size() / 2);
    if (layout.qr) {
        // symbolTop is on a printer dot and each module is whole dots, so every QR cell lands on
        // the grid.
        const double top = layout.symbolTop + quiet * module;
        for (qsizetype i = 0; i + 3 < layout.cells.size(); i += 4) {
            bars.append(QRectF((left + layout.cells[i] * module) * k,
                               (top + layout.cells[i + 1] * module) * k,
                               layout.cells[i + 2] * module * k, layout.cells[i + 3] * module * k));
        }
    } else {
        for (qsizetype i = 0; i + 1 < layout.cells.size(); i += 2) {
            // Code 128 bars all start at the field's top and reach the bar height worked out in
            // the constructor.
            bars.append(QRectF((left + layout.cells[i] * module) * k, element.y * k,
                               layout.cells[i + 1] * module * k, barsMm * k));
        }
    }
    return bars;
}

void LabelRenderer::PaintBarcode(QPainter& painter, const LabelElement& element,
                                 const FieldLayout& layout) const {
    // The text is drawn before the bars.
    if (element.humanReadable) {
        PaintText(painter, layout);
    }
    const QList<QRectF> bars = BarRects(element, layout);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // All bars are drawn in one call rather than one call per bar.
    painter.drawRects(bars.constData(), int(bars.size()));
    // The brush is reset so that nothing the caller paints next is filled by accident.
    painter.setBrush(Qt::NoBrush);
}

// A field is fixed when it looks the same on every label: lines and boxes always, and text or
// barcodes only without placeholders and outside any group, since a group member's size can change
// from row to row. Fixed fields are written once, into the shared form.
bool LabelRenderer::IsFixed(qsizetype index) const {
    const LabelElement& element = m_format.elements[index];
    switch (element.kind) {
        case LabelElement::Kind::Line:
        case LabelElement::Kind::Box:
            return true;
        case LabelElement::Kind::Text:
        case LabelElement::Kind::Barcode:
            break;
    }
    return !HasPlaceholders(index) && element.group.isEmpty();
}

// Writes the field into the PDF with the same geometry PaintField paints, in layout dots as the
// writer expects.
void LabelRenderer::WriteField(LabelPdfWriter& pdf, qsizetype index,
                               const FieldLayout& layout) const {
    const LabelElement& element = m_format.elements[index];
    const double k = kLayoutDotsPerMm;
    switch (element.kind) {
        case LabelElement::Kind::Text:
            for (const QGlyphRun& run : layout.glyphs) {
                pdf.Glyphs(run);
            }
            break;
        case LabelElement::Kind::Barcode:
            if (element.humanReadable) {
                for (const QGlyphRun& run : layout.glyphs) {
                    pdf.Glyphs(run);
                }
            }
            pdf.FillRects(BarRects(element, layout));
            break;
        case LabelElement::Kind::Line:
            pdf.Line(QPointF(element.x * k, element.y * k), QPointF(element.x2 * k, element.y2 * k),
                     element.lineWidth * k);
            break;
        case LabelElement::Kind::Box:
            pdf.Outline(QRectF(element.x * k, element.y * k, element.w * k, element.h * k),
                        element.lineWidth * k);
            break;
    }
}

// Whether each field is fixed is worked out once, because AddPrepared asks it for every field of
// every label.
LabelPdfDocument::LabelPdfDocument(QIODevice& device, const LabelRenderer& renderer, int copies,
                                   const QString& title)
    : m_renderer(renderer),
      m_copies(copies),
      m_writer(device, renderer.format().widthMm, renderer.format().heightMm, title) {
    for (qsizetype i = 0; i < renderer.format().elements.size(); ++i) {
        m_fixed << renderer.IsFixed(i);
    }
}

void LabelPdfDocument::Add(const QVariantList& row) {
    // Row numbers start at 1 and are clamped to int's range, since they only appear in messages.
    const int rowNumber =
        static_cast<int>(std::min<qsizetype>(m_labels + 1, std::numeric_limits<int>::max()));
    AddPrepared(m_renderer.LayOut(row, rowNumber));
}

// Only as many fields as both the layouts and the format have are written.
void LabelPdfDocument::AddPrepared(const QList<FieldLayout>& layouts) {
    const qsizetype fields = std::min(layouts.size(), m_fixed.size());
    // The shared form is written from the first label's layouts, which is enough because a fixed
    // field is laid out the same for every row. No form is written when no field is fixed.
    if (m_labels == 0 && m_fixed.contains(true)) {
        m_writer.BeginShared();
        for (qsizetype i = 0; i < fields; ++i) {
            if (m_fixed[i]) {
                m_renderer.WriteField(m_writer, i, layouts[i]);
            }
        }
        m_writer.EndShared();
    }
    m_writer.BeginLabel();
    for (qsizetype i = 0; i < fields; ++i) {
        if (!m_fixed[i]) {
            m_renderer.WriteField(m_writer, i, layouts[i]);
        }
    }
    m_writer.EndLabel(m_copies);
    // The writer keeps its failure, so it is checked after each label, and m_labels only counts
    // labels that were written.
    if (m_writer.failed()) {
        throw OutputFault(QStringLiteral("Cannot write the PDF document."));
    }
    ++m_labels;
}

void LabelPdfDocument::Finish() {
    if (!m_writer.Finish()) {
        throw OutputFault(QStringLiteral("Cannot finish the PDF document."));
    }
}

// The labels are already laid out, so their layouts are copied out of the prepared elements and
// added without going back to any row.
void WriteLabelsPdf(QIODevice& device, const LabelRenderer& renderer,
                    const QList<PreparedLabel>& labels, int copies, const QString& title) {
    LabelPdfDocument document(device, renderer, copies, title);
    for (const PreparedLabel& label : labels) {
        QList<FieldLayout> layouts;
        layouts.reserve(label.size());
        for (const PreparedElement& element : label) {
            layouts << element.layout;
        }
        document.AddPrepared(layouts);
    }
    document.Finish();
}

// Returns the field's box in millimetres.
QRectF LabelRenderer::FieldBox(qsizetype index, const FieldLayout& layout) const {
    const LabelElement& element = m_format.elements[index];
    switch (element.kind) {
        case LabelElement::Kind::Text: {
            QRectF box(element.x, element.y, element.w, element.h);
            if (box.width() <= 0) {
                // A text field with no width takes its widest line plus one layout dot, and one
                // with no height takes its block of lines.
                box.setWidth((layout.textSize.width() + 1) / kLayoutDotsPerMm);
            }
            if (box.height() <= 0) {
                box.setHeight(layout.textSize.height() / kLayoutDotsPerMm);
            }
            return box;
        }
        case LabelElement::Kind::Barcode:
        case LabelElement::Kind::Box:
            return QRectF(element.x, element.y, element.w, element.h);
        case LabelElement::Kind::Line:
            // A line's box runs between its two ends and is normalized, so it is valid whichever
            // way the line is drawn.
            return QRectF(QPointF(element.x, element.y), QPointF(element.x2, element.y2))
                .normalized();
    }
    return {};
}
