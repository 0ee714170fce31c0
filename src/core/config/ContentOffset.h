#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Which part of the content canvas a display shows: its panel (width × height) placed at an offset on
// the canvas. Offsets run from 0 to canvas − panel on each axis.
struct OffsetArea {
    int panelWidth = 0;
    int panelHeight = 0;
    int canvasWidth = 0;
    int canvasHeight = 0;

    // Never below 0, so a panel larger than its canvas can only sit at 0.
    int maxX() const;
    int maxY() const;
};

class DeviceInfo;
// A display's panel on its default canvas.
OffsetArea OffsetAreaOf(const DeviceInfo& record);

// "Range: [0, 1632]"
QString OffsetRangeText(int maximum);

// The arrows of the offset steppers. Up moves the offset to the next step above, down to the step below.
enum class OffsetStep { Up, Down };

// x steps by the panel width: up to the next multiple above (capped at the range's end), down to the
// multiple below (an x between multiples goes to the lower one; 0 stays 0).
int StepOffsetX(const OffsetArea& area, int x, OffsetStep step);
// y steps by 32 pixels on panels below 900 pixels high, else by 16, the same way.
int OffsetYStepSize(int panelHeight);
int StepOffsetY(const OffsetArea& area, int y, OffsetStep step);

// What a change of an offset edit's text does.
struct TypedOffset {
    enum class Kind {
        Unchanged, // the current value, or no number yet (an empty edit)
        Taken, // a new offset within the range
        Refused, // not a number in the range: the edit gets the current value back
    };
    Kind kind = Kind::Unchanged;
    int value = 0;
};
TypedOffset ReadTypedOffset(const QString& text, int current, int maximum);

// The miniature: the panel frame stays put at the anchor and the canvas moves under it, so the frame
// shows which part of the canvas the display shows.
struct OffsetMiniature {
    QRect frame;
    QRect canvas;
};
// 16 × 54 pixels for panels below 901 pixels high, else 24 × 81.
QSize PanelFrameSize(int panelHeight);
// `anchor` is the top-left corner of the large frame; a small frame sits 8 pixels lower.
OffsetMiniature MiniatureGeometry(const OffsetArea& area, int x, int y, QPoint anchor);

// One mouse move while dragging the canvas: the offset moves against the mouse, `mouseDelta` pixels
// being mouseDelta × panel / frame offset pixels, within 0..maximum.
int DragOffset(int current, int mouseDelta, int panelSize, int framePixels, int maximum);
