/*
 * Tests RunSideBySide, which calls a function once for each index, with at most a given number of
 * calls running at once, and gives back one char per index from the call's bool. The first test
 * counts calls per index and measures the peak number running at once. The second holds every
 * thread of the display task pool and checks that all calls then run on the calling thread.
 */
#include "shell/SideBySide.h"

#include "TestEnv.h"
#include "shell/TaskPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(SideBySideTest, EveryIndexOnceAtMostMostAtOnce)
{
    // taken counts calls per index; inside counts calls running now, and mostInside keeps the
    // highest inside was seen at.
    std::vector<std::atomic<int>> taken(200);
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    const std::vector<char> results = RunSideBySide(taken.size(), 8, [&](std::size_t i) {
        const int now = ++inside;
        int most = mostInside;
        // On failure compare_exchange_weak reloads most, so the loop ends once the stored peak is
        // at least now.
        while (now > most && !mostInside.compare_exchange_weak(most, now)) { }
        ++taken[i];
        // The pause keeps calls overlapping, so more than one can be seen inside at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --inside;
        // Index 7 throws; the other indexes still each run once, and its result is checked as 0
        // like any odd index.
        if (i == 7)
            throw std::runtime_error("refused");
        return i % 2 == 0;
    });
    ASSERT_EQ(results.size(), taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i], 1) << i;
        EXPECT_EQ(results[i], i % 2 == 0 ? 1 : 0) << i;
    }
    EXPECT_LE(mostInside, 8);
    EXPECT_GT(mostInside, 1);
}

// With every thread of the displays' pool held by displays that do not answer, the caller does all the work
// itself instead of waiting for a thread.
TEST(SideBySideTest, TheCallerDoesTheWorkWhenThePoolHasNoThreadFree)
{
    // Lets the test hold every pool thread and learn when all of them are held.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        int waiting = 0;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    // Each task counts itself and then waits for the gate, up to 20 seconds, holding its thread.
    for (int i = 0; i < kMostDisplayThreads; ++i) {
        DisplayTaskPool().submit([gate] {
            std::unique_lock lock(gate->mutex);
            ++gate->waiting;
            gate->changed.notify_all();
            gate->changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
        });
    }
    {
        std::unique_lock lock(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(
            lock, std::chrono::seconds(10), [&] { return gate->waiting == kMostDisplayThreads; }));
    }
    const auto caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    const std::vector<char> results = RunSideBySide(20, 8, [&](std::size_t) {
        elsewhere += std::this_thread::get_id() == caller ? 0 : 1;
        return true;
    });
    EXPECT_EQ(std::count(results.begin(), results.end(), 1), 20);
    EXPECT_EQ(elsewhere, 0);
    // Opening the gate frees the held tasks; they hold gate by shared_ptr, so it outlives this
    // test if they finish later.
    std::lock_guard lock(gate->mutex);
    gate->open = true;
    gate->changed.notify_all();
}

} // namespace
