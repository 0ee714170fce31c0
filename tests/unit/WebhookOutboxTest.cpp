/*
 * Exercises the persisted queue of webhook posts: when a failed post is retried, when it is
 * dropped, what a save and reload keep, and how many posts it holds. Every call takes the current
 * time as an argument. The tests therefore step a fixed start instant by hand instead of waiting.
 */
#include "watch/WebhookOutbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QDateTime kStart(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);

TEST(WebhookOutboxTest, RetriesWithBackOffThenGivesUpAfterAnHour)
{
    QTemporaryDir folder;
    WebhookOutbox outbox(folder.filePath(QStringLiteral("outbox.json")));
    outbox.add("https://hooks.example/T0K3N", "{\"event\":\"lost\"}", kStart);
    ASSERT_EQ(outbox.due(kStart).size(), 1u);
    const long long id = outbox.due(kStart).front().id;
    std::vector<long long> waits;
    QDateTime now = kStart;
    // Each failure doubles the wait from 10 s up to a 600 s cap: 10+20+40+80+160+320 = 630 s, plus
    // five waits of 600 s, reaches 3630 s, past the hour. The twelfth failure gives up.
    for (;;) {
        const WebhookOutbox::Settled settled = outbox.settle(id, false, now);
        if (settled == WebhookOutbox::Settled::GivenUp)
            break;
        ASSERT_EQ(settled, WebhookOutbox::Settled::Retry);
        const QDateTime next = outbox.posts().front().nextTry;
        waits.push_back(now.secsTo(next));
        // A post is not due even one second before its nextTry.
        EXPECT_TRUE(outbox.due(next.addSecs(-1)).empty());
        now = next;
    }
    EXPECT_EQ(waits, (std::vector<long long>{10, 20, 40, 80, 160, 320, 600, 600, 600, 600, 600}));
    EXPECT_GE(kStart.secsTo(now), 3600);
    EXPECT_TRUE(outbox.posts().empty());

    outbox.add("https://hooks.example/T0K3N", "{}", kStart);
    EXPECT_EQ(outbox.settle(outbox.posts().front().id, true, kStart), WebhookOutbox::Settled::Sent);
    EXPECT_TRUE(outbox.posts().empty());
}

// What waits survives a restart; a damaged file is moved aside, never sent from.
TEST(WebhookOutboxTest, KeptAcrossARestartAndADamagedFileIsMovedAside)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("outbox.json"));
    {
        WebhookOutbox outbox(path);
        outbox.add("https://hooks.example/a", "{\"n\":1}", kStart);
        outbox.add("https://hooks.example/b", "{\"n\":2}", kStart);
        // Only a fails once, so it must reload with one attempt and a try 10 s later, while b
        // stays due at the start.
        outbox.settle(outbox.posts().front().id, false, kStart);
        ASSERT_TRUE(outbox.save());
    }
    WebhookOutbox again(path);
    ASSERT_TRUE(again.load());
    ASSERT_EQ(again.posts().size(), 2u);
    EXPECT_EQ(again.posts()[0].url, "https://hooks.example/a");
    EXPECT_EQ(again.posts()[0].attempts, 1);
    EXPECT_EQ(again.posts()[0].nextTry, kStart.addSecs(10));
    EXPECT_EQ(again.due(kStart).size(), 1u) << "b is due, a waits";

    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{\"posts\": [");
    damaged.close();
    WebhookOutbox fresh(path);
    // A failed load keeps no posts; the damaged file is renamed with a corrupt- suffix.
    EXPECT_FALSE(fresh.load());
    EXPECT_TRUE(fresh.posts().empty());
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("outbox.json.corrupt-*")}).size(), 1);
}

TEST(WebhookOutboxTest, BoundedAndAClockSetBackDoesNotKeepAPostForDays)
{
    QTemporaryDir folder;
    WebhookOutbox outbox(folder.filePath(QStringLiteral("outbox.json")));
    for (std::size_t i = 0; i < WebhookOutbox::kMostPosts; ++i)
        EXPECT_TRUE(outbox.add("https://h/", std::to_string(i), kStart).empty());
    // With kMostPosts already held, one more add pushes out the oldest post, body "0", and returns
    // it.
    const auto pushedOut = outbox.add("https://h/", "new", kStart);
    ASSERT_EQ(pushedOut.size(), 1u);
    EXPECT_EQ(pushedOut[0].body, "0");
    EXPECT_EQ(outbox.posts().size(), WebhookOutbox::kMostPosts);

    WebhookOutbox late(folder.filePath(QStringLiteral("late.json")));
    late.add("https://h/", "{}", kStart);
    const long long id = late.posts().front().id;
    const QDateTime backTwoDays = kStart.addDays(-2);
    // The clock goes back two days; one hour later by that clock the post is given up, not kept
    // until the two days have passed again.
    EXPECT_EQ(late.settle(id, false, backTwoDays), WebhookOutbox::Settled::Retry);
    EXPECT_EQ(late.settle(id, false, backTwoDays.addSecs(3600)), WebhookOutbox::Settled::GivenUp);
}

} // namespace
