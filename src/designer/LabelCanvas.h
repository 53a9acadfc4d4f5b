#pragma once

#include "LabelRenderer.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <memory>

// The label's picture: what the renderer paints at `dotsPerMm` pixels a millimetre, on
// white, with the picture's resolution set to match, so that font sizes in points come
// out at their true size on the label.
QImage PaintLabelPicture(const LabelRenderer& renderer, const PreparedLabel& label,
                         double dotsPerMm);

// The label on the designer's screen: painted by the label library's renderer, the very
// code the dispatcher prints with. A field is picked with a click; a picked field is
// moved by dragging it (in steps of 0.1 mm) or with the arrow keys (0.1 mm, with Shift
// 1 mm), and Delete removes it. The canvas changes nothing itself: it asks, and the
// designer shows the label anew.
class LabelCanvas : public QWidget {
    Q_OBJECT
public:
    explicit LabelCanvas(QWidget* parent = nullptr);

    // Pixels per millimetre of the label on the screen.
    void SetDotsPerMm(double dotsPerMm);
    double DotsPerMm() const { return m_dotsPerMm; }

    // A newly rendered label: the renderer that prepared it and the prepared fields.
    void ShowLabel(std::shared_ptr<const LabelRenderer> renderer, const PreparedLabel& label);
    // No label (a format that never read).
    void Clear();
    bool HasLabel() const { return m_renderer != nullptr; }
    // The picture shown (PaintLabelPicture of the label shown).
    const QImage& LabelImage() const { return m_image; }
    // Where the label's top left corner is in the canvas.
    QPoint LabelOrigin() const;

    // The picked field (-1: none).
    void SetSelected(int index);
    int Selected() const { return m_selected; }
    // The topmost field at a point of the canvas (-1: none).
    int FieldAt(const QPointF& point) const;
    // A field's box in the canvas; empty for no such field.
    QRectF FieldBox(int index) const;
    // The fields whose box runs past the label's edge (outlined in red), in the format's order.
    QList<int> FieldsPastTheEdge() const;

    // Moving and removing are allowed (not while the format text has a fault).
    void SetEditable(bool editable) { m_editable = editable; }

    QSize sizeHint() const override;

signals:
    void FieldPicked(int index);
    void MoveRequested(int index, double dxMm, double dyMm, const QString& mergeKey);
    void RemoveRequested(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Repaint();
    // A field's box on the picture, in its pixels.
    QRectF PictureBox(int index) const;

    std::shared_ptr<const LabelRenderer> m_renderer;
    PreparedLabel m_label;
    QImage m_image;
    double m_dotsPerMm = 8;
    int m_selected = -1;
    bool m_editable = true;

    // A drag under way: the field, where it started, how far it has been moved (mm).
    int m_dragIndex = -1;
    QPointF m_dragStart;
    QPointF m_dragMovedMm;
    int m_dragSerial = 0;
};
