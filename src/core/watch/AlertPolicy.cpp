/*
 * Keeps one record per serial number. observe notes up/down transitions, and counts them only once
 * an alert has been given. due walks the records in serial order and decides for each whether a
 * lost, back or digest alert is owed. After giving an alert it resets the counters and starts the
 * quiet gap.
 */
#include "AlertPolicy.h"

AlertPolicy::AlertPolicy(std::chrono::seconds lostAfter, std::chrono::seconds quietGap)
    : m_lostAfter(lostAfter),
      m_quietGap(quietGap)
{
}

void AlertPolicy::observe(const std::string& sn, bool up, Steady now, const QDateTime& wall)
{
    // The first observation only sets the state, so it never counts as a transition.
    const auto [found, added] = m_displays.try_emplace(sn);
    Display& display = found->second;
    if (added) {
        display.up = up;
        display.changedAt = now;
        display.changedWall = wall;
        return;
    }
    if (display.up == up)
        return;
    display.up = up;
    display.changedAt = now;
    display.changedWall = wall;
    // Before anything was told, a short absence is not news: only what follows an alert is counted.
    if (display.everTold)
        ++(up ? display.cameBack : display.wentDown);
}

bool AlertPolicy::quiet(const Display& display, Steady now) const
{
    // Before any alert there is no gap, so a display is never quiet.
    return display.everTold && now - display.lastAlert < m_quietGap;
}

std::vector<AlertPolicy::Alert> AlertPolicy::due(Steady now, const QDateTime& wall)
{
    std::vector<Alert> alerts;
    for (auto& [sn, display] : m_displays) {
        if (quiet(display, now))
            continue;
        // Down, but not yet for long enough to be worth telling.
        if (!display.up && now - display.changedAt < m_lostAfter)
            continue;
        // toldDown starts false, so a display first seen up is unchanged and stays silent. A
        // display that is down with toldDown false, or up with toldDown true, differs from what
        // was last told.
        const bool changed = display.up == display.toldDown;
        // More than one transition since the last alert means it flapped. For example, going down
        // and coming back within the gap gives 1 + 1 = 2, which yields a digest even when the
        // state now matches what was told.
        const bool flapped = display.everTold && display.wentDown + display.cameBack > 1;
        if (!changed && !flapped)
            continue;
        Alert alert;
        alert.sn = sn;
        alert.since = display.changedWall;
        alert.time = wall;
        alert.up = display.up;
        if (flapped) {
            alert.kind = Alert::Kind::Digest;
            alert.wentDown = display.wentDown;
            alert.cameBack = display.cameBack;
        } else {
            alert.kind = display.up ? Alert::Kind::Back : Alert::Kind::Lost;
        }
        alerts.push_back(alert);
        // Recording what was told makes the next alert wait for a real change in state.
        display.toldDown = !display.up;
        display.everTold = true;
        display.lastAlert = now;
        display.wentDown = 0;
        display.cameBack = 0;
    }
    return alerts;
}
