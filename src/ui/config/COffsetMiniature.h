#pragma once

#include "config/ContentOffset.h"

#include <QWidget>

// The content canvas in miniature under a fixed frame that stands for the display's panel. Dragging
// the canvas with the left button moves the offset; the owner hears of each step and of the release.
class COffsetMiniature final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(COffsetMiniature)

public:
    explicit COffsetMiniature(QWidget* parent = nullptr);

    void setArea(const OffsetArea& area);
    void setOffset(int x, int y);
    int offsetX() const { return m_x; }
    int offsetY() const { return m_y; }
    // Where the frame and the canvas are drawn now, in this widget's coordinates.
    OffsetMiniature miniature() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void offsetDragged(int x, int y);
    void dragFinished(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    OffsetArea m_area;
    int m_x = 0;
    int m_y = 0;
    bool m_dragging = false;
    QPoint m_lastPoint;
};
