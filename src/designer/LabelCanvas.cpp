/*
 * A widget that shows a rendered label on a grey margin, outlines fields that pass the label's
 * edge in red and the selected field in blue, and turns clicks, drags and keys into signals.
 * Repaint renders the whole label into m_image at m_dotsPerMm whenever the renderer, the label or
 * the scale changes, and paintEvent only draws that image. Points on the widget map back to
 * millimetres through LabelOrigin and the scale for picking. The canvas moves and removes nothing
 * itself: it emits MoveRequested with millimetre steps and a grouping key, and RemoveRequested,
 * leaving the change to whoever receives them.
 */
#include "LabelCanvas.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Grey around the label, so that its edge shows.
constexpr int kMarginPixels = 24;
// How near a click must come to a line or a box's outline to pick it.
constexpr double kPickDistanceMm = 1.2;
// The smallest box a field can be picked in (an empty text has almost none).
constexpr double kSmallestPickMm = 2;
// A dragged field moves in whole multiples of this step.
constexpr double kDragStepMm = 0.1;
// A box that passes the edge by less than this is on the label (rounding of a typed measure).
constexpr double kEdgeSlackMm = 0.01;

// The projection t is clamped to the segment, so the nearest point is on it; a zero-length segment
// measures to a. Point (5,3) from (0,0) to (10,0) gives t 0.5 and distance 3.
double DistanceToSegment(const QPointF& point, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t =
        length2 <= 0 ? 0 : std::clamp(QPointF::dotProduct(point - a, ab) / length2, 0.0, 1.0);
    return QLineF(point, a + t * ab).length();
}

}  // namespace

QImage PaintLabelPicture(const LabelRenderer& renderer, const PreparedLabel& label,
                         double dotsPerMm) {
    const LabelFormat& format = renderer.format();
    // Sizes are rounded and at least 1 pixel: 100 by 50 mm at 8 dots per mm gives 800 by 400; the
    // image also records 8000 dots per metre.
    QImage image(std::max(1, qRound(format.widthMm * dotsPerMm)),
                 std::max(1, qRound(format.heightMm * dotsPerMm)),
                 QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMeter = qRound(dotsPerMm * 1000);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage's pixels are not initialised, so the white ground must be laid before the
    // renderer paints.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.Paint(painter, label, dotsPerMm);
    return image;
}

LabelCanvas::LabelCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
}

void LabelCanvas::SetDotsPerMm(double dotsPerMm) {
    m_dotsPerMm = dotsPerMm;
    Repaint();
}

void LabelCanvas::ShowLabel(std::shared_ptr<const LabelRenderer> renderer,
                            const PreparedLabel& label) {
    m_renderer = std::move(renderer);
    m_label = label;
    // The selection survives a new label while its index still exists.
    if (m_selected >= m_label.size()) {
        m_selected = -1;
    }
    Repaint();
}

void LabelCanvas::Clear() {
    m_renderer.reset();
    m_label.clear();
    m_selected = -1;
    Repaint();
}

void LabelCanvas::Repaint() {
    // Rendering happens here rather than in paintEvent; the minimum size follows the picture so
    // the whole label plus its margins always fits.
    m_image = m_renderer ? PaintLabelPicture(*m_renderer, m_label, m_dotsPerMm) : QImage();
    setMinimumSize(sizeHint());
    updateGeometry();
    update();
}

QSize LabelCanvas::sizeHint() const {
    const QSize picture = m_image.isNull() ? QSize(200, 150) : m_image.size();
    return picture + QSize(2 * kMarginPixels, 2 * kMarginPixels);
}

QPoint LabelCanvas::LabelOrigin() const {
    return {kMarginPixels, kMarginPixels};
}

void LabelCanvas::SetSelected(int index) {
    // Any index out of range clears the selection.
    m_selected = index >= 0 && index < m_label.size() ? index : -1;
    update();
}

QRectF LabelCanvas::PictureBox(int index) const {
    if (!m_renderer || index < 0 || index >= m_label.size()) {
        return {};
    }
    // Scaled to picture pixels without the margin, and grown right and down to at least 2 mm each
    // way, so an empty text can still be clicked.
    const QRectF mm = m_renderer->FieldBox(index, m_label[index].layout);
    QRectF box(mm.topLeft() * m_dotsPerMm, mm.size() * m_dotsPerMm);
    const double smallest = kSmallestPickMm * m_dotsPerMm;
    if (box.width() < smallest) {
        box.setWidth(smallest);
    }
    if (box.height() < smallest) {
        box.setHeight(smallest);
    }
    return box;
}

QRectF LabelCanvas::FieldBox(int index) const {
    return PictureBox(index).translated(LabelOrigin());
}

QList<int> LabelCanvas::FieldsPastTheEdge() const {
    QList<int> past;
    if (!m_renderer) {
        return past;
    }
    const LabelFormat& format = m_renderer->format();
    // The format's measures are compared in millimetres, with a small slack all round.
    const QRectF label = QRectF(0, 0, format.widthMm, format.heightMm)
                             .adjusted(-kEdgeSlackMm, -kEdgeSlackMm, kEdgeSlackMm, kEdgeSlackMm);
    for (int i = 0; i < m_label.size(); ++i) {
        // Compared edge by edge: a line's box has no height or no width, and QRectF
        // contains no empty rectangle.
        const QRectF box = m_renderer->FieldBox(i, m_label[i].layout);
        if (box.left() < label.left() || box.top() < label.top() || box.right() > label.right() ||
            box.bottom() > label.bottom()) {
            past << i;
        }
    }
    return past;
}

int LabelCanvas::FieldAt(const QPointF& point) const {
    const QPointF onPicture = point - LabelOrigin();
    const QPointF mm = onPicture / m_dotsPerMm;
    // The fields painted last lie on top.
    for (int i = static_cast<int>(m_label.size()) - 1; i >= 0; --i) {
        const LabelElement& element = m_label[i].element;
        switch (element.kind) {
            case LabelElement::Kind::Line:
                if (DistanceToSegment(mm, {element.x, element.y}, {element.x2, element.y2}) <=
                    std::max(kPickDistanceMm, element.lineWidth)) {
                    return i;
                }
                break;
            case LabelElement::Kind::Box: {
                // A box is picked at its outline, so that the fields inside it stay pickable.
                const QRectF box(element.x, element.y, element.w, element.h);
                // Only a band of width 2 × near around the outline picks the box: a 10 by 10 mm
                // box with near 1.2 is picked from -1.2 to 11.2 mm but not from 1.2 to 8.8 mm.
                const double near = std::max(kPickDistanceMm, element.lineWidth);
                if (box.adjusted(-near, -near, near, near).contains(mm) &&
                    !box.adjusted(near, near, -near, -near).contains(mm)) {
                    return i;
                }
                break;
            }
            case LabelElement::Kind::Text:
            case LabelElement::Kind::Barcode:
                // Texts and barcodes use the enlarged pick box, compared in picture pixels rather
                // than millimetres.
                if (PictureBox(i).contains(onPicture)) {
                    return i;
                }
                break;
        }
    }
    return -1;
}

void LabelCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    if (m_image.isNull()) {
        return;
    }
    const QPoint origin = LabelOrigin();
    // A translucent shadow offset by 3 pixels, drawn before the picture so only its lower right
    // edge shows.
    painter.fillRect(QRect(origin + QPoint(3, 3), m_image.size()), QColor(0, 0, 0, 60));
    painter.drawImage(origin, m_image);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(220, 30, 30), 2));
    for (const int index : FieldsPastTheEdge()) {
        painter.drawRect(FieldBox(index).adjusted(-1, -1, 1, 1));
    }
    if (m_selected >= 0) {
        const QRectF box = FieldBox(m_selected).adjusted(-2, -2, 2, 2);
        painter.setPen(QPen(QColor(30, 100, 220), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
    }
}

void LabelCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int index = FieldAt(event->position());
    SetSelected(index);
    emit FieldPicked(index);
    // A drag starts only on an editable canvas and a picked field; each press raises the serial,
    // so every drag gets its own key.
    m_dragIndex = m_editable ? index : -1;
    m_dragStart = event->position();
    m_dragMovedMm = QPointF();
    ++m_dragSerial;
}

void LabelCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragIndex < 0 || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // The field follows the pointer in whole steps of 0.1 mm.
    const QPointF pointerMm = (event->position() - m_dragStart) / m_dotsPerMm;
    // The whole offset from the press is rounded and only the difference from what was already
    // sent is emitted, so rounding never adds up: at 8 dots per mm, 5 pixels gives 0.6 mm, then 7
    // pixels gives 0.9 mm and a step of 0.3.
    const QPointF wanted(std::round(pointerMm.x() / kDragStepMm) * kDragStepMm,
                         std::round(pointerMm.y() / kDragStepMm) * kDragStepMm);
    const QPointF step = wanted - m_dragMovedMm;
    if (std::abs(step.x()) < 1e-9 && std::abs(step.y()) < 1e-9) {
        return;
    }
    m_dragMovedMm = wanted;
    emit MoveRequested(m_dragIndex, step.x(), step.y(),
                       QStringLiteral("drag:%1").arg(m_dragSerial));
}

void LabelCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragIndex = -1;
    }
}

void LabelCanvas::keyPressEvent(QKeyEvent* event) {
    if (m_selected < 0 || !m_editable) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Shift turns the 0.1 mm nudge into 1 mm.
    const double step = event->modifiers() & Qt::ShiftModifier ? 1.0 : 0.1;
    QPointF move;
    switch (event->key()) {
        case Qt::Key_Left:
            move = {-step, 0};
            break;
        case Qt::Key_Right:
            move = {step, 0};
            break;
        case Qt::Key_Up:
            move = {0, -step};
            break;
        case Qt::Key_Down:
            move = {0, step};
            break;
        case Qt::Key_Delete:
            emit RemoveRequested(m_selected);
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // The key holds the field's index, so successive nudges of one field share a key while a
    // drag's key changes with each press.
    emit MoveRequested(m_selected, move.x(), move.y(), QStringLiteral("keys:%1").arg(m_selected));
}
