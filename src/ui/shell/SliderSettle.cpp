#include "SliderSettle.h"

#include <QSlider>

SliderSettle::SliderSettle(QSlider* slider, std::function<void(int)> sendValue, int settleMs)
    : QObject(slider),
      m_slider(slider),
      m_send(std::move(sendValue))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(settleMs);
    connect(&m_timer, &QTimer::timeout, this, &SliderSettle::send);
    connect(slider, &QSlider::sliderReleased, this, [this] {
        m_timer.stop();
        send();
    });
    connect(slider, &QSlider::actionTriggered, this, [this] {
        if (!m_slider->isSliderDown())
            m_timer.start();
    });
    // Assistive technology sets the value directly, with no action or drag: it settles like the keys.
    // Values the program shows are set with the slider's signals blocked, so they are not sent back.
    connect(slider, &QSlider::valueChanged, this, [this] {
        if (!m_slider->isSliderDown())
            m_timer.start();
    });
}

void SliderSettle::flush()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    send();
}

void SliderSettle::send()
{
    m_send(m_slider->value());
}
