// The watch history (Watch/history.sqlite3): events read back as written, readers beside the writer,
// old events pruned in batches, damaged and newer databases, a full disk, and the online share.

#include "watch/HistoryStore.h"
#include "LogCapture.h"
#include "StoreTestFixture.h"
#include "TestClock.h"

#include <QDateTime>
#include <QTimeZone>

#include <sqlite3.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

// One hour in milliseconds, the unit that all event times in these tests are built from.
constexpr qint64 kHourMs = 3600 * 1000;

// 2024-02-20 10:00 UTC.
const qint64 kNowMs = QDateTime(QDate(2024, 2, 20), QTime(10, 0), QTimeZone::utc()).toMSecsSinceEpoch();

// Fills HistoryEvent in its declared field order; only the serial, kind, time and detail vary
// between calls.
HistoryEvent Event(const std::string& sn, WatchEvent kind, qint64 atMs, const std::string& detail = {})
{
    return {atMs, kind, sn, "Lobby " + sn, "192.168.77.10", "P10", detail};
}

// Runs SQL on a database of the test's own making.
void RunSql(const QString& path, const char* sql)
{
    // sqlite3_open makes the file if it is absent; a failed open ends the helper early through the
    // ASSERT, and the SQL error text is printed if the exec fails.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Opens stores at WatchHistoryPath() with a shared clock the tests can move, and reduces event
// lists to their kinds for comparison.
class HistoryStoreTest : public StoreTest {
protected:
    QString folder() const { return path(QStringLiteral("data/Lumaslab/Watch")); }
    QStringList aside() const { return EntriesStartingWith(folder(), QStringLiteral("history.sqlite3.corrupt-")); }
    // A mostBytes of 0 is the default used everywhere except the full-disk test, which passes a 64
    // KiB cap.
    std::unique_ptr<HistoryStore> open(HistoryStore::Mode mode = HistoryStore::Mode::ReadWrite, qint64 mostBytes = 0)
    {
        return std::make_unique<HistoryStore>(WatchHistoryPath(), mode, m_clock, mostBytes);
    }
    static std::vector<WatchEvent> Kinds(const std::vector<HistoryEvent>& events)
    {
        std::vector<WatchEvent> kinds;
        for (const HistoryEvent& event : events)
            kinds.push_back(event.event);
        return kinds;
    }

    // Held at kNowMs until a test calls set(); pruning and any other use of "now" in the store
    // read this clock.
    TestClock m_clock{QDateTime::fromMSecsSinceEpoch(kNowMs)};
};

TEST_F(HistoryStoreTest, EventsAreReadBackAsWrittenByDisplayTimeAndOrder)
{
    const auto history = open();
    ASSERT_EQ(history->state(), HistoryStore::State::Open) << history->problem().toStdString();
    EXPECT_EQ(WatchHistoryPath(), folder() + QStringLiteral("/history.sqlite3"));
    for (int kind = 1; kind <= 8; ++kind) {
        const auto event = static_cast<WatchEvent>(kind);
        EXPECT_EQ(WatchEventFromText(WatchEventText(event)), event) << kind;
        // Kind k is written 9-k hours before now, so kind 8 is the newest at one hour ago and kind
        // 1 the oldest.
        ASSERT_TRUE(history->add(Event("LX1", event, kNowMs - (9 - kind) * kHourMs, std::to_string(kind))));
    }
    EXPECT_EQ(WatchEventText(WatchEvent::AnsweringAgain), QStringLiteral("answering again"));
    EXPECT_EQ(WatchEventFromText(QStringLiteral("gone")), std::nullopt);
    // A name far beyond the bound keeps its start, cut between characters ("é" is two bytes).
    HistoryEvent other = Event("LX2", WatchEvent::Found, kNowMs - 30 * kHourMs);
    other.name = "a" + Repeat("é", 300);
    ASSERT_TRUE(history->add(other));

    HistoryQuery all;
    all.limit = 100;
    const std::vector<HistoryEvent> newest = history->events(all);
    ASSERT_EQ(newest.size(), 9U);
    EXPECT_EQ(newest.front(), Event("LX1", WatchEvent::AlertFailed, kNowMs - kHourMs, "8"));
    // The name keeps 255 bytes: "a" plus 127 two-byte characters, since one more would reach 257
    // bytes and splitting a character is not allowed.
    EXPECT_EQ(newest.back().name, "a" + Repeat("é", 127));

    // Asks for LX1's events from five hours before now, with a limit of three.
    HistoryQuery lx1{"LX1", kNowMs - 5 * kHourMs, false, 3};
    EXPECT_EQ(Kinds(history->events(lx1)),
        (std::vector<WatchEvent>{WatchEvent::NotAnswering, WatchEvent::AddressChanged, WatchEvent::NameChanged}));

    const std::map<std::string, HistoryEvent> last = history->lastEvents(false);
    ASSERT_EQ(last.size(), 2U);
    EXPECT_EQ(last.at("LX1").event, WatchEvent::AlertFailed);
    EXPECT_EQ(last.at("LX2").event, WatchEvent::Found);
    // With true, LX1's last event comes back as NotAnswering rather than the newer AlertFailed
    // returned with false.
    EXPECT_EQ(history->lastEvents(true).at("LX1").event, WatchEvent::NotAnswering);

    // Read-only, the same from a second connection; it never creates a database that is not there.
    EXPECT_EQ(HistoryStore(WatchHistoryPath(), HistoryStore::Mode::ReadOnly, m_clock).events(all), newest);
    const QString elsewhere = path(QStringLiteral("none/history.sqlite3"));
    // Opening read-only at a path that does not exist gives the Missing state, empty answers, and
    // no folder on disk.
    HistoryStore missing(elsewhere, HistoryStore::Mode::ReadOnly, m_clock);
    EXPECT_EQ(missing.state(), HistoryStore::State::Missing);
    EXPECT_TRUE(missing.events(all).empty());
    EXPECT_TRUE(missing.onlineShares(0, kNowMs).empty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(elsewhere).path()));
}

TEST_F(HistoryStoreTest, AReaderReadsWhileTheWriterWrites)
{
    const auto writer = open();
    ASSERT_TRUE(writer->add(Event("LX0", WatchEvent::Found, kNowMs)));
    sqlite3* db = nullptr;
    // A separate raw connection checks that the writer set the database to WAL mode, which is what
    // lets readers proceed while the writer commits.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(WatchHistoryPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(db);

    constexpr int kWrites = 1500;
    std::atomic<bool> done{false};
    std::thread writing([&] {
        for (int i = 1; i <= kWrites; ++i)
            writer->add(Event("LX" + std::to_string(i % 7), WatchEvent::NotAnswering, kNowMs + i));
        done = true;
    });
    HistoryStore reader(WatchHistoryPath(), HistoryStore::Mode::ReadOnly, m_clock);
    HistoryQuery all;
    all.limit = kMostEventsListed;
    // Every read sees at least what the one before saw, and none fails while the writer writes.
    std::size_t seen = 0;
    int reads = 0;
    bool steady = true;
    while (!done) {
        // Counts must never go down from one read to the next, and the reader must report no
        // problem during any read.
        const std::size_t now = reader.events(all).size();
        steady = steady && now >= seen && reader.problem().isEmpty();
        seen = now;
        ++reads;
    }
    writing.join();
    EXPECT_TRUE(steady) << reader.problem().toStdString();
    // 1500 thread writes plus the LX0 event written first; kMostEventsListed must be at least that
    // large for the count to match.
    EXPECT_EQ(reader.events(all).size(), kWrites + 1U) << reads << " reads";
    // The seven serials are LX0 to LX6, from i % 7.
    EXPECT_EQ(reader.lastEvents(true).size(), 7U);
}

TEST_F(HistoryStoreTest, OldEventsGoInBatchesAndNewerOnesStay)
{
    const auto history = open();
    const qint64 dayMs = 24 * kHourMs;
    // 1200 events just over 401 days old, each one millisecond apart.
    for (int i = 0; i < 1200; ++i)
        ASSERT_TRUE(history->add(Event("LX1", WatchEvent::Lost, kNowMs - 401 * dayMs - i)));
    ASSERT_TRUE(history->add(Event("LX1", WatchEvent::Found, kNowMs - 399 * dayMs)));
    ASSERT_TRUE(history->add(Event("LX1", WatchEvent::Lost, kNowMs)));

    std::vector<int> batches;
    while (batches.size() < 10) {
        // The loop stops at the first batch smaller than kPruneBatchRows, or after ten batches at
        // most; 1200 old rows split as 500, 500, 200.
        batches.push_back(history->pruneBatch(400));
        if (batches.back() < kPruneBatchRows)
            break;
    }
    EXPECT_EQ(batches, (std::vector<int>{500, 500, 200}));
    HistoryQuery all;
    // Newest first, what remains is the Lost from now and the Found from 399 days ago.
    EXPECT_EQ(Kinds(history->events(all)), (std::vector<WatchEvent>{WatchEvent::Lost, WatchEvent::Found}));
    // The clock decides what is old.
    m_clock.set(QDateTime::fromMSecsSinceEpoch(kNowMs + 2 * dayMs));
    // Two days later, the 399-day-old event is 401 days old, so one more row goes.
    EXPECT_EQ(history->pruneBatch(400), 1);
}

TEST_F(HistoryStoreTest, ADamagedDatabaseIsMovedAsideAndANewOneBegun)
{
    // A real database with enough events to span many pages, then cut in half.
    QByteArray real;
    {
        // Scoped so the store is closed before its bytes are read and the file removed.
        const auto history = open();
        for (int i = 0; i < 3000; ++i)
            ASSERT_TRUE(history->add(Event("LX" + std::to_string(i % 50), WatchEvent::Found, kNowMs + i)));
    }
    real = ReadFile(WatchHistoryPath());
    ASSERT_GT(real.size(), 100 * 1024);
    QFile::remove(WatchHistoryPath());

    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(29);
    QByteArray noise(64 * 1024, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    const struct {
        const char* name;
        QByteArray bytes;
        bool withLog; // a -wal file beside it, which must go along
    } cases[] = {
        {"random bytes", noise, true},
        {"a truncated database", real.left(real.size() / 2), false},
        {"the header of a database and then noise", real.left(100) + noise, false},
    };
    for (const auto& c : cases) {
        // A clean folder for each case, so aside() sees only this case's moved files.
        QDir(folder()).removeRecursively();
        put(QStringLiteral("data/Lumaslab/Watch/history.sqlite3"), c.bytes);
        if (c.withLog)
            put(QStringLiteral("data/Lumaslab/Watch/history.sqlite3-wal"), noise.left(1000));
        LogCapture log;
        // A reader leaves the file as it is for the writer to deal with.
        HistoryStore reader(WatchHistoryPath(), HistoryStore::Mode::ReadOnly, m_clock);
        // A read-only store that meets a damaged file neither moves it nor changes it; the log is
        // then cleared so that only the writer's error is counted.
        reader.lastEvents(false);
        EXPECT_EQ(ReadFile(WatchHistoryPath()), c.bytes) << c.name;
        EXPECT_TRUE(aside().isEmpty()) << c.name;
        log.clear();

        const auto history = open();
        ASSERT_EQ(history->state(), HistoryStore::State::Open) << c.name << history->problem().toStdString();
        const QStringList moved = aside();
        ASSERT_FALSE(moved.isEmpty()) << c.name;
        // The writer moves the file aside under the corrupt prefix, takes any -wal file along
        // under the same new name, logs one error, and starts a new, working database.
        EXPECT_EQ(ReadFile(folder() + u'/' + moved.front()), c.bytes) << c.name;
        if (c.withLog) {
            EXPECT_EQ(ReadFile(folder() + u'/' + moved.front() + QStringLiteral("-wal")), noise.left(1000)) << c.name;
        }
        ASSERT_EQ(log.messages(QStringLiteral("Err")).size(), 1) << c.name;
        EXPECT_TRUE(log.messages(QStringLiteral("Err")).front().startsWith(QStringLiteral("History database damaged")));

        ASSERT_TRUE(history->add(Event("LX1", WatchEvent::Found, kNowMs))) << c.name;
        EXPECT_EQ(history->events({}).size(), 1U) << c.name;
    }

    // Another program's database, tables and no version, is not ours to change either.
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    // A table with user_version 0 is treated as a foreign database: it is moved aside and a new
    // one is begun.
    RunSql(WatchHistoryPath(), "CREATE TABLE notes(x)");
    LogCapture log;
    EXPECT_EQ(open()->state(), HistoryStore::State::Open);
    EXPECT_EQ(aside().size(), 1);
    EXPECT_EQ(log.messages(QStringLiteral("Err")).size(), 1);
}

TEST_F(HistoryStoreTest, ADatabaseOfANewerVersionIsLeftAsItIs)
{
    QDir().mkpath(folder());
    // user_version 2 is above the schema this store knows, which is 1 according to the expected
    // message.
    RunSql(WatchHistoryPath(), "CREATE TABLE events(x); CREATE TABLE later(y); PRAGMA user_version=2");
    const QByteArray before = ReadFile(WatchHistoryPath());
    const auto history = open();
    EXPECT_EQ(history->state(), HistoryStore::State::NewerVersion);
    EXPECT_EQ(history->problem(),
        QStringLiteral("The history database %1 was made by a newer version of this program (schema 2; this one "
                       "knows up to 1); it is left as it is, and no history is kept.")
            .arg(WatchHistoryPath()));
    // In the NewerVersion state, adds fail and reopen refuses, and the file is not moved or
    // touched.
    EXPECT_FALSE(history->add(Event("LX1", WatchEvent::Found, kNowMs)));
    EXPECT_FALSE(history->reopen());
    EXPECT_EQ(ReadFile(WatchHistoryPath()), before);
    EXPECT_TRUE(aside().isEmpty());
}

TEST_F(HistoryStoreTest, AFullDiskOrAFolderThatCannotBeMadeStopsTheHistoryNotTheCaller)
{
    // The 64 KiB cap stands in for a full disk; each event carries 400 bytes of detail so the cap
    // is reached quickly.
    const auto history = open(HistoryStore::Mode::ReadWrite, 64 * 1024);
    ASSERT_EQ(history->state(), HistoryStore::State::Open);
    int added = 0;
    // The 100000 guard keeps the loop from running forever if adds never fail.
    while (added < 100000 && history->add(Event("LX1", WatchEvent::Found, kNowMs, std::string(400, 'x'))))
        ++added;
    EXPECT_GT(added, 10);
    EXPECT_LT(added, 100000);
    // Reaching the cap moves the store to Stopped with a "disk is full" problem, and the database
    // is not treated as damaged.
    EXPECT_EQ(history->state(), HistoryStore::State::Stopped);
    EXPECT_TRUE(history->problem().contains(QStringLiteral("the disk is full"))) << history->problem().toStdString();
    EXPECT_FALSE(history->add(Event("LX1", WatchEvent::Lost, kNowMs)));
    EXPECT_TRUE(aside().isEmpty());
    // What was stored stays readable.
    HistoryQuery all;
    all.limit = kMostEventsListed;
    EXPECT_EQ(HistoryStore(WatchHistoryPath(), HistoryStore::Mode::ReadOnly, m_clock).events(all).size(),
        static_cast<std::size_t>(added));

    // A plain file where the folder should go makes the folder impossible to create; the store
    // stops and reports it instead of throwing.
    put(QStringLiteral("blocked"), "a file where the folder would be");
    HistoryStore blocked(path(QStringLiteral("blocked/Watch/history.sqlite3")), HistoryStore::Mode::ReadWrite, m_clock);
    EXPECT_EQ(blocked.state(), HistoryStore::State::Stopped);
    EXPECT_EQ(blocked.problem(),
        QStringLiteral("The folder of the history database cannot be made: ") + path(QStringLiteral("blocked/Watch")));
    EXPECT_FALSE(blocked.add(Event("LX1", WatchEvent::Lost, kNowMs)));
    EXPECT_TRUE(blocked.events(all).empty());
}

// The period is the ten hours before now; offline time comes from Lost and NotAnswering up to the
// next answer.
TEST_F(HistoryStoreTest, TheOnlineShareFollowsTheAnswersWithinThePeriod)
{
    const auto history = open();
    const qint64 from = kNowMs - 10 * kHourMs;
    const std::vector<HistoryEvent> events = {
        // Answering before the period and throughout it.
        Event("ALWAYS", WatchEvent::Found, from - 50 * kHourMs),
        Event("ALWAYS", WatchEvent::NameChanged, from + kHourMs),
        // Down before the period, back after 4 of its 10 hours.
        Event("BACK", WatchEvent::Lost, from - kHourMs),
        Event("BACK", WatchEvent::AnsweringAgain, from + 4 * kHourMs),
        // First seen 2 hours in; silent for an hour from 5 hours in; lost 9 hours in. Written out of order,
        // as after the clock was set back.
        Event("NEW", WatchEvent::NotAnswering, from + 5 * kHourMs),
        Event("NEW", WatchEvent::Found, from + 2 * kHourMs),
        Event("NEW", WatchEvent::AnsweringAgain, from + 6 * kHourMs),
        Event("NEW", WatchEvent::AlertSent, from + 7 * kHourMs),
        Event("NEW", WatchEvent::Lost, from + 9 * kHourMs),
        // Only after the period.
        Event("LATER", WatchEvent::Found, kNowMs + kHourMs),
    };
    for (const HistoryEvent& event : events)
        ASSERT_TRUE(history->add(event));

    const std::map<std::string, OnlineShare> shares = history->onlineShares(from, kNowMs);
    ASSERT_EQ(shares.size(), 3U);
    // ALWAYS was found before the period and never went down, so it is online for the whole
    // period.
    EXPECT_EQ(shares.at("ALWAYS").share(), 1.0);
    EXPECT_EQ(shares.at("BACK").knownMs, 10 * kHourMs);
    // BACK is down from the start until four hours in, so 6 of its 10 known hours are online.
    EXPECT_EQ(shares.at("BACK").onlineMs, 6 * kHourMs);
    EXPECT_EQ(shares.at("NEW").knownMs, 8 * kHourMs);
    // NEW is known from two hours in, giving 8 hours, and loses one hour of silence from five
    // hours in plus the last hour after being lost: 8 - 1 - 1 = 6, and 6/8 = 0.75. AlertSent does
    // not change its state, and the out-of-order writes are read by time.
    EXPECT_EQ(shares.at("NEW").onlineMs, 6 * kHourMs);
    EXPECT_EQ(shares.at("NEW").share(), 0.75);

    const std::map<std::string, OnlineShare> one = history->onlineShares(from, kNowMs, "BACK");
    ASSERT_EQ(one.size(), 1U);
    EXPECT_EQ(one.at("BACK").onlineMs, 6 * kHourMs);
    // With no known time the share is nullopt rather than a division by zero.
    EXPECT_EQ(OnlineShare().share(), std::nullopt);
}

} // namespace
