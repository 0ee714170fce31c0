#pragma once

#include <QWidget>

class QToolButton;

// Two stacked arrow buttons beside an edit, for values that step by rules of their own rather than
// by one. Holding a button repeats.
class CSpinArrows final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSpinArrows)
    // What each arrow does, for assistive technology; set in the .ui file.
    Q_PROPERTY(QString upName READ upName WRITE setUpName)
    Q_PROPERTY(QString downName READ downName WRITE setDownName)

public:
    explicit CSpinArrows(QWidget* parent = nullptr);

    QString upName() const;
    void setUpName(const QString& name);
    QString downName() const;
    void setDownName(const QString& name);

signals:
    void steppedUp();
    void steppedDown();

private:
    QToolButton* m_up;
    QToolButton* m_down;
};
