/*
 * Builds two fixed-size arrow buttons stacked with no margin or spacing and forwards their clicks
 * as steppedUp and steppedDown. Auto-repeat turns a held button into repeated clicks, so the owner
 * receives one step signal per repeat. Setting an up or down name sets both the accessible name
 * and the tool tip of that button. Reading a name returns the accessible name.
 */
#include "CSpinArrows.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* ArrowButton(QWidget* parent, Qt::ArrowType arrow, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // Keeps keyboard focus in the edit beside the arrows when an arrow is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    // Together as high as the edit beside them.
    button->setFixedSize(18, 12);
    return button;
}

} // namespace

CSpinArrows::CSpinArrows(QWidget* parent)
    : QWidget(parent),
      m_up(ArrowButton(this, Qt::UpArrow, "upButton")),
      m_down(ArrowButton(this, Qt::DownArrow, "downButton"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_up, &QToolButton::clicked, this, &CSpinArrows::steppedUp);
    connect(m_down, &QToolButton::clicked, this, &CSpinArrows::steppedDown);
}

QString CSpinArrows::upName() const
{
    return m_up->accessibleName();
}

void CSpinArrows::setUpName(const QString& name)
{
    m_up->setAccessibleName(name);
    m_up->setToolTip(name);
}

QString CSpinArrows::downName() const
{
    return m_down->accessibleName();
}

void CSpinArrows::setDownName(const QString& name)
{
    m_down->setAccessibleName(name);
    m_down->setToolTip(name);
}
