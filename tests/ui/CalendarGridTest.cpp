/*
 * Tests the CMultilineList grid by showing it at a fixed size and driving it with real mouse,
 * wheel and key events. Each test then checks its geometry (rowTop, rowHeight, bandRect), scroll
 * offsets, header placement and painted pixels. Scroll bars come and go through queued calls, so
 * steps that change the size or row count call settle before reading offsets. The last test writes
 * pictures, and runs only when DialogPictureFolder is not empty.
 */
#include "schedules/CMultilineList.h"

#include "DialogPicture.h"
#include "schedules/ScheduleCalendar.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>

namespace {

// A label that wraps in the column narrowFirstColumn makes, and fits on one line once that column
// is 10 pixels wider.
const QString kWrapping = QStringLiteral("wide text");

class CalendarGridTest : public testing::Test {
protected:
    // The grid shown at the given size with columns × rows of one-line cells.
    void showGrid(int columns, int rows, QSize size = {300, 200})
    {
        // The size is set before showing, so viewHeight, which the scrolling tests compare with,
        // comes from this size.
        m_grid.resize(size);
        m_grid.SetGridSize(columns, rows);
        m_grid.show();
        // Grabs and clicks need a mapped window; an ASSERT failing here leaves only this helper,
        // not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_grid));
        settle();
    }
    // Scroll bars come and go through queued calls.
    static void settle() { QTest::qWait(0); }
    // The viewport excludes the header and scroll bars, so rowTop and verticalOffset are measured
    // against this height.
    int viewHeight() const { return m_grid.viewport()->height(); }
    // Column 0 four pixels too narrow for kWrapping on one line, so it wraps to two.
    void narrowFirstColumn() { m_grid.SetColumnWidth(0, metrics().horizontalAdvance(kWrapping)); }
    // Uses the grid's own font, so the expected heights match what the grid measures.
    QFontMetrics metrics() const { return QFontMetrics(m_grid.font()); }
    // One notch is 120; a negative delta scrolls down, raising verticalOffset, as wheel(-120) does
    // in the overflow test.
    void wheel(int delta)
    {
        const QPointF point(10, 10);
        // Only the vertical angle delta is set and the pixel delta is empty; sendEvent delivers it
        // synchronously, so offsets can be read right after.
        QWheelEvent event(point, m_grid.viewport()->mapToGlobal(point), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_grid.viewport(), &event);
    }

    CMultilineList m_grid;
};

TEST_F(CalendarGridTest, BandsFillTheirFractionOfTheCellAsPainted)
{
    struct Case {
        float start, end;
        int fromQuarter, toQuarter; // the expected span in quarters of the row's height
    };
    // Each case is start and end as fractions of the row; {0.5, 1.0} is the lower half (quarters 2
    // to 4) and {0.0, 0.25} the top quarter.
    const Case cases[] = {{0.5F, 1.0F, 2, 4}, {0.0F, 0.25F, 0, 1}};
    showGrid(3, 4);
    // A three-line label makes row 2 tall enough that the quarter edges are several pixels apart.
    m_grid.SetRowLabel(2, QStringLiteral("1\n2\n3")); // a tall row, so that the quarters are clear
    const QColor colour(0x33, 0x66, 0xcc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The initializer order is colour, end, start, with the colour masked to 24 bits; each
        // pass replaces the cell's bands rather than adding to them.
        m_grid.SetCellBands(1, 2, {CalendarBand{colour.rgb() & 0xffffffU, c.end, c.start}});
        const int top = m_grid.rowTop(2);
        const int height = m_grid.rowHeight(2);
        const int left = m_grid.columnWidth(0);
        const QRect band = m_grid.bandRect(1, 2, 0);
        // Each edge is divided on its own, as the grid rounds; for a 50-pixel row the first case
        // gives top + 25 and height 50 - 25 = 25. The left edge assumes no horizontal scroll.
        EXPECT_EQ(band,
            QRect(left, top + height * c.fromQuarter / 4, m_grid.columnWidth(1),
                height * c.toQuarter / 4 - height * c.fromQuarter / 4));

        // Painted where it says, over the full width; the cell's last pixel row is the grid's.
        const QImage image = m_grid.viewport()->grab().toImage();
        // Samples the left edge, middle and one pixel inside the right edge on both inner rows,
        // then one row outside each side to show that nothing bleeds.
        for (const int x : {band.left(), band.center().x(), band.right() - 1}) {
            EXPECT_EQ(image.pixelColor(x, band.top()), colour);
            EXPECT_EQ(image.pixelColor(x, band.bottom() - 1), colour);
            EXPECT_NE(image.pixelColor(x, band.top() - 1), colour);
            EXPECT_NE(image.pixelColor(x, band.bottom() + 1), colour);
        }
    }
}

// A band where another entry plays too is hatched in a darker shade of its colour; others are plain.
TEST_F(CalendarGridTest, OverlappingBandsAreHatched)
{
    showGrid(3, 4);
    m_grid.SetRowLabel(2, QStringLiteral("1\n2\n3"));
    const QColor colour(0xcc, 0xdd, 0xee);
    for (const bool overlapping : {false, true}) {
        SCOPED_TRACE(overlapping);
        // A band over the whole cell, from 0 to 1, so the hatch count covers the full span.
        CalendarBand band{colour.rgb() & 0xffffffU, 1.0F, 0.0F};
        band.overlapping = overlapping;
        m_grid.SetCellBands(1, 2, {band});
        const QRect span = m_grid.bandRect(1, 2, 0);
        const QImage image = m_grid.viewport()->grab().toImage();
        int darker = 0;
        int other = 0;
        // The loops stop before bottom() and right(), leaving out the cell's last pixel row and
        // column, which the grid line takes.
        for (int y = span.top(); y < span.bottom(); ++y) {
            for (int x = span.left(); x < span.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The same hue, clearly darker: the hatch (its exact shade depends on the raster).
                if (pixel != colour && pixel.lightness() < colour.lightness() - 30
                    && std::abs(pixel.hue() - colour.hue()) <= 10)
                    ++darker;
                else if (pixel != colour)
                    ++other;
            }
        }
        // Every pixel is either the plain colour or the darker hatch, so nothing else is drawn
        // over the band.
        EXPECT_EQ(other, 0);
        // At least one pixel in twenty must be hatch; a 100 × 60 span needs more than 300.
        if (overlapping)
            EXPECT_GT(darker, span.width() * span.height() / 20) << "a hatch over the band";
        else
            EXPECT_EQ(darker, 0);
    }
}

// Row heights follow the wrapped text in the column's width, and a wider column measures again.
TEST_F(CalendarGridTest, RowHeightFollowsWrappedText)
{
    showGrid(2, 2);
    narrowFirstColumn();
    m_grid.SetRowLabel(0, QStringLiteral("wide"));
    m_grid.SetRowLabel(1, kWrapping);
    // A one-line row is the font height plus 5 pixels, and a wrapped second line adds exactly one
    // lineSpacing.
    EXPECT_EQ(m_grid.rowHeight(0), metrics().height() + 5);
    EXPECT_EQ(m_grid.rowHeight(1) - m_grid.rowHeight(0), metrics().lineSpacing());

    m_grid.SetColumnWidth(0, metrics().horizontalAdvance(kWrapping) + 10);
    EXPECT_EQ(m_grid.rowHeight(1), m_grid.rowHeight(0));
}

TEST_F(CalendarGridTest, ClickReportsTheRowAndBringsItIntoView)
{
    showGrid(2, 3);
    QSignalSpy clicks(&m_grid, &CMultilineList::rowClicked);
    // Clicks just below row 1's top; the second click, at rowTop(3), falls below the last of three
    // rows, so nothing is selected.
    QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, {}, QPoint(10, m_grid.rowTop(1) + 2));
    EXPECT_EQ(m_grid.selectedRow(), 1);
    QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, {}, QPoint(10, m_grid.rowTop(3) + 5));
    EXPECT_EQ(m_grid.selectedRow(), -1);
    EXPECT_EQ(m_grid.verticalOffset(), 0);
    // Clicking empty space still emits rowClicked, carrying -1.
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[0][0].toInt(), 1);
    EXPECT_EQ(clicks[1][0].toInt(), -1);

    // The row cut by the view's bottom comes up whole.
    m_grid.SetGridSize(2, 30);
    settle();
    int cut = 0;
    // Finds the last row whose top lies inside the view.
    while (m_grid.rowTop(cut + 1) <= viewHeight() - 1)
        ++cut;
    // That row must run past the view's bottom, not end exactly on it, or there is nothing to
    // bring up.
    ASSERT_GT(m_grid.rowTop(cut + 1), viewHeight()) << "the view's height should cut a row";
    QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, {}, QPoint(10, viewHeight() - 1));
    EXPECT_EQ(m_grid.selectedRow(), cut);
    // Scrolls only until the row's bottom meets the view's bottom; a row spanning 160 to 183 in a
    // 170-pixel view gives offset 13.
    EXPECT_EQ(m_grid.verticalOffset(), m_grid.rowTop(cut + 1) - viewHeight());
}

TEST_F(CalendarGridTest, EnsureRowVisibleScrollsOnlyWhenTheRowIsOutOfView)
{
    enum class Expect { Unchanged, BottomAtViewBottom, TopAtViewTop };
    struct Case {
        int fromRow; // scrolled to this row's top first
        int row;
        Expect expect;
    };
    // Rows 1 and 6 are already whole in view; row 20 lies below, row 2 above, and row 25, taller
    // than the view, is shown from its top even when it lies below.
    const Case cases[] = {
        {0, 1, Expect::Unchanged}, {5, 6, Expect::Unchanged}, {0, 20, Expect::BottomAtViewBottom},
        {10, 2, Expect::TopAtViewTop}, {0, 25, Expect::TopAtViewTop}, // taller than the view
    };
    showGrid(2, 30);
    // Twenty lines, "0" to "19", make row 25 taller than the 200-pixel grid's view.
    QString tall = QStringLiteral("0");
    for (int line = 1; line < 20; ++line)
        tall += QStringLiteral("\n%1").arg(line);
    m_grid.SetRowLabel(25, tall);
    settle();
    ASSERT_GT(m_grid.rowHeight(25), viewHeight());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The scroll bar's value is the pixel offset, so this puts c.fromRow's top at the view's
        // top.
        m_grid.verticalScrollBar()->setValue(m_grid.rowTop(c.fromRow));
        const int before = m_grid.verticalOffset();
        const int horizontal = m_grid.horizontalOffset();
        m_grid.EnsureRowVisible(c.row);
        switch (c.expect) {
        case Expect::Unchanged:
            EXPECT_EQ(m_grid.verticalOffset(), before);
            break;
        case Expect::BottomAtViewBottom:
            EXPECT_EQ(m_grid.verticalOffset(), m_grid.rowTop(c.row + 1) - viewHeight());
            break;
        case Expect::TopAtViewTop:
            EXPECT_EQ(m_grid.verticalOffset(), m_grid.rowTop(c.row));
            break;
        }
        EXPECT_EQ(m_grid.horizontalOffset(), horizontal);
    }
}

TEST_F(CalendarGridTest, VerticalScrollBarOnlyWhenRowsOverflow)
{
    // At 300 × 200, 3 rows fit and 30 overflow; showGrid is called again on the same grid for each
    // count.
    for (const int rows : {3, 30}) {
        SCOPED_TRACE(rows);
        showGrid(2, rows);
        const bool overflow = m_grid.rowTop(rows) > viewHeight();
        EXPECT_EQ(overflow, rows == 30);
        EXPECT_EQ(m_grid.verticalScrollBar()->isVisible(), overflow);
        wheel(-120);
        EXPECT_EQ(m_grid.verticalOffset() > 0, overflow);
        if (overflow) {
            // rowTop(rows) is the bottom of the last row, so the range ends where that bottom
            // meets the view's bottom.
            EXPECT_EQ(m_grid.verticalScrollBar()->maximum(), m_grid.rowTop(rows) - viewHeight());
        }
    }
}

// Down steps by the top row's height, up by the height of the row above the top row.
TEST_F(CalendarGridTest, LineStepsFollowTheRowsAtTheTop)
{
    showGrid(2, 30);
    // Two- and three-line labels make rows 0 and 1 differ in height, so each step shows which row
    // it followed.
    m_grid.SetRowLabel(0, QStringLiteral("1\n2"));
    m_grid.SetRowLabel(1, QStringLiteral("1\n2\n3"));
    settle();
    const int first = m_grid.rowHeight(0);
    const int second = m_grid.rowHeight(1);
    ASSERT_NE(first, second);
    struct Step {
        const char* input;
        int offset;
    };
    // Traced: down by row 0 gives first; down by row 1 gives first + second; up by row 1, the row
    // above top row 2, gives first; up by row 0 gives 0; a further up stays clamped at 0.
    const Step steps[] = {
        {"wheel down", first},
        {"key down", first + second},
        {"wheel up", first},
        {"key up", 0},
        {"wheel up", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.input);
        const QString input = QString::fromLatin1(step.input);
        // Wheel steps go to the viewport, while key clicks go to the grid itself.
        if (input.startsWith(QStringLiteral("wheel")))
            wheel(input.endsWith(QStringLiteral("down")) ? -120 : 120);
        else
            QTest::keyClick(&m_grid, input.endsWith(QStringLiteral("down")) ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(m_grid.verticalOffset(), step.offset);
    }
}

TEST_F(CalendarGridTest, HeaderFollowsTheColumns)
{
    // Eight columns overflow 300 pixels, so a horizontal scroll bar is needed.
    showGrid(8, 4, {300, 200});
    QHeaderView* header = m_grid.header();
    ASSERT_EQ(header->count(), 8);
    EXPECT_TRUE(header->font().bold());
    EXPECT_EQ(header->geometry().left(), m_grid.viewport()->geometry().left());
    // The header sits directly above the viewport, flush with its left edge.
    EXPECT_EQ(header->geometry().bottom() + 1, m_grid.viewport()->geometry().top());

    m_grid.SetColumnTitle(3, QStringLiteral("Tue(02/20)"));
    EXPECT_EQ(header->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Tue(02/20)"));

    // Scrolled sideways, each title stays over its column.
    ASSERT_TRUE(m_grid.horizontalScrollBar()->isVisible());
    m_grid.horizontalScrollBar()->setValue(130);
    EXPECT_EQ(m_grid.horizontalOffset(), 130);
    // 300 - 130 = 170; the expectation takes each of the first three columns to be 100 pixels
    // wide.
    EXPECT_EQ(header->sectionViewportPosition(3), 3 * 100 - 130);
}

// Dragging a divider sets the width as it goes; the rows are measured again when the drag ends.
TEST_F(CalendarGridTest, HeaderDragSetsTheColumnWidth)
{
    showGrid(2, 2);
    narrowFirstColumn();
    m_grid.SetRowLabel(0, QStringLiteral("wide"));
    m_grid.SetRowLabel(1, kWrapping);
    ASSERT_GT(m_grid.rowHeight(1), m_grid.rowHeight(0));

    // Mouse events go to the header's viewport, where the divider drag is handled.
    QWidget* target = m_grid.header()->viewport();
    const int width = m_grid.columnWidth(0);
    const int y = m_grid.header()->height() / 2;
    // Moves report no button of their own but hold the left button down, as during a real drag.
    const auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF point(x, y);
        QMouseEvent event(type, point, target->mapToGlobal(point),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    };
    // Pressing one pixel left of column 0's right edge grabs its divider.
    send(QEvent::MouseButtonPress, width - 1, Qt::LeftButton);
    send(QEvent::MouseMove, width + 15, Qt::LeftButton);
    send(QEvent::MouseMove, width + 29, Qt::LeftButton);
    // The pointer moved from width - 1 to width + 29, so the column is 30 pixels wider, already
    // before release.
    EXPECT_EQ(m_grid.columnWidth(0), width + 30);
    send(QEvent::MouseButtonRelease, width + 29, Qt::NoButton);
    EXPECT_EQ(m_grid.columnWidth(0), width + 30);
    // Once the drag ends, row 1 fits on one line again and matches row 0.
    EXPECT_EQ(m_grid.rowHeight(1), m_grid.rowHeight(0));
}

TEST_F(CalendarGridTest, AccessibleName)
{
    EXPECT_EQ(m_grid.accessibleName(), QStringLiteral("Calendar View"));
}

// The week calendar as the schedule editor shows it, to look at: LUMASLAB_SCREENSHOT_DIR names the folder.
TEST_F(CalendarGridTest, Screenshot)
{
    if (DialogPictureFolder().isEmpty())
        GTEST_SKIP() << "set LUMASLAB_SCREENSHOT_DIR to take the picture";
    m_grid.SetGridSize(kCalendarColumns, kCalendarRows);
    m_grid.SetColumnTitle(0, QStringLiteral("Time"));
    m_grid.SetColumnWidth(0, 60);
    // The C locale keeps the AM/PM text and day names the same whatever the system locale.
    const QLocale c = QLocale::c();
    for (int hour = 0; hour < kCalendarRows; ++hour)
        m_grid.SetRowLabel(hour,
            c.toString(QTime(hour, 0), QStringLiteral("hh:mm AP "))
                + c.toString(QTime(hour, 30), QStringLiteral("hh:mm AP")));
    // A fixed Sunday keeps the column titles the same on every run; columns 1 to 7 run Sunday to
    // Saturday.
    const QDate sunday(2024, 2, 18);
    for (int day = 0; day < 7; ++day) {
        m_grid.SetColumnTitle(day + 1, c.toString(sunday.addDays(day), QStringLiteral("ddd(MM/dd)")));
        m_grid.SetColumnWidth(day + 1, 82);
    }
    // Appends to the cell's existing bands; as in SetCellBands, the initializer takes end before
    // start.
    const auto band = [&](int column, int row, std::uint32_t rgb, float start = 0.0F, float end = 1.0F) {
        auto bands = m_grid.cellBands(column, row);
        bands.push_back({rgb, end, start});
        m_grid.SetCellBands(column, row, bands);
    };
    // Tuesday 10:30-12:15, Monday to Friday 08:00-09:00, Saturday from 22:00 on.
    band(3, 10, 0x9fd3ff, 0.5F);
    band(3, 11, 0x9fd3ff);
    band(3, 12, 0x9fd3ff, 0.0F, 0.25F);
    // Columns 2 to 6 are Monday to Friday, and row 8 is the 08:00 hour.
    for (int day = 2; day <= 6; ++day)
        band(day, 8, 0xffd28c);
    band(7, 22, 0xb7e4a7);
    band(7, 23, 0xb7e4a7);
    // Sized after filling, so the first layout already holds every label and band.
    showGrid(kCalendarColumns, kCalendarRows, {660, 420});
    m_grid.EnsureRowVisible(12);
    // LUMASLAB_SCREENSHOT_HOLD_MS adds milliseconds to the wait (0 when unset), plus 300 before
    // the grab.
    QTest::qWait(qEnvironmentVariableIntValue("LUMASLAB_SCREENSHOT_HOLD_MS") + 300);
    const QDir folder(DialogPictureFolder());
    EXPECT_TRUE(m_grid.grab().save(folder.filePath(QStringLiteral("calendar-grid.png"))));

    // Narrower and scrolled sideways: the titles must stay over their columns.
    m_grid.resize(420, 300);
    // The scroll bars change through queued calls, so the range must be updated before setting
    // 150.
    settle();
    m_grid.horizontalScrollBar()->setValue(150);
    QTest::qWait(100);
    EXPECT_TRUE(m_grid.grab().save(folder.filePath(QStringLiteral("calendar-grid-scrolled.png"))));
}

} // namespace
