#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class DeviceQueue;
class QLabel;
class QWidget;

// What a display's request queue is doing, as a panel or dialog shows it: the busy cursor over the
// controls that wait on the display while anything is under way, "Waiting for the display…" once that
// takes a moment, and "The display does not answer." from a request that got no answer until one does.
class DisplayStatus final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DisplayStatus)

public:
    // The label is usually empty; it says something only when there is something to say.
    DisplayStatus(QLabel* label, QList<QWidget*> waitingWidgets, QObject* parent = nullptr);

    // Follows this queue from now on; null shows nothing.
    void bind(DeviceQueue* queue);

    static QString WaitingText();
    static QString NoAnswerText();

private:
    void busyChanged(bool busy);
    void update();

    QLabel* m_label;
    QList<QWidget*> m_waitingWidgets;
    QPointer<DeviceQueue> m_queue;
    QList<QMetaObject::Connection> m_connections;
    QTimer m_waitShown;
    QTimer m_waitKept;
    QElapsedTimer m_busySince; // since the queue last became busy
    bool m_waiting = false; // the waiting line is shown
    bool m_cursorSet = false;
};
