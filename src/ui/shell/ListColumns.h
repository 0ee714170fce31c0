#pragma once

class QTreeWidget;

// Above 96 DPI every visible column is widened in proportion; hidden (zero-width) columns stay hidden.
void ScaleListColumnsForDpi(QTreeWidget& list, int dpi);
