/*
 * Checks that DesktopNotifier reports no notification service until one owns the standard name,
 * delivers an alert to that service, and returns a non-empty error once the name is gone. The test
 * starts its own dbus-daemon and reads the bus address from its output. It then opens separately
 * named connections for the notifier and for a fake desktop that exports NotificationService. Each
 * notify() runs on a worker thread through std::async, and the test polls its future instead of
 * blocking this thread.
 */
#include "watch/DesktopNotifier.h"

#include "ChildProcess.h"
#include "TestEnv.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <future>

namespace {

// What a desktop's notification service would show.
class NotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Each Notify call appends one line, so a repeated or missing call changes the whole list the
    // test compares.
    QStringList shown;

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(expireTimeout);
        // Joining app name, icon, summary and body with '|' lets one string comparison check all
        // four arguments.
        shown << appName + u'|' + appIcon + u'|' + summary + u'|' + body;
        // The count after appending serves as the notification id, so the first call returns 1.
        return static_cast<uint>(shown.size());
    }
};

// A private session bus of the test's own: nothing reaches the user's desktop.
TEST(DesktopNotifierTest, AnAlertReachesTheNotificationServiceOnThePrivateBus)
{
    ChildProcess daemon;
    // --nofork keeps the daemon as this child process so daemon.stop() ends it; --print-address=1
    // writes the bus address to standard output.
    ASSERT_TRUE(daemon.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}))
        << daemon.error().toStdString();
    // A newline means the whole address line has been printed, not just part of it.
    ASSERT_TRUE(daemon.waitForOutput([](const QByteArray& out) { return out.contains('\n'); }, 10000));
    const QString address = QString::fromUtf8(daemon.output().split('\n').front().trimmed());

    // Qt returns an existing connection when a name is reused, so each connectToBus here gets its
    // own name.
    const DesktopNotifier nobody(QDBusConnection::connectToBus(address, QStringLiteral("watcher-alone")));
    EXPECT_FALSE(nobody.available()) << "no notification service on the bus yet";

    QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.isConnected()) << desktop.lastError().message().toStdString();
    NotificationService service;
    ASSERT_TRUE(desktop.registerObject(
        QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots));
    // The object is exported before the name is claimed, so a caller that finds the name also
    // finds the object path.
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));

    const DesktopNotifier notifier(QDBusConnection::connectToBus(address, QStringLiteral("watcher")));
    EXPECT_TRUE(notifier.available());
    // The call blocks its thread; the service answers on this one.
    auto sent = std::async(std::launch::async,
        [&] { return notifier.notify(QStringLiteral("Lobby is lost"), QStringLiteral("Since 10:00:10")); });
    ASSERT_TRUE(WaitUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    // An empty string from notify() means the service took the alert.
    EXPECT_EQ(sent.get(), QString());
    // App name and icon come from DesktopNotifier itself; only the summary and body were passed
    // in.
    EXPECT_EQ(service.shown, QStringList{QStringLiteral("Lumaslab Manager|lumaslab|Lobby is lost|Since 10:00:10")});

    // With the name released the call has no receiver and must fail.
    desktop.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    auto refused = std::async(std::launch::async, [&] { return notifier.notify(QStringLiteral("x"), {}); });
    ASSERT_TRUE(
        WaitUntil([&] { return refused.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    EXPECT_FALSE(refused.get().isEmpty()) << "no service: said, not passed off as shown";
    daemon.stop();
}

} // namespace

#include "DesktopNotifierTest.moc"
