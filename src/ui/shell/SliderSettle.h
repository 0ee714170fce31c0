#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QSlider;

// Long enough for key repeat and a wheel's run of steps to count as one adjustment.
inline constexpr int kSliderSettleMs = 300;

// Hands a slider's value on once it has settled, so a display gets one request per adjustment: when a
// drag ends, and a moment after the last of a run of key presses, wheel turns, clicks beside the handle or
// values set through assistive technology. The owner sets values it only shows with signals blocked.
class SliderSettle final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SliderSettle)

public:
    SliderSettle(QSlider* slider, std::function<void(int)> sendValue, int settleMs = kSliderSettleMs);

    // A value still settling is handed on now: the slider's display or dialog is about to change.
    void flush();

private:
    void send();

    QSlider* m_slider;
    QTimer m_timer;
    std::function<void(int)> m_send;
};
