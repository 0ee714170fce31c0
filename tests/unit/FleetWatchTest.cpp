/*
 * Drives FleetWatch with discovery notices at chosen times and records, as text, what it passes to
 * its two callbacks: one for history events and one for alerts. Each notice is followed by a tick
 * at the same moment, and a separate later tick lets a delayed alert fall due. At the end, metrics
 * joins the watched displays with their labels.
 */
#include "watch/FleetWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

DeviceInfo Notice(const char* sn, const char* ip, const char* name, int action)
{
    DeviceInfo record;
    record.sn = sn;
    record.ip = ip;
    record.name = name;
    record.model = "LX-C1";
    record.action = action;
    return record;
}

// A display's life as discovery tells it, and what the watcher writes and alerts.
TEST(FleetWatchTest, ADisplaysLifeBecomesHistoryAndAlerts)
{
    std::vector<std::string> history;
    std::vector<std::string> alerts;
    // History lines read as event text, serial number, address and any detail in brackets; alerts
    // as the alert kind's key and the display name. With 60s passed here, the loss at 20s is
    // alerted only at the tick at 80s.
    FleetWatch watch({[&](const HistoryEvent& event) {
                          history.push_back(WatchEventText(event.event).toStdString() + " " + event.sn + " "
                              + event.address + (event.detail.empty() ? "" : " (" + event.detail + ")"));
                      },
                         [&](const AlertPolicy::Alert& alert, const FleetWatch::Display& display) {
                             alerts.push_back(std::string(AlertEventKey(alert.kind)) + " " + display.name);
                         }},
        60s);
    const QDateTime wall0(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    // Gives the steady time and the wall-clock time t seconds after the start, so both clocks
    // advance together.
    const auto at = [&](std::chrono::seconds t) {
        return std::pair{AlertPolicy::Steady{} + t, wall0.addSecs(t.count())};
    };
    const auto see = [&](const DeviceInfo& record, std::chrono::seconds t) {
        const auto [now, wall] = at(t);
        watch.notice(record, now, wall);
        watch.tick(now, wall);
    };

    // LX9 is reported lost without ever having been found, and the history checked below holds
    // nothing for it.
    see(Notice("LX9", "192.168.77.19", "Ghost", ActionLost), 0s);
    see(Notice("LX1", "192.168.77.10", "Lobby", ActionFound), 0s);
    see(Notice("LX1", "192.168.77.11", "Lobby east", ActionFound), 10s);
    see(Notice("LX1", "192.168.77.11", "Lobby east", ActionLost), 20s);
    EXPECT_TRUE(alerts.empty());
    const auto [later, laterWall] = at(80s);
    watch.tick(later, laterWall);
    // 80s is 60s after the loss at 20s, and it is the first tick at which the lost alert appears.
    EXPECT_EQ(alerts, std::vector<std::string>{"lost Lobby east"});
    see(Notice("LX1", "192.168.77.11", "Lobby east", ActionFound), 700s);
    EXPECT_EQ(alerts, (std::vector<std::string>{"lost Lobby east", "back Lobby east"}));
    EXPECT_EQ(history,
        (std::vector<std::string>{"found LX1 192.168.77.10", "address changed LX1 192.168.77.11 (was 192.168.77.10)",
            "name changed LX1 192.168.77.11 (was Lobby)", "lost LX1 192.168.77.11",
            "answering again LX1 192.168.77.11"}))
        << "a display lost that was never seen is not news";

    // LX1 is up again; its row takes the location from the labels and its last-seen time from the
    // notice at 700s.
    const auto rows = watch.metrics({{"LX1", {QStringLiteral("Hall"), {QStringLiteral("front")}}}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].up);
    EXPECT_EQ(rows[0].location, QStringLiteral("Hall"));
    EXPECT_EQ(rows[0].lastSeen, wall0.addSecs(700));
}

} // namespace
