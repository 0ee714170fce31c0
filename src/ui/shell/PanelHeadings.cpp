/*
 * Builds a heading font from the panel's font and applies it to each given label.
 */
#include "PanelHeadings.h"

#include <QLabel>

#include <algorithm>

void UseHeadingFont(const QWidget& panel, std::initializer_list<QLabel*> headings)
{
    QFont heading = panel.font();
    // A font set in pixels reports a pointSizeF of -1, so it gets at least 13 px instead.
    if (heading.pointSizeF() > 0)
        heading.setPointSizeF(heading.pointSizeF() * 1.1);
    else
        heading.setPixelSize(std::max(13, heading.pixelSize()));
    heading.setWeight(QFont::DemiBold);
    for (QLabel* label : headings)
        label->setFont(heading);
}
