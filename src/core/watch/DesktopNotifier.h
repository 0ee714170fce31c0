#pragma once

#include <QDBusConnection>
#include <QString>

// Alerts as desktop notifications: org.freedesktop.Notifications on the user's session bus, when there is
// one and something there shows notifications. A call that is not answered within 5 s counts as failed,
// so a stuck notification daemon holds up nothing for long.
class DesktopNotifier final {
public:
    static constexpr int kTimeoutMs = 5000;

    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());

    // Whether a session bus is there and a notification service is on it.
    bool available() const;
    // Empty when shown; otherwise why not.
    QString notify(const QString& summary, const QString& body) const;

private:
    QDBusConnection m_bus;
};
