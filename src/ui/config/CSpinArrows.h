#pragma once

#include <QWidget>

class QToolButton;

// Two stacked arrow buttons beside an edit, for values that step by rules of their own rather than
// by one. Holding a button repeats.
class CSpinArrows final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSpinArrows)

public:
    explicit CSpinArrows(QWidget* parent = nullptr);

signals:
    void steppedUp();
    void steppedDown();

private:
    QToolButton* m_up;
    QToolButton* m_down;
};
