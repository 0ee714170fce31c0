/*
 * Draws the canvas and the panel frame as MiniatureGeometry places them, and lets the left button
 * drag the canvas. setArea and setOffset store the area and the offset, then repaint. miniature()
 * centres the drawing on everything the canvas can reach; paintEvent draws that layout and
 * mousePressEvent hit-tests it. Each move turns the pointer's pixel step into new offsets with
 * DragOffset. offsetDragged fires only when an offset actually changes, and dragFinished fires on
 * release of the left button.
 */
#include "COffsetMiniature.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Space kept on each side of the reach in the size hint.
constexpr int kPadding = 6;
// Beyond this a canvas far larger than its panel is cut off at the edges.
constexpr QSize kLargest(480, 240);

// Everything the canvas and the frame can cover, with the frame's anchor at the origin.
QRect Reach(const OffsetArea& area)
{
    // Joins the canvas at the smallest and the largest offsets with the frame, so the centre of
    // this rectangle does not move as the offset changes.
    const OffsetMiniature first = MiniatureGeometry(area, 0, 0, {});
    const OffsetMiniature last = MiniatureGeometry(area, area.maxX(), area.maxY(), {});
    return first.canvas | last.canvas | first.frame;
}

} // namespace

COffsetMiniature::COffsetMiniature(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void COffsetMiniature::setArea(const OffsetArea& area)
{
    m_area = area;
    // The size hint depends on the area's reach, so the layout must ask for it again.
    updateGeometry();
    update();
}

void COffsetMiniature::setOffset(int x, int y)
{
    m_x = x;
    m_y = y;
    update();
}

OffsetMiniature COffsetMiniature::miniature() const
{
    // Centred on all the canvas can cover, so every offset keeps it in view.
    return MiniatureGeometry(m_area, m_x, m_y, rect().center() - Reach(m_area).center());
}

QSize COffsetMiniature::sizeHint() const
{
    return minimumSizeHint();
}

QSize COffsetMiniature::minimumSizeHint() const
{
    const QSize reach = Reach(m_area).size() + QSize(2 * kPadding, 2 * kPadding);
    // Example: a reach of 1000x300 grows to 1012x312 with the padding, is cut to 480x240 by
    // kLargest, and is then kept at least 120x100, giving 480x240.
    return reach.boundedTo(kLargest).expandedTo(QSize(120, 100));
}

void COffsetMiniature::paintEvent(QPaintEvent*)
{
    const OffsetMiniature shown = miniature();
    QPainter painter(this);
    // When the reach exceeds kLargest, the canvas can extend past the widget's edges, so drawing
    // is clipped.
    painter.setClipRect(rect());
    painter.fillRect(rect(), palette().base());

    const QColor canvasColor(70, 120, 180);
    painter.fillRect(shown.canvas, canvasColor.lighter(150));
    painter.setPen(QPen(canvasColor, 1));
    // Shrunk by one pixel so the 1-pixel outline stays inside the canvas rectangle.
    painter.drawRect(shown.canvas.adjusted(0, 0, -1, -1));

    // The panel: what the display shows of the canvas, bright inside a strong border.
    painter.fillRect(shown.frame, QColor(255, 255, 255, 170));
    painter.setPen(QPen(QColor(215, 90, 30), 2));
    // A 2-pixel pen is centred on the path, so insetting by one keeps the whole border inside the
    // frame.
    painter.drawRect(shown.frame.adjusted(1, 1, -1, -1));

    painter.setPen(QPen(palette().mid().color(), 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void COffsetMiniature::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and presses outside the canvas, start no drag and go to the base class.
    if (event->button() != Qt::LeftButton || !miniature().canvas.contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_lastPoint = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void COffsetMiniature::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const QSize frame = PanelFrameSize(m_area.panelHeight);
    // Each step is measured from the previous point rather than the press point, so every move
    // contributes only its own delta.
    const int x = DragOffset(m_x, point.x() - m_lastPoint.x(), m_area.panelWidth, frame.width(), m_area.maxX());
    const int y = DragOffset(m_y, point.y() - m_lastPoint.y(), m_area.panelHeight, frame.height(), m_area.maxY());
    // Becomes the origin for the next step whether or not the offset changed.
    m_lastPoint = point;
    if (x == m_x && y == m_y)
        return;
    setOffset(x, y);
    emit offsetDragged(x, y);
}

void COffsetMiniature::mouseReleaseEvent(QMouseEvent* event)
{
    // While a drag is under way, releasing another button leaves the drag running.
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    unsetCursor();
    // Carries the final offset even when no step moved it.
    emit dragFinished(m_x, m_y);
}
