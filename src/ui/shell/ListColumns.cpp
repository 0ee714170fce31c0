/*
 * Widens each visible tree column in proportion to a DPI above 96.
 */
#include "ListColumns.h"

#include <QTreeWidget>

#include <cmath>

void ScaleListColumnsForDpi(QTreeWidget& list, int dpi)
{
    if (dpi <= 96)
        return;
    for (int column = 0; column < list.columnCount(); ++column) {
        const int width = list.columnWidth(column);
        if (width > 0 && !list.isColumnHidden(column))
            list.setColumnWidth(column, static_cast<int>(std::lround(width * dpi / 96.0)));
    }
}
