/*
 * Works out a display's content offset within its canvas: stepping by button, reading a typed
 * value, dragging, and placing a small picture of panel and canvas. The movable range is canvas
 * minus panel, floored at 0; X steps by the panel width, Y by 32 or 16 pixels by panel height.
 * Sizes pass through AtLeastOne and widen to qint64 before multiplying, so unknown panels and
 * large products stay defined.
 */
#include "ContentOffset.h"

#include "devices/DeviceInfo.h"

#include <algorithm>

namespace {

// Panels at least this high get the large frame.
constexpr int kLargeFrameHeight = 901;

// Panels of unknown size count as one pixel, which keeps every division defined.
qint64 AtLeastOne(int size)
{
    return std::max(1, size);
}

int StepUp(int value, qint64 step, int maximum)
{
    // The next multiple of the step above the value, capped at the maximum: value 100, step 64
    // gives 128; value 256 gives 320, capped to a maximum of 300.
    const qint64 next = (std::max(0, value) / step + 1) * step;
    return static_cast<int>(std::min<qint64>(next, maximum));
}

int StepDown(int value, qint64 step)
{
    // The multiple of the step just below the value: step 64 takes 128 to 64 and 129 to 128; 0 or
    // less stays 0.
    return value <= 0 ? 0 : static_cast<int>((value - 1) / step * step);
}

} // namespace

int OffsetArea::maxX() const
{
    return std::max(0, canvasWidth - panelWidth);
}

int OffsetArea::maxY() const
{
    return std::max(0, canvasHeight - panelHeight);
}

OffsetArea OffsetAreaOf(const DeviceInfo& record)
{
    return {record.width, record.height, record.default_canvas_width, record.default_canvas_height};
}

QString OffsetRangeText(int maximum)
{
    return QStringLiteral("Range: [0, %1]").arg(maximum);
}

int StepOffsetX(const OffsetArea& area, int x, OffsetStep step)
{
    const qint64 size = AtLeastOne(area.panelWidth);
    return step == OffsetStep::Up ? StepUp(x, size, area.maxX()) : StepDown(x, size);
}

int OffsetYStepSize(int panelHeight)
{
    return panelHeight < 900 ? 32 : 16;
}

int StepOffsetY(const OffsetArea& area, int y, OffsetStep step)
{
    const qint64 size = OffsetYStepSize(area.panelHeight);
    return step == OffsetStep::Up ? StepUp(y, size, area.maxY()) : StepDown(y, size);
}

TypedOffset ReadTypedOffset(const QString& text, int current, int maximum)
{
    using Kind = TypedOffset::Kind;
    // An edit emptied on the way to a new number waits for it; losing focus turns it into 0.
    if (text.trimmed().isEmpty())
        return {Kind::Unchanged, current};
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    // A number equal to the current value, even one beyond the maximum, reports Unchanged rather
    // than Refused.
    if (isNumber && value == current)
        return {Kind::Unchanged, current};
    if (!isNumber || value < 0 || value > maximum)
        return {Kind::Refused, current};
    return {Kind::Taken, value};
}

QSize PanelFrameSize(int panelHeight)
{
    return panelHeight < kLargeFrameHeight ? QSize(16, 54) : QSize(24, 81);
}

OffsetMiniature MiniatureGeometry(const OffsetArea& area, int x, int y, QPoint anchor)
{
    const QSize frameSize = PanelFrameSize(area.panelHeight);
    const qint64 panelWidth = AtLeastOne(area.panelWidth);
    const qint64 panelHeight = AtLeastOne(area.panelHeight);
    const QPoint frameTopLeft(anchor.x(), anchor.y() + (area.panelHeight < kLargeFrameHeight ? 8 : 0));
    // The canvas is drawn at the frame's scale: a 16-pixel frame for a 1920-wide panel on a
    // 3840-wide canvas gives 32 pixels.
    const QSize canvasSize(static_cast<int>(frameSize.width() * static_cast<double>(area.canvasWidth) / panelWidth),
        static_cast<int>(frameSize.height() * static_cast<double>(area.canvasHeight) / panelHeight));
    const QPoint canvasTopLeft(static_cast<int>(frameTopLeft.x() - frameSize.width() * qint64(x) / panelWidth),
        static_cast<int>(frameTopLeft.y() - frameSize.height() * qint64(y) / panelHeight));
    return {QRect(frameTopLeft, frameSize), QRect(canvasTopLeft, canvasSize)};
}

int DragOffset(int current, int mouseDelta, int panelSize, int framePixels, int maximum)
{
    if (framePixels <= 0)
        return current;
    // Frame pixels scale up to panel pixels with the sign turned: 8 mouse pixels over a 16-pixel
    // frame of a 1920 panel give -960. A move toward an edge the offset already sits on changes
    // nothing.
    const qint64 change = -qint64(mouseDelta) * AtLeastOne(panelSize) / framePixels;
    const bool canMove = (change < 0 && current > 0) || (change > 0 && current < maximum);
    if (!canMove)
        return current;
    return static_cast<int>(std::clamp<qint64>(current + change, 0, maximum));
}
