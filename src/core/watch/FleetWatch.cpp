/*
 * Turns discovery records into per-display state kept by serial number. notice updates that state,
 * writes history events through the record sink, and passes up or down to the AlertPolicy. tick
 * marks the displays that are up as seen now, then hands each due alert and its display's current
 * details to the alert sink. metrics copies the state into rows joined with labels. When a sink is
 * empty, nothing goes through it.
 */
#include "FleetWatch.h"

FleetWatch::FleetWatch(Sinks sinks, std::chrono::seconds lostAfter) : m_sinks(std::move(sinks)), m_policy(lostAfter) { }

void FleetWatch::write(WatchEvent event, const Display& display, const QDateTime& wall, std::string detail)
{
    if (!m_sinks.record)
        return;
    HistoryEvent entry;
    entry.atMs = wall.toMSecsSinceEpoch();
    entry.event = event;
    entry.sn = display.sn;
    entry.name = display.name;
    entry.address = display.address;
    entry.model = display.model;
    entry.detail = std::move(detail);
    m_sinks.record(entry);
}

void FleetWatch::notice(const DeviceInfo& record, AlertPolicy::Steady now, const QDateTime& wall)
{
    // Records without a serial number, or of another record type, are ignored.
    if (record.sn.empty() || record.type != RecordDisplay)
        return;
    const bool lost = record.action == ActionLost;
    // try_emplace adds a default Display for a new serial number; the lost case below removes it
    // again.
    const auto [found, added] = m_displays.try_emplace(record.sn);
    Display& display = found->second;
    if (added) {
        // Told of a display lost that was never seen up: nothing to say yet.
        if (lost) {
            m_displays.erase(found);
            return;
        }
        display.sn = record.sn;
        display.name = record.name;
        display.address = record.ip;
        display.model = record.model;
        display.up = true;
        display.lastSeen = wall;
        write(WatchEvent::Found, display, wall);
        m_policy.observe(display.sn, true, now, wall);
        return;
    }
    // A lost record for a display already down writes nothing new. It still reaches the policy,
    // which ignores an unchanged state.
    if (lost) {
        if (display.up) {
            display.up = false;
            write(WatchEvent::Lost, display, wall);
        }
        m_policy.observe(display.sn, false, now, wall);
        return;
    }
    // Only a non-empty value that differs counts as a change, so a record without an address keeps
    // the known one. The old value goes into the detail as "was" followed by it.
    if (!record.ip.empty() && record.ip != display.address) {
        const std::string before = display.address;
        display.address = record.ip;
        write(WatchEvent::AddressChanged, display, wall, "was " + before);
    }
    if (!record.name.empty() && record.name != display.name) {
        const std::string before = display.name;
        display.name = record.name;
        write(WatchEvent::NameChanged, display, wall, "was " + before);
    }
    if (!record.model.empty())
        display.model = record.model;
    // Address and name changes are written before "answering again", so a display that returns
    // with a new address gets both events, in that order.
    if (!display.up) {
        display.up = true;
        write(WatchEvent::AnsweringAgain, display, wall);
    }
    display.lastSeen = wall;
    // The policy is told after the state is updated; for an up display that stays up, this is no
    // transition.
    m_policy.observe(display.sn, true, now, wall);
}

void FleetWatch::tick(AlertPolicy::Steady now, const QDateTime& wall)
{
    for (auto& [sn, display] : m_displays) {
        if (display.up)
            display.lastSeen = wall;
    }
    // An alert for a serial number this watch does not hold is not passed on.
    for (const AlertPolicy::Alert& alert : m_policy.due(now, wall)) {
        const auto display = m_displays.find(alert.sn);
        if (display != m_displays.end() && m_sinks.alert)
            m_sinks.alert(alert, display->second);
    }
}

// Rows come out in serial number order, because m_displays is a std::map.
std::vector<DisplayMetrics> FleetWatch::metrics(const std::map<std::string, DisplayLabels>& labels) const
{
    std::vector<DisplayMetrics> rows;
    rows.reserve(m_displays.size());
    for (const auto& [sn, display] : m_displays) {
        DisplayMetrics row;
        row.sn = sn;
        row.name = display.name;
        row.address = display.address;
        row.model = display.model;
        row.up = display.up;
        row.lastSeen = display.lastSeen;
        const auto label = labels.find(sn);
        if (label != labels.end()) {
            row.location = label->second.location;
            row.tags = label->second.tags;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
