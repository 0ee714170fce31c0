#include "DisplayStatus.h"

#include "comm/DeviceQueue.h"

#include <QLabel>

namespace {

// A request that answers within this goes by without a word.
constexpr int kWaitShownMs = 500;
// Once shown, the waiting line stays this long after the queue runs dry, so that a clock read every
// second from a slow display keeps one steady line instead of a blinking one.
constexpr int kWaitKeptMs = 1000;

} // namespace

DisplayStatus::DisplayStatus(QLabel* label, QList<QWidget*> waitingWidgets, QObject* parent)
    : QObject(parent),
      m_label(label),
      m_waitingWidgets(std::move(waitingWidgets))
{
    m_waitShown.setSingleShot(true);
    m_waitShown.setInterval(kWaitShownMs);
    connect(&m_waitShown, &QTimer::timeout, this, [this] {
        m_waiting = true;
        update();
    });
    m_waitKept.setSingleShot(true);
    m_waitKept.setInterval(kWaitKeptMs);
    connect(&m_waitKept, &QTimer::timeout, this, [this] {
        m_waiting = false;
        update();
    });
    update();
}

QString DisplayStatus::WaitingText()
{
    return QStringLiteral("Waiting for the display…");
}

QString DisplayStatus::NoAnswerText()
{
    return QStringLiteral("The display does not answer.");
}

void DisplayStatus::bind(DeviceQueue* queue)
{
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_queue = queue;
    m_waitShown.stop();
    m_waitKept.stop();
    m_waiting = false;
    m_busySince.invalidate();
    if (queue) {
        m_connections << connect(queue, &DeviceQueue::busyChanged, this, &DisplayStatus::busyChanged);
        m_connections << connect(queue, &DeviceQueue::silentChanged, this, &DisplayStatus::update);
        if (queue->busy()) {
            m_busySince.start();
            m_waitShown.start();
        }
    }
    update();
}

void DisplayStatus::busyChanged(bool busy)
{
    if (busy) {
        m_busySince.start();
        m_waitKept.stop();
        if (!m_waiting)
            m_waitShown.start();
    } else {
        m_waitShown.stop();
        // Kept only after a wait worth the line: a display that answers quickly again would otherwise keep
        // it for as long as something asks it more often than the line is kept.
        if (m_waiting && m_busySince.isValid() && m_busySince.elapsed() < kWaitShownMs)
            m_waiting = false;
        else if (m_waiting)
            m_waitKept.start();
    }
    update();
}

void DisplayStatus::update()
{
    const bool busy = m_queue && m_queue->busy();
    const bool silent = m_queue && m_queue->silent();
    if (busy != m_cursorSet) {
        for (QWidget* widget : m_waitingWidgets) {
            if (busy)
                widget->setCursor(Qt::BusyCursor);
            else
                widget->unsetCursor();
        }
        m_cursorSet = busy;
    }
    QString text;
    if (silent)
        text = NoAnswerText();
    else if (m_waiting)
        text = WaitingText();
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
}
