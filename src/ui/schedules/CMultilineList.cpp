#include "CMultilineList.h"

#include <QHeaderView>

// Placeholder until the grid lands.
CMultilineList::CMultilineList(QWidget* parent) : QAbstractScrollArea(parent) { }
CMultilineList::~CMultilineList() = default;
void CMultilineList::SetGridSize(int columns, int rows)
{
    m_columns = columns;
    m_rows = rows;
}
void CMultilineList::SetColumnTitle(int column, const QString& text)
{
    m_columnSettings[column].title = text;
}
void CMultilineList::SetColumnWidth(int column, int pixels)
{
    m_columnSettings[column].width = pixels;
}
void CMultilineList::SetRowLabel(int row, const QString& text)
{
    m_cells[{0, row}].text = text;
}
void CMultilineList::SetCellBands(int column, int row, std::vector<CalendarBand> bands)
{
    m_cells[{column, row}].bands = std::move(bands);
}
void CMultilineList::ClearAllBands()
{
    for (auto& [key, cell] : m_cells)
        cell.bands.clear();
}
void CMultilineList::EnsureRowVisible(int) { }
int CMultilineList::columnWidth(int column) const
{
    const auto found = m_columnSettings.find(column);
    return found == m_columnSettings.end() ? 100 : found->second.width;
}
QString CMultilineList::columnTitle(int column) const
{
    const auto found = m_columnSettings.find(column);
    return found == m_columnSettings.end() ? QStringLiteral(" ") : found->second.title;
}
QString CMultilineList::cellText(int column, int row) const
{
    const auto found = m_cells.find({column, row});
    return found == m_cells.end() ? QStringLiteral(" ") : found->second.text;
}
const std::vector<CalendarBand>& CMultilineList::cellBands(int column, int row) const
{
    static const std::vector<CalendarBand> none;
    const auto found = m_cells.find({column, row});
    return found == m_cells.end() ? none : found->second.bands;
}
int CMultilineList::rowHeight(int) const
{
    return 20;
}
int CMultilineList::rowTop(int row) const
{
    return row * 20;
}
int CMultilineList::verticalOffset() const
{
    return 0;
}
int CMultilineList::horizontalOffset() const
{
    return 0;
}
QRect CMultilineList::bandRect(int, int, int) const
{
    return {};
}
void CMultilineList::paintEvent(QPaintEvent*) { }
void CMultilineList::mousePressEvent(QMouseEvent*) { }
void CMultilineList::wheelEvent(QWheelEvent*) { }
void CMultilineList::resizeEvent(QResizeEvent*) { }
void CMultilineList::scrollContentsBy(int, int) { }
bool CMultilineList::viewportEvent(QEvent* event)
{
    return QAbstractScrollArea::viewportEvent(event);
}
void CMultilineList::changed(bool) { }
void CMultilineList::layOut() { }
