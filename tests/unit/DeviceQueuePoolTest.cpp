#include "comm/DeviceQueue.h"

#include "TestEnv.h"
#include "devices/DeviceItem.h"
#include "shell/TaskPool.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Every display of a large fleet, on addresses nothing answers: the work given to the queues never talks
// to the network, it only notes when and where it ran.
struct Fleet {
    explicit Fleet(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto record = std::make_unique<DeviceItem>();
            record->sn = "LX20" + std::to_string(100000 + i);
            record->ip = "10.20." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
            queues.push_back(std::make_unique<DeviceQueue>(*record));
            records.push_back(std::move(record));
        }
    }
    bool idle(int timeoutMs = 30000)
    {
        return WaitUntil(
            [&] {
                peakThreads = std::max(peakThreads,
                    static_cast<int>(
                        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()));
                return std::none_of(queues.begin(), queues.end(), [](const auto& queue) { return queue->busy(); });
            },
            timeoutMs);
    }

    std::vector<std::unique_ptr<DeviceItem>> records;
    std::vector<std::unique_ptr<DeviceQueue>> queues;
    QObject owner;
    int peakThreads = 0;
};

// Lets pieces of work wait until the test opens it; shared with the pool's threads, which may outlive a
// failed test.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_open; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int waiting()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

// What one display went through.
struct Visits {
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::mutex mutex;
    std::vector<std::pair<int, SteadyClock::time_point>> started; // request number, start
    SteadyClock::time_point lastEnd;
};

// Two hundred displays busy at once cost the process no more threads than the pool has, and each display
// still gets its requests one at a time, in order, with its pause.
TEST(DeviceQueuePoolTest, ManyDisplaysShareABoundedPoolOneRequestEachAtATime)
{
    constexpr int kDisplays = 200;
    constexpr int kPauseMs = 60;
    Fleet fleet(kDisplays);
    auto visits = std::make_shared<std::vector<Visits>>(kDisplays);
    auto inFlight = std::make_shared<std::atomic<int>>(0);
    auto mostInFlight = std::make_shared<std::atomic<int>>(0);
    auto pauseKept = std::make_shared<std::vector<long long>>(kDisplays, -1); // ms between 2nd end and 3rd start
    for (int d = 0; d < kDisplays; ++d) {
        for (int n = 0; n < 3; ++n) {
            if (n == 2)
                fleet.queues[d]->pause(kPauseMs);
            fleet.queues[d]->post(
                &fleet.owner, [visits, inFlight, mostInFlight, pauseKept, d, n](CTerminalInterfaceEx&) {
                    Visits& display = (*visits)[d];
                    if (display.inside++ != 0)
                        display.overlapped = true;
                    const int now = ++*inFlight;
                    int most = *mostInFlight;
                    while (now > most && !mostInFlight->compare_exchange_weak(most, now)) { }
                    {
                        std::lock_guard lock(display.mutex);
                        const auto start = SteadyClock::now();
                        if (n == 2)
                            (*pauseKept)[d]
                                = std::chrono::duration_cast<std::chrono::milliseconds>(start - display.lastEnd)
                                      .count();
                        display.started.emplace_back(n, start);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(15));
                    {
                        std::lock_guard lock(display.mutex);
                        display.lastEnd = SteadyClock::now();
                    }
                    --*inFlight;
                    --display.inside;
                });
        }
    }
    ASSERT_TRUE(fleet.idle());
    for (int d = 0; d < kDisplays; ++d) {
        SCOPED_TRACE(fleet.records[d]->ip);
        Visits& display = (*visits)[d];
        EXPECT_FALSE(display.overlapped) << "two requests to one display at once";
        std::vector<int> order;
        for (const auto& [n, start] : display.started)
            order.push_back(n);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
        EXPECT_GE((*pauseKept)[d], kPauseMs - 5) << "the pause after the second request";
    }
    EXPECT_LE(*mostInFlight, kMostDisplayThreads);
    EXPECT_GT(*mostInFlight, 8) << "displays are served side by side";
    EXPECT_LE(fleet.peakThreads, 64);
}

// Displays that hang up all but one of the pool's threads: the rest of the fleet is still served, and a
// stuck display's next request waits for its own turn.
TEST(DeviceQueuePoolTest, StuckDisplaysHoldUpNoOtherBelowThePoolBound)
{
    constexpr int kStuck = kMostDisplayThreads - 1;
    constexpr int kOthers = 100;
    Fleet fleet(kStuck + kOthers);
    auto gate = std::make_shared<Gate>();
    auto secondRequests = std::make_shared<std::atomic<int>>(0);
    for (int d = 0; d < kStuck; ++d) {
        fleet.queues[d]->post(&fleet.owner, [gate](CTerminalInterfaceEx&) { gate->wait(); });
        fleet.queues[d]->post(&fleet.owner, [secondRequests](CTerminalInterfaceEx&) { ++*secondRequests; });
    }
    ASSERT_TRUE(WaitUntil([&] { return gate->waiting() == kStuck; }));
    int answered = 0;
    for (int d = kStuck; d < kStuck + kOthers; ++d)
        fleet.queues[d]->post(
            &fleet.owner, [](CTerminalInterfaceEx&) {}, [&answered](bool) { ++answered; });
    EXPECT_TRUE(WaitUntil([&] { return answered == kOthers; }));
    EXPECT_EQ(*secondRequests, 0);
    gate->open();
    ASSERT_TRUE(fleet.idle());
    EXPECT_EQ(*secondRequests, kStuck);
}

// A queue that goes while its request still waits for a thread of the pool: that request never runs.
TEST(DeviceQueuePoolTest, QueueDestroyedBeforeItsTurnDropsTheWaitingRequest)
{
    Fleet fleet(kMostDisplayThreads + 1);
    auto gate = std::make_shared<Gate>();
    for (int d = 0; d < kMostDisplayThreads; ++d)
        fleet.queues[d]->post(&fleet.owner, [gate](CTerminalInterfaceEx&) { gate->wait(); });
    ASSERT_TRUE(WaitUntil([&] { return gate->waiting() == kMostDisplayThreads; }));
    auto ran = std::make_shared<std::atomic<bool>>(false);
    fleet.queues.back()->post(&fleet.owner, [ran](CTerminalInterfaceEx&) { *ran = true; });
    WaitUntil([] { return false; }, 50); // its turn has come: handed to the pool, which has no thread free
    fleet.queues.back().reset();
    gate->open();
    fleet.queues.pop_back();
    ASSERT_TRUE(fleet.idle());
    // Anything still in the pool's line has been taken by now: one more piece of work gets through after it.
    auto after = std::make_shared<std::atomic<bool>>(false);
    DisplayTaskPool().submit([after] { *after = true; });
    ASSERT_TRUE(WaitUntil([&] { return after->load(); }));
    EXPECT_FALSE(*ran);
}

} // namespace
