/*
 * Drives AlertPolicy through simulated watch rounds. The fixture's at() sets a steady and a wall
 * time, see() reports a display up or down, and due() collects the alerts that have ripened. The
 * tests pin a 300-second steady-clock threshold before a Lost alert and a ten-minute gap between
 * alerts for one display. They also check that flapping is folded into one Digest and that
 * wall-clock jumps alone trigger nothing.
 */
#include "watch/AlertPolicy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Kind = AlertPolicy::Alert::Kind;

// A watcher's rounds: the steady clock and the wall clock both start at a known instant and move together
// unless a test moves the wall clock alone.
class AlertPolicyTest : public testing::Test {
protected:
    // Steady time is its epoch plus t; the wall time also adds m_wallShift, so setting a shift
    // moves only the wall clock.
    void at(std::chrono::seconds t)
    {
        m_now = AlertPolicy::Steady{} + t;
        m_wall = m_wallStart.addSecs(t.count() + m_wallShift);
    }
    void see(const char* sn, bool up) { m_policy.observe(sn, up, m_now, m_wall); }
    std::vector<AlertPolicy::Alert> due() { return m_policy.due(m_now, m_wall); }
    // Ignores m_wallShift: expected "since" stamps are always on the unshifted wall clock.
    QDateTime wallAt(std::chrono::seconds t) const { return m_wallStart.addSecs(t.count()); }

    AlertPolicy m_policy;
    AlertPolicy::Steady m_now{};
    const QDateTime m_wallStart{QDate(2024, 3, 1), QTime(9, 0), Qt::UTC};
    QDateTime m_wall = m_wallStart;
    long long m_wallShift = 0;
};

TEST_F(AlertPolicyTest, LostOnlyAfterTheThresholdAndBackAfterTheQuietGap)
{
    at(0s);
    see("LX1", true);
    see("LX2", true);
    EXPECT_TRUE(due().empty()) << "a display seen up for the first time is not news";
    at(10s);
    see("LX1", false);
    see("LX2", false);
    at(100s);
    see("LX2", true);
    // LX1 went down at 10 s; 309 s is 299 s down, one short of the 300 s threshold, so 310 s is
    // the first round that reports it.
    at(309s);
    EXPECT_TRUE(due().empty());
    at(310s);
    auto alerts = due();
    ASSERT_EQ(alerts.size(), 1u) << "LX2's short absence was never news";
    EXPECT_EQ(alerts[0].kind, Kind::Lost);
    EXPECT_EQ(alerts[0].sn, "LX1");
    EXPECT_EQ(alerts[0].since, wallAt(10s));
    EXPECT_TRUE(due().empty()) << "told once";

    at(400s);
    see("LX1", true);
    // The Lost alert went out at 310 s, so the Back alert waits until 910 s, 600 s later.
    at(909s);
    EXPECT_TRUE(due().empty()) << "at most one alert in ten minutes";
    at(910s);
    alerts = due();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, Kind::Back);
    EXPECT_EQ(alerts[0].since, wallAt(400s));
}

TEST_F(AlertPolicyTest, AFlappingDisplayGivesOneDigest)
{
    at(0s);
    see("LX1", false);
    at(300s);
    // A display first seen down counts from that first sighting, 0 s, to 300 s.
    ASSERT_EQ(due().size(), 1u) << "first seen down: lost after the threshold";
    // Five cycles of up at 310..390 s and down at 320..400 s, then the final up at 500 s: 6
    // returns and 5 losses go into the digest due at 900 s.
    for (int i = 0; i < 5; ++i) {
        at(std::chrono::seconds(310 + 20 * i));
        see("LX1", true);
        EXPECT_TRUE(due().empty());
        at(std::chrono::seconds(320 + 20 * i));
        see("LX1", false);
        EXPECT_TRUE(due().empty());
    }
    at(500s);
    see("LX1", true);
    at(900s);
    const auto alerts = due();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, Kind::Digest);
    EXPECT_EQ(alerts[0].wentDown, 5);
    EXPECT_EQ(alerts[0].cameBack, 6);
    EXPECT_TRUE(alerts[0].up);
    at(2000s);
    EXPECT_TRUE(due().empty()) << "nothing happened since";
}

// The computer's clock jumping fires nothing by itself: only time on the steady clock counts.
TEST_F(AlertPolicyTest, ClockJumpsFireNothing)
{
    at(0s);
    see("LX1", true);
    at(10s);
    see("LX1", false);
    for (const long long jump : {-3600LL, 2 * 86400LL}) {
        // One hour back, then two days forward; both happen at steady time 20 s, before any
        // threshold.
        m_wallShift = jump;
        at(20s);
        EXPECT_TRUE(due().empty()) << jump;
    }
    // 300 steady seconds after going down at 10 s, the Lost alert comes whatever the wall clock
    // did.
    at(310s);
    const auto alerts = due();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, Kind::Lost);
}

} // namespace
