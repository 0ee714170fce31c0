/*
 * Sends alerts as desktop notifications over a D-Bus connection. available asks the bus daemon
 * whether the notification service is registered. notify makes one blocking Notify call and turns
 * any answer other than a reply into a message for the user.
 */
#include "DesktopNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";

} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus) : m_bus(std::move(bus)) { }

bool DesktopNotifier::available() const
{
    return m_bus.isConnected() && m_bus.interface()
        && m_bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value();
}

QString DesktopNotifier::notify(const QString& summary, const QString& body) const
{
    if (!m_bus.isConnected())
        return QStringLiteral("There is no session bus to show notifications on.");
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService),
        QStringLiteral("/org/freedesktop/Notifications"), QString::fromLatin1(kService), QStringLiteral("Notify"));
    // These are the Notify arguments in the order the freedesktop specification gives: application
    // name, replaces-id 0 for a new notification, icon, summary, body, no actions, no hints, and
    // -1 for the server's default expiry.
    call << QStringLiteral("Lumaslab Manager") << 0u << QStringLiteral("lumaslab") << summary << body << QStringList()
         << QVariantMap() << -1;
    // A timeout or error comes back as an error message, not as a ReplyMessage.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {};
    return QStringLiteral("The desktop did not show the notification: %1").arg(reply.errorMessage());
}
