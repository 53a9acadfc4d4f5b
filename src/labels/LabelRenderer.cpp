#include "LabelRenderer.h"

#include "LabelError.h"
#include "NumberPattern.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetricsF>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinFontPoints = 4;
constexpr double kQuietZoneModules = 10;
constexpr double kMaxModuleMm = 0.6;
constexpr int kPdfResolution = 1200;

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

QFont FontOf(const LabelFormat& format, const LabelElement& element) {
    QFont font(element.family.isEmpty() ? format.fontFamily : element.family);
    font.setPointSizeF(element.size > 0 ? element.size : format.fontSize);
    font.setBold(element.bold);
    font.setItalic(element.italic);
    return font;
}

// The font made smaller (down to a floor) until the text fits the width.
QFont FittedFont(QFont font, const QString& text, double widthDots, const QPaintDevice* device) {
    if (widthDots <= 0) {
        return font;
    }
    while (font.pointSizeF() > kMinFontPoints &&
           QFontMetricsF(font, device).horizontalAdvance(text) > widthDots) {
        font.setPointSizeF(std::max(kMinFontPoints, font.pointSizeF() * 0.9));
    }
    return font;
}

void PaintText(QPainter& painter, const QFont& baseFont, const QString& text, const QRectF& box,
               Qt::Alignment align) {
    const QFont font = FittedFont(baseFont, text, box.width(), painter.device());
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const QString shown =
        box.width() > 0 ? metrics.elidedText(text, Qt::ElideRight, box.width()) : text;
    QRectF area = box;
    if (area.width() <= 0) {
        area.setWidth(metrics.horizontalAdvance(shown) + 1);
    }
    if (area.height() <= 0) {
        area.setHeight(metrics.height());
    }
    painter.drawText(area, static_cast<int>(align | Qt::AlignTop | Qt::TextSingleLine), shown);
}

void PaintBarcode(QPainter& painter, const QFont& font, const PreparedElement& prepared,
                  double dotsPerMm) {
    const LabelElement& element = prepared.element;
    const QRectF box(element.x * dotsPerMm, element.y * dotsPerMm, element.w * dotsPerMm,
                     element.h * dotsPerMm);
    double barsHeight = box.height();
    if (element.humanReadable) {
        const QFontMetricsF metrics(font, painter.device());
        barsHeight = std::max(box.height() * 0.4, box.height() - metrics.height());
        PaintText(
            painter, font, prepared.text,
            QRectF(box.left(), box.top() + barsHeight, box.width(), box.height() - barsHeight),
            Qt::AlignHCenter);
    }
    // The bars fill the width, but a short text's modules stay a scanner's size: the
    // symbol is then centred in its box.
    const double totalModules = prepared.barcode.modules + 2 * kQuietZoneModules;
    const double module = std::min(box.width() / totalModules, kMaxModuleMm * dotsPerMm);
    const double left =
        box.left() + (box.width() - totalModules * module) / 2 + kQuietZoneModules * module;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& bar : prepared.barcode.bars) {
        painter.drawRect(
            QRectF(left + bar.x() * module, box.top(), bar.width() * module, barsHeight));
    }
    painter.setBrush(Qt::NoBrush);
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
                    .arg(format.source, column));
        }
    }
}

QString LabelRenderer::Fill(const LabelElement& element, const QVariantList& row,
                            int rowNumber) const {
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
                    .arg(value.toString().left(40), part.column, part.pattern, m_format.source)
                    .arg(element.lineNumber),
                element.lineNumber);
        }
        text += *shown;
    }
    return text;
}

PreparedLabel LabelRenderer::Prepare(const QVariantList& row, int rowNumber) const {
    PreparedLabel label;
    label.reserve(m_format.elements.size());
    for (const LabelElement& element : m_format.elements) {
        PreparedElement prepared;
        prepared.element = element;
        prepared.text = Fill(element, row, rowNumber);
        if (element.kind == LabelElement::Kind::Barcode) {
            QString error;
            const std::optional<EncodedBarcode> barcode = EncodeCode128(prepared.text, error);
            if (!barcode) {
                throw LabelError(LabelError::Kind::Data,
                                 QStringLiteral("Row %1: the barcode \"%2\" cannot be printed: %3 "
                                                "(label format %4, line %5).")
                                     .arg(rowNumber)
                                     .arg(prepared.text.left(60), error, m_format.source)
                                     .arg(element.lineNumber),
                                 element.lineNumber);
            }
            prepared.barcode = *barcode;
        }
        label << prepared;
    }
    return label;
}

void LabelRenderer::Paint(QPainter& painter, const PreparedLabel& label, double dotsPerMm) const {
    for (const PreparedElement& prepared : label) {
        const LabelElement& element = prepared.element;
        const QFont font = FontOf(m_format, element);
        painter.setPen(QPen(Qt::black, element.lineWidth * dotsPerMm));
        switch (element.kind) {
            case LabelElement::Kind::Text:
                PaintText(painter, font, prepared.text,
                          QRectF(element.x * dotsPerMm, element.y * dotsPerMm,
                                 element.w * dotsPerMm, element.h * dotsPerMm),
                          element.align);
                break;
            case LabelElement::Kind::Barcode:
                PaintBarcode(painter, font, prepared, dotsPerMm);
                break;
            case LabelElement::Kind::Line:
                painter.drawLine(QPointF(element.x * dotsPerMm, element.y * dotsPerMm),
                                 QPointF(element.x2 * dotsPerMm, element.y2 * dotsPerMm));
                break;
            case LabelElement::Kind::Box:
                painter.drawRect(QRectF(element.x * dotsPerMm, element.y * dotsPerMm,
                                        element.w * dotsPerMm, element.h * dotsPerMm));
                break;
        }
    }
}

void WriteLabelsPdf(QIODevice& device, const LabelRenderer& renderer,
                    const QList<PreparedLabel>& labels, int copies, const QString& title) {
    const LabelFormat& format = renderer.format();
    QPdfWriter writer(&device);
    writer.setResolution(kPdfResolution);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Quillon"));
    writer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(format.widthMm, format.heightMm), QPageSize::Millimeter),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw OutputFault(QStringLiteral("Cannot start the PDF document."));
    }
    const double dotsPerMm = kPdfResolution / 25.4;
    bool first = true;
    for (const PreparedLabel& label : labels) {
        for (int copy = 0; copy < copies; ++copy) {
            if (!first && !writer.newPage()) {
                painter.end();
                throw OutputFault(QStringLiteral("Cannot add a page to the PDF document."));
            }
            first = false;
            renderer.Paint(painter, label, dotsPerMm);
        }
    }
    if (!painter.end()) {
        throw OutputFault(QStringLiteral("Cannot finish the PDF document."));
    }
}
