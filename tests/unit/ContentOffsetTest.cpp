/*
 * Checks the content-offset helpers for placing a panel within its canvas. It covers the allowed
 * ranges, stepping by panel widths across and fixed rows down, and which typed values are
 * accepted. It also covers the scaled miniature of panel and canvas and dragging in that
 * miniature. OffsetArea carries panel width and height, then canvas width and height.
 */
#include "config/ContentOffset.h"

#include <gtest/gtest.h>

namespace {

// A 288 × 972 panel on the usual 1920 × 1080 canvas, and a smaller one.
const OffsetArea kTall{288, 972, 1920, 1080};
// Under 900 pixels tall, so it takes the 32-pixel row steps and the small miniature frame.
const OffsetArea kShort{224, 756, 1920, 1080};

TEST(ContentOffsetTest, RangesRunFromZeroToCanvasLessPanel)
{
    // The maximum is canvas less panel: 1920 − 288 = 1632 across and 1080 − 972 = 108 down.
    EXPECT_EQ(OffsetRangeText(kTall.maxX()), QStringLiteral("Range: [0, 1632]"));
    EXPECT_EQ(OffsetRangeText(kTall.maxY()), QStringLiteral("Range: [0, 108]"));
    const OffsetArea wider{2000, 1200, 1920, 1080};
    EXPECT_EQ(wider.maxX(), 0) << "a panel larger than its canvas can only sit at 0";
    EXPECT_EQ(wider.maxY(), 0);
}

TEST(ContentOffsetTest, StepsSnapToPanelWidthsAcrossAndFixedRowsDown)
{
    struct Case {
        const OffsetArea* area;
        bool horizontal;
        int from;
        OffsetStep step;
        int expected;
    };
    // Across, steps snap to multiples of the 288-pixel panel width, so 300 goes up to 576 or down
    // to 288. Down, 100 would reach 112 but is capped at maxY 108. kShort's maxY is 1080 − 756 =
    // 324, which caps 320 up at 324.
    const Case cases[] = {
        {&kTall, true, 300, OffsetStep::Up, 576},
        {&kTall, true, 300, OffsetStep::Down, 288},
        {&kTall, true, 288, OffsetStep::Down, 0},
        {&kTall, true, 0, OffsetStep::Down, 0},
        {&kTall, true, 1500, OffsetStep::Up, 1632}, // capped at the range's end
        {&kTall, true, 1632, OffsetStep::Up, 1632},
        {&kTall, false, 100, OffsetStep::Up, 108}, // 16-pixel rows from 900 pixels up
        {&kTall, false, 100, OffsetStep::Down, 96},
        {&kShort, false, 40, OffsetStep::Up, 64}, // 32-pixel rows below
        {&kShort, false, 40, OffsetStep::Down, 32},
        {&kShort, false, 320, OffsetStep::Up, 324},
        {&kShort, false, 0, OffsetStep::Down, 0},
    };
    for (const Case& c : cases) {
        const int result = c.horizontal ? StepOffsetX(*c.area, c.from, c.step) : StepOffsetY(*c.area, c.from, c.step);
        EXPECT_EQ(result, c.expected) << (c.horizontal ? "x " : "y ") << c.from
                                      << (c.step == OffsetStep::Up ? " up" : " down") << " on " << c.area->panelHeight;
    }
    // The row step changes exactly at 900: 32 below it, 16 from it up.
    EXPECT_EQ(OffsetYStepSize(899), 32);
    EXPECT_EQ(OffsetYStepSize(900), 16);
    const OffsetArea unknown{0, 0, 1920, 1080};
    // A zero panel width would give no step, so the step falls back to one pixel.
    EXPECT_EQ(StepOffsetX(unknown, 5, OffsetStep::Up), 6) << "a panel of unknown size steps by one pixel";
}

TEST(ContentOffsetTest, TypedTextIsTakenOnlyWithinTheRange)
{
    using Kind = TypedOffset::Kind;
    struct Case {
        const char* text;
        Kind kind;
        int value;
    };
    // Text within [0, max] is taken. Text equal to the current value, or empty, is Unchanged.
    // Out-of-range, negative, non-numeric or overflowing text is Refused, and in every case but
    // Taken the value stays 300.
    const Case cases[] = {
        {"640", Kind::Taken, 640},
        {"0", Kind::Taken, 0},
        {"1632", Kind::Taken, 1632},
        {"300", Kind::Unchanged, 300},
        {"", Kind::Unchanged, 300},
        {"2000", Kind::Refused, 300},
        {"1633", Kind::Refused, 300},
        {"-5", Kind::Refused, 300},
        {"12a", Kind::Refused, 300},
        {"99999999999", Kind::Refused, 300},
    };
    for (const Case& c : cases) {
        const TypedOffset typed = ReadTypedOffset(QString::fromLatin1(c.text), 300, 1632);
        EXPECT_EQ(typed.kind, c.kind) << '"' << c.text << '"';
        EXPECT_EQ(typed.value, c.value) << '"' << c.text << '"';
    }
}

TEST(ContentOffsetTest, MiniatureShowsThePanelsPartOfTheCanvas)
{
    const QPoint anchor(100, 20);
    // The tall frame is 24×81, so the canvas scales to 1920·24/288 = 160 by 1080·81/972 = 90. It
    // shifts up-left by the offset scaled the same way: 25 and 8 pixels.
    const OffsetMiniature tall = MiniatureGeometry(kTall, 300, 100, anchor);
    EXPECT_EQ(tall.frame, QRect(100, 20, 24, 81));
    EXPECT_EQ(tall.canvas.size(), QSize(160, 90));
    EXPECT_EQ(tall.canvas.topLeft(), QPoint(100 - 24 * 300 / 288, 20 - 81 * 100 / 972));

    const OffsetMiniature at0 = MiniatureGeometry(kTall, 0, 0, anchor);
    EXPECT_EQ(at0.canvas.topLeft(), at0.frame.topLeft());
    const OffsetMiniature atEnd = MiniatureGeometry(kTall, kTall.maxX(), kTall.maxY(), anchor);
    EXPECT_NEAR(atEnd.canvas.right(), atEnd.frame.right(), 1) << "the far corner lines up, give or take rounding";
    EXPECT_NEAR(atEnd.canvas.bottom(), atEnd.frame.bottom(), 1);

    // Panels below 901 pixels get the small frame, 8 pixels lower.
    const OffsetMiniature small = MiniatureGeometry(kShort, 0, 0, anchor);
    // The small frame is 16×54, drawn 8 pixels lower. Its canvas is 1920·16/224 = 137 by
    // 1080·54/756 = 77, truncated.
    EXPECT_EQ(small.frame, QRect(100, 28, 16, 54));
    EXPECT_EQ(small.canvas.size(), QSize(137, 77));
    // The frame switches between 900 and 901, one pixel above the row-step switch at 900.
    EXPECT_EQ(PanelFrameSize(900), QSize(16, 54));
    EXPECT_EQ(PanelFrameSize(901), QSize(24, 81));
}

TEST(ContentOffsetTest, DraggingMovesTheOffsetAgainstTheMouseWithinTheRange)
{
    struct Case {
        int current;
        int mouseDelta;
        int expected;
    };
    // 288-pixel panel in a 24-pixel frame: one mouse pixel is 12 offset pixels.
    const Case cases[] = {
        {300, 2, 276},
        {300, -2, 324},
        {0, 5, 0},
        {10, 5, 0},
        {1632, -1, 1632},
        {1620, -2, 1632},
        {300, 0, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragOffset(c.current, c.mouseDelta, 288, 24, 1632), c.expected)
            << c.current << " by " << c.mouseDelta;
    // 10/24 truncates to a zero scale, so the mouse moves nothing.
    EXPECT_EQ(DragOffset(5, 1, 10, 24, 100), 5) << "less than one offset pixel per mouse pixel is dropped";
    // Clamping happens only when the offset moves, so a value already beyond the range is left
    // where it is.
    EXPECT_EQ(DragOffset(1700, -1, 288, 24, 1632), 1700) << "an offset past the range does not move further";
}

} // namespace
