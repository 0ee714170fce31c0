#pragma once

#include <QString>
#include <QWidget>

#include <vector>

// One tile per display in a row, each showing the display's name and serial number. The user drags a
// tile sideways with the left button to put the tiles in the order the displays stand in; where tiles
// overlap, the one later in the list is on top and is the one taken. From the keyboard, Left and Right
// choose a tile and Ctrl+Left / Ctrl+Right move it past its neighbour.
class CascadeTileRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CascadeTileRow)

public:
    struct Tile {
        QString name;
        QString sn;
    };

    static constexpr int kTileWidth = 100;
    static constexpr int kTileHeight = 150;

    explicit CascadeTileRow(QWidget* parent = nullptr);

    // Side by side in this order, from the left.
    void setTiles(std::vector<Tile> tiles);
    int count() const { return static_cast<int>(m_tiles.size()); }
    // In the order the tiles were given.
    std::vector<int> leftEdges() const { return m_left; }
    QRect tileRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int tileAt(const QPoint& point) const;
    int maxLeft() const;
    // Tile indexes from left to right as the row shows them now.
    std::vector<int> shownOrder() const;
    void moveCurrentPastNeighbour(bool toLeft);
    void describe();

    std::vector<Tile> m_tiles;
    std::vector<int> m_left;
    int m_current = 0; // the tile the keyboard acts on
    int m_dragged = -1;
    int m_grab = 0; // from the dragged tile's left edge to the mouse at the press
};
