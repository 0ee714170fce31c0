#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

// The first refreshes of newly listed displays, handed out in turn over their addresses: one address
// never has two refreshes running, and a display listed behind many others of one address waits for one
// turn of each address ahead of it, never for all of that address's refreshes. At most `mostRunning`
// are handed out at once, so other work of the task pool is not queued behind a long list of them.
// Not thread-safe: the main window uses it on its own thread.
class RefreshRotation final {
public:
    explicit RefreshRotation(std::size_t mostRunning) : m_mostRunning(mostRunning) { }

    // Queues the refresh of the display with this key at this address; a key already waiting is not
    // queued twice.
    void add(const std::string& address, const std::string& key);
    // The next refresh to start, as (address, key), or none while `mostRunning` run or none may start.
    std::optional<std::pair<std::string, std::string>> next();
    // A refresh handed out by next() has ended.
    void finished(const std::string& address);

    std::size_t waiting() const { return m_waitingKeys.size(); }
    std::size_t running() const { return m_running.size(); }

private:
    std::size_t m_mostRunning;
    std::deque<std::string> m_turns; // addresses with refreshes waiting, in the order of their next turn
    std::map<std::string, std::deque<std::string>> m_waiting; // by address
    std::set<std::string> m_waitingKeys;
    std::set<std::string> m_running; // addresses
};
