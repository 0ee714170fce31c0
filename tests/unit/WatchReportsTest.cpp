/*
 * Checks the text the watch service gives monitoring and the JSON body it posts for an alert. The
 * metrics test builds one fully described display and one known only by serial, name and address,
 * then looks for exact lines. It then pipes that page, and a page with nothing in it, through
 * promtool, which must accept both. The webhook test pins key order and local offsets, so it runs
 * only where the system zone is Europe/Berlin.
 */
#include "watch/WatchReports.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<DisplayMetrics> TwoDisplays()
{
    DisplayMetrics lobby;
    lobby.sn = "LX1";
    lobby.name = "Lobby \"east\"\\\nside";
    lobby.address = "192.168.77.10";
    lobby.model = "LX-C1";
    lobby.location = QStringLiteral("Ground floor");
    lobby.tags = {QStringLiteral("window"), QStringLiteral("café")};
    lobby.up = true;
    // 1709283610500 ms must come back as 1709283610.5, so the half second survives.
    lobby.lastSeen = QDateTime::fromMSecsSinceEpoch(1709283610500, Qt::UTC);
    lobby.brightness = 80;
    DisplayMetrics back;
    back.sn = "LX2";
    // The fifth byte is not valid UTF-8; the page must carry the replacement character in its
    // place.
    back.name = std::string("Back\xff", 5);
    back.address = "192.168.77.11";
    return {lobby, back};
}

// The page as monitoring reads it: labels escaped, a silent display 0, what is not known left out.
TEST(WatchReportsTest, MetricsPageNamesEveryDisplayAndPassesPromtool)
{
    const std::string text = MetricsText(TwoDisplays(), 1.25, {{"webhook", "sent", 3}, {"email", "failed", 1}});
    const std::string lobby = "{serial=\"LX1\",name=\"Lobby \\\"east\\\"\\\\\\nside\",address=\"192.168.77.10\","
                              "model=\"LX-C1\",location=\"Ground floor\",tags=\"window,café\"}";
    EXPECT_NE(text.find("lumaslab_display_up" + lobby + " 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("lumaslab_display_last_seen_timestamp_seconds" + lobby + " 1709283610.5\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("lumaslab_display_brightness_percent" + lobby + " 80\n"), std::string::npos) << text;
    // The bare display still gets model="", while location and tags are left out; up was never
    // set, so it reports 0.
    EXPECT_NE(text.find("lumaslab_display_up{serial=\"LX2\",name=\"Back\xef\xbf\xbd\",address=\"192.168.77.11\","
                        "model=\"\"} 0\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("last_seen_timestamp_seconds{serial=\"LX2\""), std::string::npos) << "never seen";
    EXPECT_NE(text.find("lumaslab_discovery_round_seconds 1.25\n"), std::string::npos) << text;
    EXPECT_NE(text.find("lumaslab_alerts_total{channel=\"email\",result=\"failed\"} 1\n"), std::string::npos) << text;

    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    ASSERT_FALSE(promtool.isEmpty()) << "promtool (Debian prometheus) is among the test packages";
    // A page with no displays, no round time and no alerts must still be valid text for promtool.
    for (const std::string& page : {text, MetricsText({}, std::nullopt, {})}) {
        QProcess check;
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        ASSERT_TRUE(check.waitForStarted());
        check.write(page.data(), static_cast<qint64>(page.size()));
        check.closeWriteChannel();
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString()
                                       << check.readAllStandardError().toStdString() << page;
    }
}

TEST(WatchReportsTest, WebhookBodyInBerlin)
{
    // The expected offsets depend on the zone: the first instant falls in winter time (+01:00) and
    // the second in summer time (+02:00).
    if (QTimeZone::systemTimeZone().id() != "Europe/Berlin")
        GTEST_SKIP() << "runs with TZ=Europe/Berlin";
    AlertPolicy::Alert lost;
    lost.kind = AlertPolicy::Alert::Kind::Lost;
    lost.sn = "LX1";
    lost.since = QDateTime(QDate(2024, 3, 1), QTime(9, 0, 10), Qt::UTC);
    lost.time = QDateTime(QDate(2024, 7, 1), QTime(9, 5, 10), Qt::UTC);
    EXPECT_EQ(WebhookBody(lost, "Lobby", "192.168.77.10", "LX-C1"),
        "{\"address\":\"192.168.77.10\",\"event\":\"lost\",\"model\":\"LX-C1\",\"name\":\"Lobby\","
        "\"since\":\"2024-03-01T10:00:10+01:00\",\"sn\":\"LX1\",\"time\":\"2024-07-01T11:05:10+02:00\"}\n");
    AlertPolicy::Alert digest = lost;
    digest.kind = AlertPolicy::Alert::Kind::Digest;
    digest.up = true;
    digest.wentDown = 3;
    digest.cameBack = 4;
    const std::string body = WebhookBody(digest, std::string("Lobby\xc3", 6), "192.168.77.10", "LX-C1");
    EXPECT_NE(body.find("\"event\":\"digest\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"cameBack\":4"), std::string::npos) << body;
    EXPECT_NE(body.find("\"name\":\"Lobby\\ufffd\""), std::string::npos) << body;
}

} // namespace
