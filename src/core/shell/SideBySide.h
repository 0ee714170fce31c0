#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// Runs work(0) … work(count - 1) on up to `most` threads, the calling one among them, and gives what each
// returned; one that throws counts as false. Each index is taken by one thread only, so its work runs in
// order. The helpers are threads of the displays' pool (DisplayTaskPool): when it has none free the calling
// thread does the rest, so this never waits for a thread to come free. With `most` 1 everything runs on the
// calling thread, one index after the other.
std::vector<char> RunSideBySide(std::size_t count, std::size_t most, const std::function<bool(std::size_t)>& work);
