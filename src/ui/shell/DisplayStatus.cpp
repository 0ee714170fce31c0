#include "DisplayStatus.h"

#include "comm/DeviceQueue.h"

#include <QLabel>

namespace {

// A request that answers within this goes by without a word.
constexpr int kWaitShownMs = 500;

} // namespace

DisplayStatus::DisplayStatus(QLabel* label, QList<QWidget*> waitingWidgets, QObject* parent)
    : QObject(parent),
      m_label(label),
      m_waitingWidgets(std::move(waitingWidgets))
{
    m_waitShown.setSingleShot(true);
    m_waitShown.setInterval(kWaitShownMs);
    connect(&m_waitShown, &QTimer::timeout, this, &DisplayStatus::update);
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
    if (queue) {
        m_connections << connect(queue, &DeviceQueue::busyChanged, this, [this](bool busy) {
            if (busy)
                m_waitShown.start();
            update();
        });
        m_connections << connect(queue, &DeviceQueue::silentChanged, this, &DisplayStatus::update);
        if (queue->busy())
            m_waitShown.start();
    }
    update();
}

void DisplayStatus::update()
{
    const bool busy = m_queue && m_queue->busy();
    const bool silent = m_queue && m_queue->silent();
    if (!busy)
        m_waitShown.stop();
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
    else if (busy && !m_waitShown.isActive())
        text = WaitingText();
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
}
