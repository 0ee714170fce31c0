#include "SideBySide.h"

#include "Log.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

std::vector<char> RunSideBySide(std::size_t count, std::size_t most, const std::function<bool(std::size_t)>& work)
{
    std::vector<char> results(count, 0);
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
        for (std::size_t i; (i = next++) < count;) {
            try {
                results[i] = work(i);
            } catch (const std::exception& error) {
                LogDebug("side-by-side work failed: ", error.what());
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        while (helpers.size() + 1 < std::min(count, most))
            helpers.emplace_back(take);
    } catch (const std::exception& error) {
        LogDebug("working with fewer threads: ", error.what()); // the ones there take the rest
    }
    take();
    for (std::thread& helper : helpers)
        helper.join();
    return results;
}
