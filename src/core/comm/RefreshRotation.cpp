/*
 * Hands out queued refreshes in turn over addresses: add files a key under its address and puts
 * the address in the turn order when nothing was waiting there, next takes the oldest key of the
 * first address not running, and finished lets that address take turns again.
 */
#include "RefreshRotation.h"

void RefreshRotation::add(const std::string& address, const std::string& key)
{
    if (!m_waitingKeys.insert(key).second)
        return;
    std::deque<std::string>& keys = m_waiting[address];
    if (keys.empty())
        m_turns.push_back(address);
    keys.push_back(key);
}

std::optional<std::pair<std::string, std::string>> RefreshRotation::next()
{
    if (m_running.size() >= m_mostRunning)
        return std::nullopt;
    for (auto turn = m_turns.begin(); turn != m_turns.end(); ++turn) {
        const std::string address = *turn;
        if (m_running.count(address) != 0)
            continue;
        // Erased before the push_back below, which puts an address with more keys at the back of
        // the turns; the loop returns right after, so the spent iterator is never used again.
        m_turns.erase(turn);
        std::deque<std::string>& keys = m_waiting[address];
        std::string key = std::move(keys.front());
        keys.pop_front();
        if (keys.empty())
            m_waiting.erase(address);
        else
            m_turns.push_back(address);
        m_waitingKeys.erase(key);
        m_running.insert(address);
        return std::make_pair(address, std::move(key));
    }
    return std::nullopt;
}

void RefreshRotation::finished(const std::string& address)
{
    m_running.erase(address);
}
