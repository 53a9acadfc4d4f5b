#include "LabelRenderer.h"

#include "LabelError.h"
#include "NumberPattern.h"
#include "ShownText.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetricsF>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMinFontPoints = 4;
constexpr double kQuietZoneModules = 10;   // Code 128, each side
constexpr double kQrQuietZoneModules = 4;  // QR Code, all round
constexpr int kPdfResolution = 1200;
constexpr double kDotMm = 1 / kPrinterDotsPerMm;
constexpr double kPointMm = 25.4 / 72;

LabelError OutputFault(const QString& message) {
    return LabelError(LabelError::Kind::Output, message);
}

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
    font.setPixelSize(std::max(1, qRound(points * kLayoutDotsPerMm * kPointMm)));
    return font;
}

double FieldPoints(const LabelFormat& format, const LabelElement& element) {
    return element.size > 0 ? element.size : format.fontSize;
}

QFont BaseFont(const LabelFormat& format, const LabelElement& element) {
    QFont font(element.family.isEmpty() ? format.fontFamily : element.family);
    font.setBold(element.bold);
    font.setItalic(element.italic);
    return font;
}

// The size (down to a floor) at which the text fits the width, and the text as it is then
// shown: cut with "…" when even the floor is too wide.
void FitText(const QFont& base, double points, const QString& text, double widthMm,
             FieldLayout& layout) {
    layout.fontPoints = points;
    layout.shown = text;
    const double width = widthMm * kLayoutDotsPerMm;
    while (true) {
        const QFontMetricsF metrics(SizedFont(base, layout.fontPoints));
        const double advance = metrics.horizontalAdvance(text);
        layout.ascent = static_cast<float>(metrics.ascent());
        if (widthMm <= 0 || advance <= width) {
            layout.advance = static_cast<float>(advance);
            return;
        }
        if (layout.fontPoints <= kMinFontPoints) {
            layout.shown = metrics.elidedText(text, Qt::ElideRight, width);
            layout.advance = static_cast<float>(metrics.horizontalAdvance(layout.shown));
            return;
        }
        layout.fontPoints = std::max(kMinFontPoints, layout.fontPoints * 0.9);
    }
}

// The height of the bars of a barcode field, and so the top of its text, in millimetres.
double BarsHeightMm(const QFont& base, double points, const LabelElement& element) {
    if (!element.humanReadable) {
        return element.h;
    }
    const double text = QFontMetricsF(SizedFont(base, points)).height() / kLayoutDotsPerMm;
    return std::max(element.h * 0.4, element.h - text);
}

// A place on the printer's grid of dots, in millimetres.
double OnDots(double mm) {
    return std::round(mm / kDotMm) * kDotMm;
}

QString Millimetres(double mm) {
    return QString::number(mm, 'f', 1);
}

}  // namespace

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
    for (const LabelElement& element : m_format.elements) {
        m_fonts << BaseFont(m_format, element);
        m_barsMm << (element.kind == LabelElement::Kind::Barcode
                         ? BarsHeightMm(m_fonts.last(), FieldPoints(m_format, element), element)
                         : 0.0);
    }
}

bool LabelRenderer::HasPlaceholders(qsizetype element) const {
    for (const TemplatePart& part : m_format.elements[element].value) {
        if (!part.column.isEmpty()) {
            return true;
        }
    }
    return false;
}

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

FieldLayout LabelRenderer::Layout(qsizetype index, const QString& text, int rowNumber) const {
    const LabelElement& element = m_format.elements[index];
    switch (element.kind) {
        case LabelElement::Kind::Text: {
            FieldLayout layout;
            layout.text = text;
            FitText(m_fonts[index], FieldPoints(m_format, element), text, element.w, layout);
            return layout;
        }
        case LabelElement::Kind::Barcode:
            return BarcodeLayout(element, text, rowNumber);
        case LabelElement::Kind::Line:
        case LabelElement::Kind::Box:
            break;
    }
    return {};
}

FieldLayout LabelRenderer::BarcodeLayout(const LabelElement& element, const QString& text,
                                         int rowNumber) const {
    const qsizetype index = &element - m_format.elements.constData();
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
    if (element.humanReadable) {
        FitText(m_fonts[index], points, text, element.w, layout);
    }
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
        const double side = std::min(element.w, m_barsMm[index]);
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
    }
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

PreparedLabel LabelRenderer::Prepare(const QVariantList& row, int rowNumber) const {
    PreparedLabel label;
    label.reserve(m_format.elements.size());
    for (qsizetype i = 0; i < m_format.elements.size(); ++i) {
        PreparedElement prepared;
        prepared.element = m_format.elements[i];
        prepared.text = Fill(i, row, rowNumber);
        prepared.layout = Layout(i, prepared.text, rowNumber);
        label << prepared;
    }
    return label;
}

void LabelRenderer::Paint(QPainter& painter, const PreparedLabel& label, double dotsPerMm) const {
    painter.save();
    painter.scale(dotsPerMm / kLayoutDotsPerMm, dotsPerMm / kLayoutDotsPerMm);
    for (qsizetype i = 0; i < label.size() && i < m_format.elements.size(); ++i) {
        PaintField(painter, i, label[i].layout);
    }
    painter.restore();
}

void LabelRenderer::PaintField(QPainter& painter, qsizetype index,
                               const FieldLayout& layout) const {
    const LabelElement& element = m_format.elements[index];
    const double k = kLayoutDotsPerMm;
    switch (element.kind) {
        case LabelElement::Kind::Text:
            PaintText(painter, element, layout);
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

const QFont& LabelRenderer::SizedFontOf(qsizetype element, double points) const {
    const int pixels = std::max(1, qRound(points * kLayoutDotsPerMm * kPointMm));
    const quint64 key = (quint64(element) << 32) | quint32(pixels);
    auto found = m_sizedFonts.constFind(key);
    if (found == m_sizedFonts.cend()) {
        found = m_sizedFonts.insert(key, SizedFont(m_fonts[element], points));
    }
    return found.value();
}

namespace {

// The text's baseline starts where its alignment in the box puts it: the layout measured it.
void PaintLine(QPainter& painter, const QFont& font, const QRectF& box, Qt::Alignment align,
               const FieldLayout& layout) {
    double x = box.left();
    if (box.width() > 0) {
        const Qt::Alignment horizontal = align & Qt::AlignHorizontal_Mask;
        if (horizontal == Qt::AlignHCenter) {
            x += (box.width() - layout.advance) / 2;
        } else if (horizontal == Qt::AlignRight) {
            x += box.width() - layout.advance;
        }
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(x, box.top() + layout.ascent), layout.shown);
}

}  // namespace

void LabelRenderer::PaintText(QPainter& painter, const LabelElement& element,
                              const FieldLayout& layout) const {
    if (layout.shown.isEmpty()) {
        return;
    }
    const qsizetype index = &element - m_format.elements.constData();
    const double k = kLayoutDotsPerMm;
    PaintLine(painter, SizedFontOf(index, layout.fontPoints),
              QRectF(element.x * k, element.y * k, element.w * k, element.h * k), element.align,
              layout);
}

void LabelRenderer::PaintBarcode(QPainter& painter, const LabelElement& element,
                                 const FieldLayout& layout) const {
    const qsizetype index = &element - m_format.elements.constData();
    const double k = kLayoutDotsPerMm;
    const double barsMm = m_barsMm[index];
    if (element.humanReadable && !layout.shown.isEmpty()) {
        PaintLine(painter, SizedFontOf(index, layout.fontPoints),
                  QRectF(element.x * k, (element.y + barsMm) * k, element.w * k,
                         (element.h - barsMm) * k),
                  Qt::AlignHCenter, layout);
    }
    // The symbol is centred in its field and starts on a printer dot, so that every bar
    // edge falls between two dots.
    const double module = layout.moduleDots * kDotMm;
    const double quiet = layout.qr ? kQrQuietZoneModules : kQuietZoneModules;
    const double symbolMm = (layout.modules + 2 * quiet) * module;
    const double left = OnDots(element.x + (element.w - symbolMm) / 2 + quiet * module);
    // Plain rectangles: a PDF page then holds one short "re" per bar instead of a path of
    // four lines each, which keeps pages small to write and to compress.
    QVector<QRectF> bars;
    bars.reserve(layout.cells.size() / 2);
    if (layout.qr) {
        const double top =
            OnDots(element.y + (barsMm - (layout.rows + 2 * quiet) * module) / 2 + quiet * module);
        for (qsizetype i = 0; i + 3 < layout.cells.size(); i += 4) {
            bars.append(QRectF((left + layout.cells[i] * module) * k,
                               (top + layout.cells[i + 1] * module) * k,
                               layout.cells[i + 2] * module * k, layout.cells[i + 3] * module * k));
        }
    } else {
        for (qsizetype i = 0; i + 1 < layout.cells.size(); i += 2) {
            bars.append(QRectF((left + layout.cells[i] * module) * k, element.y * k,
                               layout.cells[i + 1] * module * k, barsMm * k));
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRects(bars.constData(), int(bars.size()));
    painter.setBrush(Qt::NoBrush);
}

namespace {

// A PDF document of labels, one page at a time.
class PdfPages {
public:
    PdfPages(QIODevice& device, const LabelFormat& format, const QString& title)
        : m_writer(&device) {
        m_writer.setResolution(kPdfResolution);
        m_writer.setTitle(title);
        m_writer.setCreator(QStringLiteral("Quillon"));
        m_writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(format.widthMm, format.heightMm), QPageSize::Millimeter),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        if (!m_painter.begin(&m_writer)) {
            throw OutputFault(QStringLiteral("Cannot start the PDF document."));
        }
    }
    ~PdfPages() {
        if (m_painter.isActive()) {
            m_painter.end();
        }
    }
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    // The painter of the next page, in layout dots.
    QPainter& NextPage() {
        if (!m_first && !m_writer.newPage()) {
            throw OutputFault(QStringLiteral("Cannot add a page to the PDF document."));
        }
        m_first = false;
        return m_painter;
    }

    void Finish() {
        if (!m_painter.end()) {
            throw OutputFault(QStringLiteral("Cannot finish the PDF document."));
        }
    }

private:
    QPdfWriter m_writer;
    QPainter m_painter;
    bool m_first = true;
};

}  // namespace

void WriteLabelsPdf(QIODevice& device, const LabelRenderer& renderer,
                    const QList<PreparedLabel>& labels, int copies, const QString& title) {
    PdfPages pages(device, renderer.format(), title);
    for (const PreparedLabel& label : labels) {
        for (int copy = 0; copy < copies; ++copy) {
            renderer.Paint(pages.NextPage(), label, kLayoutDotsPerMm);
        }
    }
    pages.Finish();
}

LabelBatch::LabelBatch(const LabelRenderer& renderer) : m_renderer(renderer) {
    const qsizetype fields = renderer.format().elements.size();
    for (qsizetype i = 0; i < fields; ++i) {
        if (renderer.HasPlaceholders(i)) {
            m_variable << i;
            m_fixed << FieldLayout();
        } else {
            // The same on every label: worked out once, for the first row.
            m_fixed << renderer.Layout(i, renderer.Fill(i, {}, 1), 1);
        }
    }
    m_seen.resize(m_variable.size());
    m_layouts.resize(m_variable.size());
}

void LabelBatch::Add(const QVariantList& row) {
    const int rowNumber =
        static_cast<int>(std::min<qsizetype>(m_labels + 1, std::numeric_limits<int>::max()));
    for (qsizetype v = 0; v < m_variable.size(); ++v) {
        const QString text = m_renderer.Fill(m_variable[v], row, rowNumber);
        QHash<QString, qint32>& seen = m_seen[v];
        const auto found = seen.constFind(text);
        if (found != seen.cend()) {
            m_cells.push_back(found.value());
            continue;
        }
        QList<FieldLayout>& layouts = m_layouts[v];
        layouts << m_renderer.Layout(m_variable[v], text, rowNumber);
        const auto index = static_cast<qint32>(layouts.size() - 1);
        seen.insert(text, index);
        m_cells.push_back(index);
    }
    ++m_labels;
}

void LabelBatch::WritePdf(QIODevice& device, int copies, const QString& title,
                          const PageDrawn& pageDrawn) const {
    PdfPages pages(device, m_renderer.format(), title);
    const qsizetype fields = m_fixed.size();
    const qsizetype variables = m_variable.size();
    const qint64 pageCount = qint64(m_labels) * copies;
    qint64 drawn = 0;
    if (pageDrawn) {
        pageDrawn(drawn, pageCount);
    }
    for (qsizetype label = 0; label < m_labels; ++label) {
        for (int copy = 0; copy < copies; ++copy) {
            QPainter& painter = pages.NextPage();
            qsizetype v = 0;
            for (qsizetype i = 0; i < fields; ++i) {
                if (v < variables && m_variable[v] == i) {
                    const qint32 cell = m_cells[static_cast<size_t>(label * variables + v)];
                    m_renderer.PaintField(painter, i, m_layouts[v][cell]);
                    ++v;
                } else {
                    m_renderer.PaintField(painter, i, m_fixed[i]);
                }
            }
            if (pageDrawn) {
                pageDrawn(++drawn, pageCount);
            }
        }
    }
    pages.Finish();
}

QRectF LabelRenderer::FieldBox(qsizetype index, const FieldLayout& layout) const {
    const LabelElement& element = m_format.elements[index];
    switch (element.kind) {
        case LabelElement::Kind::Text: {
            QRectF box(element.x, element.y, element.w, element.h);
            if (box.width() <= 0 || box.height() <= 0) {
                const QFontMetricsF metrics(SizedFont(m_fonts[index], layout.fontPoints));
                if (box.width() <= 0) {
                    box.setWidth((metrics.horizontalAdvance(layout.shown) + 1) / kLayoutDotsPerMm);
                }
                if (box.height() <= 0) {
                    box.setHeight(metrics.height() / kLayoutDotsPerMm);
                }
            }
            return box;
        }
        case LabelElement::Kind::Barcode:
        case LabelElement::Kind::Box:
            return QRectF(element.x, element.y, element.w, element.h);
        case LabelElement::Kind::Line:
            return QRectF(QPointF(element.x, element.y), QPointF(element.x2, element.y2))
                .normalized();
    }
    return {};
}
