#include "SideBySide.h"

#include "Log.h"
#include "TaskPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// Shared with the helpers, which may come after the caller has returned: they then find it closed and leave
// the caller's work alone.
struct Shared {
    explicit Shared(std::size_t count, const std::function<bool(std::size_t)>& work)
        : results(count, 0),
          work(&work) { }

    void take()
    {
        for (std::size_t i; (i = next++) < results.size();) {
            try {
                results[i] = (*work)(i);
            } catch (const std::exception& error) {
                LogDebug("side-by-side work failed: ", error.what());
            }
        }
    }

    std::vector<char> results;
    const std::function<bool(std::size_t)>* work; // the caller's, valid until closed
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable helperLeft;
    int helping = 0;
    bool closed = false;
};

} // namespace

std::vector<char> RunSideBySide(std::size_t count, std::size_t most, const std::function<bool(std::size_t)>& work)
{
    const auto shared = std::make_shared<Shared>(count, work);
    for (std::size_t helpers = 1; helpers < std::min(count, most); ++helpers) {
        DisplayTaskPool().submit([shared] {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->closed)
                    return;
                ++shared->helping;
            }
            shared->take();
            std::lock_guard lock(shared->mutex);
            --shared->helping;
            shared->helperLeft.notify_all();
        });
    }
    shared->take();
    // Every index is taken: wait for the helpers still on theirs, and keep out those not yet started.
    std::unique_lock lock(shared->mutex);
    shared->helperLeft.wait(lock, [&] { return shared->helping == 0; });
    shared->closed = true;
    return std::move(shared->results);
}
