#pragma once

#include "schedules/ScheduleCalendar.h"

#include <QAbstractScrollArea>

#include <map>
#include <utility>
#include <vector>

class QHeaderView;
class QStandardItemModel;

// A small grid: a header of column titles, rows as tall as their word-wrapped text, and cells painted with
// coloured bands covering fractions of the cell's height. The schedule editor's week calendar. Row heights
// are measured once and cached; only what can change a row's height forgets its entry.
class CMultilineList final : public QAbstractScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMultilineList)

public:
    explicit CMultilineList(QWidget* parent = nullptr);
    ~CMultilineList() override;

    void SetGridSize(int columns, int rows);
    void SetColumnTitle(int column, const QString& text);
    // The least width from the first stretching column on (see SetStretchFrom), else the width.
    void SetColumnWidth(int column, int pixels);
    // The columns from this one on share the width the others leave, so that together they fill the view;
    // none becomes narrower than its set width, which scrolls sideways instead. -1: none stretch.
    void SetStretchFrom(int column);
    void SetRowLabel(int row, const QString& text);
    void SetCellBands(int column, int row, std::vector<CalendarBand> bands);
    void ClearAllBands();
    // Scrolls so that the row is in view; nothing moves when it is already. Before the grid is shown: as
    // ShowRowAtTop.
    void EnsureRowVisible(int row);
    // Scrolls so that the row is at the top, or as near as the rows below it allow, with a whole row at the
    // top. Before the grid is shown it waits for the grid's own size.
    void ShowRowAtTop(int row);

    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }
    int columnWidth(int column) const; // as shown
    QString columnTitle(int column) const;
    QString cellText(int column, int row) const;
    const std::vector<CalendarBand>& cellBands(int column, int row) const;
    int rowHeight(int row) const; // measured when not cached
    int rowTop(int row) const; // from the top of the first row
    int verticalOffset() const;
    int horizontalOffset() const;
    int selectedRow() const { return m_selectedRow; }
    QHeaderView* header() const { return m_header; }
    // The cell's band in viewport pixels, as painted.
    QRect bandRect(int column, int row, int band) const;

Q_SIGNALS:
    // A left click in the data area; -1 below the last row.
    void rowClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Cell {
        QString text = QStringLiteral(" ");
        std::vector<CalendarBand> bands;
    };
    struct Column {
        int width = 100;
        QString title = QStringLiteral(" ");
    };

    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

    void applyFonts();
    int headerHeight() const;
    int setWidth(int column) const;
    // Works out the shown widths; true when one changed.
    bool fitColumns();
    // Redraws, measures the rows not cached when asked, and lays out.
    void changed(bool measure);
    void layOut();
    void syncHeader();
    void measureRows() const;
    int measureRow(int row) const;
    int columnLeft(int column) const;
    int totalWidth() const;
    int rowAt(int y) const; // viewport y; -1 below the last row
    void onSectionResized(int column, int oldSize, int newSize);
    void onVerticalAction(int action);

    int m_columns = 0;
    int m_rows = 0;
    std::map<int, Column> m_columnSettings;
    std::map<std::pair<int, int>, Cell> m_cells;
    mutable std::map<int, int> m_rowHeights;
    std::vector<int> m_shownWidths; // by column, from fitColumns
    int m_stretchFrom = -1;
    int m_rowForTop = -1; // ShowRowAtTop's row while the grid waits to be shown
    int m_selectedRow = -1;
    QHeaderView* m_header = nullptr;
    QStandardItemModel* m_headerModel = nullptr;
    bool m_syncingHeader = false; // our own section resizes are not the user's
    bool m_headerDragged = false;
};
