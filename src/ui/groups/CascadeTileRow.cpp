/*
 * Lays out one tile per display at its own left edge, lets the user move tiles sideways by mouse
 * or keyboard, and reads the display order back from those edges. setTiles spaces the tiles evenly
 * and resets the keyboard choice. A mouse press picks the topmost tile under the pointer, each
 * move shifts that tile's edge within the row, and the release describes the new order. The left
 * edges in m_left are the only position state: painting, hit testing, keyboard moves and the
 * accessible description all derive from them, so each change to an edge is followed by update,
 * and by describe when the order may have changed.
 */
#include "CascadeTileRow.h"

#include "groups/GroupCommands.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <string>

namespace {

// Space around the tiles and under the floor line; kGap is the even spacing setTiles puts between
// neighbours.
constexpr int kMargin = 8;
constexpr int kGap = 12;
// The row has room for a whole cascade side by side, and some to spare for dragging.
constexpr int kSlots = kCascadeMaxDisplays;

} // namespace

// Strong focus lets both clicks and Tab give the row the keyboard; the fixed vertical policy keeps
// the row at the height minimumSizeHint asks for.
CascadeTileRow::CascadeTileRow(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Even spacing: with kMargin 8, kTileWidth 100 and kGap 12, three tiles start at 8, 120 and 232.
// Any drag in progress is dropped and the keyboard choice returns to the first tile, because old
// indexes may not fit the new list.
void CascadeTileRow::setTiles(std::vector<Tile> tiles)
{
    m_tiles = std::move(tiles);
    m_left.clear();
    for (int i = 0; i < count(); ++i)
        m_left.push_back(kMargin + i * (kTileWidth + kGap));
    m_current = 0;
    m_dragged = -1;
    updateGeometry();
    describe();
    update();
}

// m_left.at checks the index, so a tile number out of range throws instead of reading past the
// edges.
QRect CascadeTileRow::tileRect(int index) const
{
    return {m_left.at(static_cast<std::size_t>(index)), kMargin, kTileWidth, kTileHeight};
}

QSize CascadeTileRow::sizeHint() const
{
    return minimumSizeHint();
}

// Wide enough for kSlots tiles even when fewer are shown, or for every tile if there are more; the
// height is one tile with a margin above and below, 166 pixels.
QSize CascadeTileRow::minimumSizeHint() const
{
    const int room = std::max(kSlots, count());
    return {kMargin + room * (kTileWidth + kGap), kTileHeight + 2 * kMargin};
}

// The rightmost left edge that keeps a whole tile visible: a 600-pixel row gives 600 - 100 - 1 =
// 499.
int CascadeTileRow::maxLeft() const
{
    // Before the first layout the row may be narrower than it will be shown.
    return std::max(width(), minimumSizeHint().width()) - kTileWidth - 1;
}

// Tiles are drawn in index order, so a later tile covers an earlier one where they overlap; tileAt
// searches in reverse order to pick the one on top.
void CascadeTileRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().window());
    // The floor the displays stand on.
    painter.setPen(QPen(palette().mid().color(), 1));
    // The floor sits half a margin below the tiles: 8 + 150 + 4 = 162.
    painter.drawLine(0, kMargin + kTileHeight + kMargin / 2, width(), kMargin + kTileHeight + kMargin / 2);

    QFont nameFont = font();
    nameFont.setBold(true);
    for (int i = 0; i < count(); ++i) {
        // Insetting by half a pixel puts the one-pixel outline on whole pixels instead of
        // spreading it over two.
        const QRectF frame = QRectF(tileRect(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool active = i == m_dragged;
        painter.setPen(QPen(active ? palette().highlight().color() : QColor(0x2d, 0x3a, 0x48), active ? 2 : 1));
        painter.setBrush(QColor(0x1d, 0x27, 0x33));
        painter.drawRoundedRect(frame, 5, 5);
        const QRectF screen = frame.adjusted(5, 5, -5, -5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(active ? QColor(0xd8, 0xe8, 0xfa) : QColor(0xee, 0xf3, 0xf8));
        painter.drawRect(screen);

        const QRect text = screen.toRect().adjusted(4, 0, -4, 0);
        const auto& tile = m_tiles[static_cast<std::size_t>(i)];
        painter.setPen(QColor(0x1d, 0x27, 0x33));
        painter.setFont(nameFont);
        // Names wrap onto as many lines as the upper half of the screen holds, so two like names stay apart.
        const QRect nameArea(text.left(), text.top() + 4, text.width(), text.height() / 2 - 4);
        painter.drawText(nameArea, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, tile.name);
        painter.setFont(font());
        const QFontMetrics snMetrics(font());
        // The serial number takes one line just below the middle and is elided in the middle when
        // it is wider than the screen area.
        const QRect snLine(text.left(), text.top() + text.height() / 2 + 2, text.width(), snMetrics.height());
        painter.drawText(snLine, Qt::AlignCenter, snMetrics.elidedText(tile.sn, Qt::ElideMiddle, text.width()));

        // The keyboard's tile is marked only while the row has focus, with a dashed frame inside
        // its screen.
        if (hasFocus() && i == m_current) {
            painter.setPen(QPen(palette().highlight().color(), 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(screen.adjusted(2, 2, -2, -2));
        }
    }
}

int CascadeTileRow::tileAt(const QPoint& point) const
{
    for (int i = count() - 1; i >= 0; --i) {
        if (tileRect(i).contains(point))
            return i;
    }
    return -1;
}

// Only a left press on a tile starts a drag; anything else goes to QWidget. The pressed tile also
// becomes the keyboard's tile.
void CascadeTileRow::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int tile = event->button() == Qt::LeftButton ? tileAt(point) : -1;
    if (tile < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragged = tile;
    m_current = tile;
    // Keeping the offset from the tile's edge stops the tile jumping under the pointer: a press at
    // x 150 on a tile at 120 gives 30, and a later move to x 400 puts the edge at 370.
    m_grab = point.x() - m_left[static_cast<std::size_t>(tile)];
    setCursor(Qt::ClosedHandCursor);
    update();
}

void CascadeTileRow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragged < 0 || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Sideways only; kept inside the row so that no tile is lost from sight.
    const int left = std::clamp(event->position().toPoint().x() - m_grab, 0, maxLeft());
    // No repaint when the clamp leaves the edge where it already was, as at either end of the row.
    if (left == m_left[static_cast<std::size_t>(m_dragged)])
        return;
    m_left[static_cast<std::size_t>(m_dragged)] = left;
    update();
}

void CascadeTileRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragged < 0 || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The order is described only when the drag ends, not at each move.
    m_dragged = -1;
    unsetCursor();
    describe();
    update();
}

void CascadeTileRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // After a shrink, edges past the new maxLeft are pulled back so every tile can still be seen
    // and grabbed.
    for (int& left : m_left)
        left = std::min(left, maxLeft());
}

std::vector<int> CascadeTileRow::shownOrder() const
{
    std::vector<std::string> sns;
    for (const Tile& tile : m_tiles)
        sns.push_back(tile.sn.toStdString());
    // OrderByLeftEdge ranks the indexes by edge and uses the serial numbers where edges are equal;
    // its size_t result is copied into ints for the callers.
    const std::vector<std::size_t> order = OrderByLeftEdge(m_left, sns);
    return {order.begin(), order.end()};
}

// Nothing moves when the tile is already at the end it is heading for. Otherwise two different
// edges are swapped: a tile at 120 moving right past one at 232 takes 232 and leaves 120 to its
// neighbour.
void CascadeTileRow::moveCurrentPastNeighbour(bool toLeft)
{
    const std::vector<int> order = shownOrder();
    const auto at = std::find(order.begin(), order.end(), m_current);
    if (at == order.end() || (toLeft && at == order.begin()) || (!toLeft && at + 1 == order.end()))
        return;
    const int neighbour = toLeft ? *(at - 1) : *(at + 1);
    auto& mine = m_left[static_cast<std::size_t>(m_current)];
    auto& theirs = m_left[static_cast<std::size_t>(neighbour)];
    if (mine == theirs)
        mine += toLeft ? -1 : 1; // tiles at one edge go by serial number: a swap alone would change nothing
    else
        std::swap(mine, theirs);
    // The one-pixel nudge can push an edge below 0 or past maxLeft, so the result is clamped back
    // into the row.
    mine = std::clamp(mine, 0, maxLeft());
    describe();
    update();
}

void CascadeTileRow::keyPressEvent(QKeyEvent* event)
{
    // Only Left and Right are handled, and only when there are tiles; other keys go to QWidget.
    const bool left = event->key() == Qt::Key_Left;
    if (count() == 0 || (!left && event->key() != Qt::Key_Right)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        moveCurrentPastNeighbour(left);
        return;
    }
    // Plain arrows walk the shown order, not the index order, and stop at either end.
    const std::vector<int> order = shownOrder();
    auto at = std::find(order.begin(), order.end(), m_current);
    if (left && at != order.begin())
        --at;
    else if (!left && at + 1 != order.end())
        ++at;
    m_current = *at;
    describe();
    update();
}

void CascadeTileRow::describe()
{
    // What the row shows, for those who do not see it.
    QStringList shown;
    for (const int tile : shownOrder())
        shown << m_tiles[static_cast<std::size_t>(tile)].name + QLatin1Char(' ')
                + m_tiles[static_cast<std::size_t>(tile)].sn;
    QString text = QStringLiteral("From left to right: ") + shown.join(QStringLiteral(", ")) + QLatin1Char('.');
    // Checked so that an empty row gives only the list, without a chosen tile.
    if (m_current < count())
        text += QStringLiteral(" Chosen: ") + m_tiles[static_cast<std::size_t>(m_current)].name + QLatin1Char('.');
    setAccessibleDescription(text);
}
