/*
 * Draws a scrollable grid inside a QAbstractScrollArea. A QHeaderView placed in the viewport's top
 * margin shows the column titles and widths, and paintEvent draws each row's cells, coloured
 * bands, text and grid lines beneath it. The setters store titles, widths, row labels and bands in
 * maps keyed by column or by (column, row), then call changed(). changed() recomputes the shown
 * widths in fitColumns, measures row heights when asked, and lays out the scroll bars and header.
 * Row heights are cached in m_rowHeights and cleared when widths, text or the font change, or when
 * a header drag ends. Single vertical steps and the wheel move by one row's height, and a row
 * requested before the first show waits for showEvent.
 */
#include "CMultilineList.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace {

constexpr int kTextInset = 2; // the text keeps this far from each side of its cell
constexpr int kRowSpare = 5; // a row is this much taller than its tallest text
// Added to the bold header font's height to give the header's height, which is also the viewport's
// top margin.
constexpr int kHeaderPadding = 12;
// Pixels per horizontal single step; vertical steps go by row heights instead.
constexpr int kHorizontalLine = 25;
const QColor kGridColor(225, 225, 225);
constexpr int kOverlapHatchDarker = 160; // the hatch of an overlapping band: its colour, this much darker (%)

// The band's part of the cell over its full width; the products are cut to whole pixels.
QRect BandSpan(const QRect& cell, const CalendarBand& band)
{
    // Example: a 40-pixel cell with fractions 0.25 and 0.75 gives top +10 and bottom +30, a
    // 20-pixel band; a span too thin to reach a whole pixel comes out zero high and is skipped
    // when painting.
    const auto height = static_cast<float>(cell.height());
    const int top = cell.top() + static_cast<int>(height * band.startFraction);
    const int bottom = cell.top() + static_cast<int>(height * band.endFraction);
    return {cell.left(), top, cell.width(), bottom - top};
}

} // namespace

// The header is a child of the scroll area, not of its viewport, so it stays put while the
// contents scroll; layOut places it in the margin that applyFonts reserves.
CMultilineList::CMultilineList(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_header(new QHeaderView(Qt::Horizontal, this)),
      m_headerModel(new QStandardItemModel(this))
{
    setAccessibleName(QStringLiteral("Calendar View"));
    m_header->setModel(m_headerModel);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    m_header->setSectionsClickable(false);
    m_header->setHighlightSections(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    // Sections start at the default Column width; syncHeader then sets them to the shown widths.
    m_header->setDefaultSectionSize(Column().width);
    m_header->setMinimumSectionSize(1);
    // The end of a divider drag is the mouse release on the header.
    m_header->viewport()->installEventFilter(this);
    // The wheel over the scroll bar steps by rows too.
    verticalScrollBar()->installEventFilter(this);
    // sectionResized fires for syncHeader's own resizes as well as for user drags;
    // onSectionResized tells them apart through m_syncingHeader.
    connect(m_header, &QHeaderView::sectionResized, this, &CMultilineList::onSectionResized);
    // actionTriggered comes before the new position is applied, so onVerticalAction can replace
    // the step with a row's height by calling setSliderPosition.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &CMultilineList::onVerticalAction);
    horizontalScrollBar()->setSingleStep(kHorizontalLine);
    // Fonts come first so that the header height and the viewport margin exist before the first
    // layout.
    applyFonts();
    layOut();
}

CMultilineList::~CMultilineList() = default;

void CMultilineList::SetGridSize(int columns, int rows)
{
    // Negative counts act as zero; anything stored outside the new size is dropped, so growing the
    // grid again shows defaults there.
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    if (columns == m_columns && rows == m_rows)
        return;
    std::erase_if(
        m_cells, [&](const auto& entry) { return entry.first.first >= columns || entry.first.second >= rows; });
    std::erase_if(m_columnSettings, [&](const auto& entry) { return entry.first >= columns; });
    // Heights measured over other columns no longer hold.
    if (columns != m_columns)
        m_rowHeights.clear();
    else
        std::erase_if(m_rowHeights, [&](const auto& entry) { return entry.first >= rows; });
    m_columns = columns;
    m_rows = rows;
    changed(true);
}

void CMultilineList::SetColumnTitle(int column, const QString& text)
{
    if (columnTitle(column) == text)
        return;
    m_columnSettings[column].title = text;
    // No measuring: a title appears only in the header.
    changed(false);
}

void CMultilineList::SetColumnWidth(int column, int pixels)
{
    // Compared with the set width, not the shown one, which stretching may have made wider.
    if (setWidth(column) == pixels)
        return;
    m_columnSettings[column].width = pixels;
    // Word wrapping in every row may depend on this column's width, so all cached heights go.
    m_rowHeights.clear();
    changed(true);
}

void CMultilineList::SetStretchFrom(int column)
{
    if (m_stretchFrom == column)
        return;
    m_stretchFrom = column;
    changed(true);
}

void CMultilineList::SetRowLabel(int row, const QString& text)
{
    // Row labels are the text of column 0; only that row's height can change.
    if (cellText(0, row) == text)
        return;
    m_cells[{0, row}].text = text;
    m_rowHeights.erase(row);
    changed(true);
}

void CMultilineList::SetCellBands(int column, int row, std::vector<CalendarBand> bands)
{
    // There is no equality check here, so every call redraws and lays out.
    m_cells[{column, row}].bands = std::move(bands);
    m_rowHeights.erase(row);
    changed(true);
}

void CMultilineList::ClearAllBands()
{
    for (auto& [key, cell] : m_cells)
        cell.bands.clear();
    changed(true);
}

void CMultilineList::EnsureRowVisible(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    // Hidden grids defer to ShowRowAtTop, which keeps the row until showEvent.
    if (!isVisible()) {
        ShowRowAtTop(row);
        return;
    }
    // rowTop needs the heights of every row above.
    measureRows();
    const int top = rowTop(row);
    const int height = rowHeight(row);
    const int view = viewport()->height();
    const int offset = verticalOffset();
    if (top >= offset && top + height <= offset + view)
        return;
    // A row below the view that fits in it comes up until its bottom meets the view's bottom.
    const int target = top >= offset && height < view ? top + height - view : top;
    // The scroll range is updated first, or setValue could clamp the target to an older range.
    layOut();
    verticalScrollBar()->setValue(target);
    viewport()->update();
}

void CMultilineList::ShowRowAtTop(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    // Before the first show the view has a size of no meaning.
    if (!isVisible()) {
        m_rowForTop = row;
        return;
    }
    m_rowForTop = -1;
    measureRows();
    layOut();
    // The largest offset the scroll range allows.
    const int end = std::max(0, rowTop(m_rows) - viewport()->height());
    int top = row;
    // Steps back to a row whose top is within reach, so the offset lands on a row boundary.
    // Example: ten 30-pixel rows in a 100-pixel view give end 200, and row 9 (top 270) steps back
    // to row 6 (top 180).
    while (top > 0 && rowTop(top) > end)
        --top;
    verticalScrollBar()->setValue(rowTop(top));
    viewport()->update();
}

int CMultilineList::columnWidth(int column) const
{
    // The shown width once fitColumns has run for this column, else the set width.
    return column >= 0 && column < static_cast<int>(m_shownWidths.size())
        ? m_shownWidths[static_cast<std::size_t>(column)]
        : setWidth(column);
}

int CMultilineList::setWidth(int column) const
{
    const auto found = m_columnSettings.find(column);
    return found == m_columnSettings.end() ? Column().width : found->second.width;
}

bool CMultilineList::fitColumns()
{
    std::vector<int> widths(static_cast<std::size_t>(m_columns));
    int fixed = 0;
    // fixed sums the widths of columns that never stretch; least sums the set widths of the
    // stretching ones.
    int least = 0;
    for (int column = 0; column < m_columns; ++column) {
        widths[static_cast<std::size_t>(column)] = setWidth(column);
        (m_stretchFrom >= 0 && column >= m_stretchFrom ? least : fixed) += setWidth(column);
    }
    const int stretching = m_stretchFrom >= 0 ? m_columns - m_stretchFrom : 0;
    const int room = viewport()->width() - fixed;
    // Stretching happens only when the room left over exceeds the stretching columns' set widths;
    // otherwise they keep those widths and the grid scrolls sideways.
    if (stretching > 0 && room > least) {
        // The pixels that do not divide evenly go to the first columns, so the total is the view's width.
        for (int k = 0; k < stretching; ++k) {
            int& width = widths[static_cast<std::size_t>(m_stretchFrom + k)];
            // Example: room 703 over 7 columns is 100 remainder 3, so the first three get 101 and
            // the rest 100, and none drops below its set width.
            width = std::max(width, room / stretching + (k < room % stretching ? 1 : 0));
        }
    }
    // An unchanged result returns false, so callers keep their cached heights.
    if (widths == m_shownWidths)
        return false;
    m_shownWidths = std::move(widths);
    return true;
}

QString CMultilineList::columnTitle(int column) const
{
    const auto found = m_columnSettings.find(column);
    return found == m_columnSettings.end() ? Column().title : found->second.title;
}

QString CMultilineList::cellText(int column, int row) const
{
    const auto found = m_cells.find({column, row});
    return found == m_cells.end() ? Cell().text : found->second.text;
}

const std::vector<CalendarBand>& CMultilineList::cellBands(int column, int row) const
{
    // Cells never set get this shared empty vector, so a reference can always be returned.
    static const std::vector<CalendarBand> none;
    const auto found = m_cells.find({column, row});
    return found == m_cells.end() ? none : found->second.bands;
}

int CMultilineList::rowHeight(int row) const
{
    if (row < 0 || row >= m_rows)
        return 0;
    const auto cached = m_rowHeights.find(row);
    if (cached != m_rowHeights.end())
        return cached->second;
    // Fills the mutable cache from a const method; rows outside the grid are 0 high and never
    // cached.
    return m_rowHeights[row] = measureRow(row);
}

int CMultilineList::rowTop(int row) const
{
    int top = 0;
    // A linear sum on each call; a row past the last gives the height of the whole grid.
    for (int above = 0; above < std::min(row, m_rows); ++above)
        top += rowHeight(above);
    return top;
}

int CMultilineList::verticalOffset() const
{
    return verticalScrollBar()->value();
}

int CMultilineList::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

QRect CMultilineList::bandRect(int column, int row, int band) const
{
    const auto& bands = cellBands(column, row);
    if (band < 0 || band >= static_cast<int>(bands.size()))
        return {};
    // Uses the same offsets and BandSpan as paintEvent, so the rectangle matches what is drawn.
    const QRect cell(
        columnLeft(column) - horizontalOffset(), rowTop(row) - verticalOffset(), columnWidth(column), rowHeight(row));
    return BandSpan(cell, bands[static_cast<std::size_t>(band)]);
}

void CMultilineList::paintEvent(QPaintEvent*)
{
    measureRows();
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, palette().color(QPalette::Base));
    const QColor textColor = palette().color(QPalette::Text);
    // Content coordinates are shifted by the scroll offsets, so x and y here are viewport pixels.
    const int left = -horizontalOffset();
    const int right = left + totalWidth();
    int top = -verticalOffset();
    bool firstDrawn = true;
    // The loop ends at the first row that starts below the view.
    for (int row = 0; row < m_rows && top < area.height(); ++row) {
        const int height = rowHeight(row);
        // Rows wholly above the view are skipped, but they still advance top.
        if (top + height <= 0) {
            top += height;
            continue;
        }
        int x = left;
        for (int column = 0; column < m_columns; ++column) {
            const QRect cell(x, top, columnWidth(column), height);
            x += cell.width();
            // Columns outside the view are skipped after x has advanced, so later columns keep
            // their positions.
            if (cell.right() < 0 || cell.left() >= area.width())
                continue;
            for (const CalendarBand& band : cellBands(column, row)) {
                const QRect span = BandSpan(cell, band);
                if (span.height() <= 0)
                    continue;
                // QColor built from a QRgb ignores the alpha byte, so bands are always opaque.
                const QColor colour(static_cast<QRgb>(band.rgb));
                painter.fillRect(span, colour);
                // Hatched where another entry plays at the same time, so a clash shows without its colour.
                if (band.overlapping)
                    painter.fillRect(span, QBrush(colour.darker(kOverlapHatchDarker), Qt::BDiagPattern));
            }
            // Text is drawn after the bands so that it stays on top of them.
            painter.setPen(textColor);
            painter.drawText(cell.adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cellText(column, row));
        }
        // The grid takes each cell's last pixel row and column, so bands of adjacent cells stay apart.
        painter.setPen(kGridColor);
        const int bottom = top + height - 1;
        painter.drawLine(0, bottom, right - 1, bottom);
        // Each row draws its own bottom line, so only the first row in view needs a top line.
        if (firstDrawn)
            painter.drawLine(0, top, right - 1, top);
        x = left;
        for (int column = 0; column < m_columns; ++column) {
            x += columnWidth(column);
            painter.drawLine(x - 1, top, x - 1, bottom);
        }
        firstDrawn = false;
        top += height;
    }
    // The arrow keys scroll the calendar; keyboard users see that they are on it.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area.adjusted(1, 1, -1, -1));
    }
}

void CMultilineList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CMultilineList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void CMultilineList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    measureRows();
    const QPoint point = event->position().toPoint();
    // A click outside the viewport, or below the last row, gives -1.
    const int row = viewport()->rect().contains(point) ? rowAt(point.y()) : -1;
    m_selectedRow = row;
    viewport()->update();
    layOut();
    if (row != -1)
        EnsureRowVisible(row);
    // Emitted for -1 as well, so listeners also learn of clicks that hit no row.
    Q_EMIT rowClicked(row);
}

void CMultilineList::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Purely horizontal wheel input is left to the base class.
    if (delta == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // One row per wheel message, whatever its size.
    verticalScrollBar()->triggerAction(
        delta < 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
    event->accept();
}

void CMultilineList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // When a shown width changed, the wrapping changed too; changed() then remeasures and lays
    // out.
    if (fitColumns()) {
        m_rowHeights.clear();
        changed(true);
        return;
    }
    layOut();
}

void CMultilineList::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // The deferred row is placed now that the viewport has its real size.
    if (m_rowForTop >= 0)
        ShowRowAtTop(m_rowForTop);
}

void CMultilineList::scrollContentsBy(int, int)
{
    // The deltas are ignored: paintEvent reads the offsets directly, and the header follows the
    // horizontal one.
    m_header->setOffset(horizontalOffset());
    viewport()->update();
}

bool CMultilineList::viewportEvent(QEvent* event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

bool CMultilineList::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the scroll bar is consumed here, so the bar's own pixel step never applies.
    if (watched == verticalScrollBar() && event->type() == QEvent::Wheel
        && static_cast<QWheelEvent*>(event)->angleDelta().y() != 0) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    // m_headerDragged is set by onSectionResized; the release is passed on, not consumed.
    if (watched == m_header->viewport() && event->type() == QEvent::MouseButtonRelease && m_headerDragged) {
        // Widths followed the drag; the heights are measured once, in the final widths.
        m_headerDragged = false;
        m_rowHeights.clear();
        changed(true);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void CMultilineList::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new font changes both the header height and the text wrapping.
    if (event->type() == QEvent::FontChange) {
        applyFonts();
        m_rowHeights.clear();
        changed(true);
    }
}

void CMultilineList::applyFonts()
{
    QFont bold = font();
    bold.setBold(true);
    m_header->setFont(bold);
    // The header's height becomes the viewport's top margin, leaving room for the header above the
    // viewport.
    setViewportMargins(0, headerHeight(), 0, 0);
}

int CMultilineList::headerHeight() const
{
    return QFontMetrics(m_header->font()).height() + kHeaderPadding;
}

void CMultilineList::changed(bool measure)
{
    // Widths come first because the row heights depend on the shown widths.
    if (fitColumns())
        m_rowHeights.clear();
    viewport()->update();
    // Without measure, heights are still measured on demand by rowHeight.
    if (measure)
        measureRows();
    layOut();
}

void CMultilineList::layOut()
{
    syncHeader();
    const QRect area = viewport()->geometry();
    auto* vertical = verticalScrollBar();
    vertical->setPageStep(area.height());
    // The scroll ranges run from zero to the content size minus the view, and never below zero.
    vertical->setRange(0, std::max(0, rowTop(m_rows) - area.height()));
    auto* horizontal = horizontalScrollBar();
    horizontal->setPageStep(area.width());
    horizontal->setRange(0, std::max(0, totalWidth() - area.width()));
    // The viewport's geometry is in the scroll area's coordinates, so the header sits directly
    // above it.
    m_header->setGeometry(area.left(), area.top() - headerHeight(), area.width(), headerHeight());
    m_header->setOffset(horizontalOffset());
}

void CMultilineList::syncHeader()
{
    // Sets m_syncingHeader for this scope and restores it on exit, so the resizes made here are
    // not taken as user drags.
    const QScopedValueRollback guard(m_syncingHeader, true);
    if (m_headerModel->columnCount() != m_columns)
        m_headerModel->setColumnCount(m_columns);
    for (int column = 0; column < m_columns; ++column) {
        if (m_header->sectionSize(column) != columnWidth(column))
            m_header->resizeSection(column, columnWidth(column));
        const QString title = columnTitle(column);
        if (m_headerModel->headerData(column, Qt::Horizontal).toString() != title)
            m_headerModel->setHeaderData(column, Qt::Horizontal, title);
    }
}

void CMultilineList::measureRows() const
{
    for (int row = 0; row < m_rows; ++row)
        rowHeight(row);
}

int CMultilineList::measureRow(int row) const
{
    const QFontMetrics metrics(font());
    int height = 0;
    for (int column = 0; column < m_columns; ++column) {
        // The room is effectively unlimited in height, so only the width wraps; half of INT_MAX
        // leaves margin against overflow.
        const QRect room(0, 0, std::max(0, columnWidth(column) - 2 * kTextInset), std::numeric_limits<int>::max() / 2);
        const QRect text
            = metrics.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cellText(column, row));
        // The tallest wrapped text in any column, plus kRowSpare; an empty cell's default single
        // space still yields one line.
        height = std::max(height, text.height() + kRowSpare);
    }
    return height;
}

int CMultilineList::columnLeft(int column) const
{
    int left = 0;
    for (int before = 0; before < std::min(column, m_columns); ++before)
        left += columnWidth(before);
    return left;
}

int CMultilineList::totalWidth() const
{
    return columnLeft(m_columns);
}

int CMultilineList::rowAt(int y) const
{
    // Viewport y is converted to content y.
    const int position = y + verticalOffset();
    int bottom = 0;
    for (int row = 0; row < m_rows; ++row) {
        bottom += rowHeight(row);
        if (bottom > position)
            return row;
    }
    return -1;
}

void CMultilineList::onSectionResized(int column, int, int newSize)
{
    // Resizes made by syncHeader, and sections past the grid, are ignored.
    if (m_syncingHeader || column >= m_columns)
        return;
    // While dragging the cached heights stay; they are measured again when the drag ends.
    m_columnSettings[column].width = newSize;
    m_headerDragged = true;
    fitColumns();
    viewport()->update();
    layOut();
}

void CMultilineList::onVerticalAction(int action)
{
    auto* bar = verticalScrollBar();
    const int offset = bar->value();
    // The top row: the first whose bottom lies below the offset.
    int topRow = 0;
    int top = 0;
    // Example: 30-pixel rows and offset 45 give topRow 1 with top 30.
    while (topRow < m_rows && top + rowHeight(topRow) <= offset)
        top += rowHeight(topRow++);
    if (action == QAbstractSlider::SliderSingleStepAdd) {
        // No step down once the rest of the rows fits in the view.
        const bool moreBelow = rowTop(m_rows) - top > viewport()->height();
        // A step down moves by the top row's height; since offset can lie inside a row, the result
        // need not land on a boundary.
        bar->setSliderPosition(moreBelow ? offset + rowHeight(topRow) : offset);
    } else if (action == QAbstractSlider::SliderSingleStepSub) {
        // A step up moves by the height of the row above the top row; at row 0 it uses row 0's
        // height and the bar clamps at zero.
        bar->setSliderPosition(offset - rowHeight(std::max(topRow - 1, 0)));
    }
}
