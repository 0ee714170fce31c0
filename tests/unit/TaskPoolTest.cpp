/*
 * Tests TaskPool: how many tasks run at once, the order of tasks with one worker, starting workers
 * only when needed, delayed tasks that hold no worker while they wait, and the shared pool behind
 * SubmitTask. Gate lets a task record its start and then block until the test releases it. This
 * lets the test see how many tasks run at once and in what order they started.
 */
#include "shell/TaskPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Tasks that report their start and then wait until the test lets them go.
class Gate {
public:
    // Waits on the same condition variable it just notified, which releases the mutex so that
    // other tasks and waitForStarts can go on. notify_all is used because waiting tasks and the
    // test share one condition variable.
    void started(int id)
    {
        std::unique_lock lock(m_mutex);
        m_started.push_back(id);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released.count(id) != 0; });
    }
    void release(int id)
    {
        std::lock_guard lock(m_mutex);
        m_released.insert(id);
        m_changed.notify_all();
    }
    // Returns whatever has started when the predicate holds or the timeout ends, so callers judge
    // by the size.
    std::vector<int> waitForStarts(size_t count, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return m_started.size() >= count; });
        return m_started;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_started;
    std::set<int> m_released;
};

TEST(TaskPoolTest, ThreeTasksRunAtOnceTheFourthWhenOneEnds)
{
    Gate gate;
    {
        TaskPool pool(3);
        for (int id = 1; id <= 4; ++id)
            pool.submit([&gate, id] { gate.started(id); });

        std::vector<int> started = gate.waitForStarts(3, 5s);
        std::sort(started.begin(), started.end());
        EXPECT_EQ(started, (std::vector<int>{1, 2, 3}));
        // A 200 ms wait that still sees three starts shows the fourth task is queued and not
        // running.
        EXPECT_EQ(gate.waitForStarts(4, 200ms).size(), 3u) << "the fourth task waits for a free worker";

        // Freeing task 2 frees a worker, and the fourth task should take it.
        gate.release(2);
        started = gate.waitForStarts(4, 5s);
        ASSERT_EQ(started.size(), 4u);
        EXPECT_EQ(started.back(), 4);
        // Every gated task is released before the block ends, so none stays blocked in started.
        for (int id : {1, 3, 4})
            gate.release(id);
    }
}

TEST(TaskPoolTest, OneWorkerRunsTasksInSubmissionOrder)
{
    std::vector<int> order;
    Gate gate;
    {
        TaskPool pool(1);
        for (int id = 0; id < 20; ++id)
            pool.submit([&order, id] { order.push_back(id); });
        // Task 99 is queued after the twenty, so its start with one worker means the twenty were
        // taken first.
        pool.submit([&gate] { gate.started(99); });
        gate.waitForStarts(1, 5s);
        gate.release(99);
    }
    ASSERT_EQ(order.size(), 20u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// Work that comes one piece at a time needs one thread, and a delayed piece holds none while it waits.
TEST(TaskPoolTest, StartsWorkersOnlyWhenAllAreBusyAndDelayedTasksHoldNone)
{
    std::mutex mutex;
    std::vector<std::pair<int, std::chrono::steady_clock::time_point>> ran;
    // Tasks run on worker threads, so records go through the mutex together with the time each
    // ran.
    const auto note = [&](int id) {
        std::lock_guard lock(mutex);
        ran.emplace_back(id, std::chrono::steady_clock::now());
    };
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return ran.size();
    };
    TaskPool pool(4);
    EXPECT_EQ(pool.workers(), 0);
    // Each task is submitted only after the previous one has run, so the pool never sees all its
    // workers busy and should keep one.
    for (int id = 0; id < 5; ++id) {
        pool.submit([&, id] { note(id); });
        // Polls for up to 500 × 10 ms = 5 s.
        for (int wait = 0; wait < 500 && count() <= static_cast<size_t>(id); ++wait)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(20ms); // its worker is waiting again
    }
    EXPECT_EQ(pool.workers(), 1);

    TaskPool single(1);
    const auto asked = std::chrono::steady_clock::now();
    // Task 10 is asked for first but delayed 300 ms, and task 11 comes right after it; the five
    // earlier records make the total 7.
    single.submitAfter(300ms, [&] { note(10); });
    single.submit([&] { note(11); });
    for (int wait = 0; wait < 500 && count() < 7; ++wait)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(count(), 7u);
    EXPECT_EQ(ran[5].first, 11) << "the one worker is free while the delayed task waits";
    EXPECT_EQ(ran[6].first, 10);
    EXPECT_GE(ran[6].second - asked, 300ms);
}

TEST(TaskPoolTest, ProcessPoolRunsSubmittedTasks)
{
    auto ran = std::make_shared<std::promise<void>>();
    // The task holds its own share of the promise, so it stays valid even if the test gives up
    // waiting and returns.
    SubmitTask([ran] { ran->set_value(); });
    EXPECT_EQ(ran->get_future().wait_for(5s), std::future_status::ready);
}

} // namespace
