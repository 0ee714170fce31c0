#pragma once

#include "AlertPolicy.h"
#include "HistoryStore.h"
#include "WatchReports.h"
#include "devices/DeviceInfo.h"
#include "devices/DisplayLabels.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <string>
#include <vector>

// What the watcher makes of discovery's news: each display's state, the history events it writes, and the
// alerts that fall due. GUI-free and clock-free (the caller gives the times), so that tests can play a
// display's life through it in an instant.
class FleetWatch final {
public:
    struct Display {
        std::string sn;
        std::string name;
        std::string address;
        std::string model;
        bool up = false;
        QDateTime lastSeen; // up: the last tick; down: when it was last seen
    };
    struct Sinks {
        std::function<void(const HistoryEvent& event)> record;
        // An alert due, with what is known of its display.
        std::function<void(const AlertPolicy::Alert& alert, const Display& display)> alert;
    };

    FleetWatch(Sinks sinks, std::chrono::seconds lostAfter = AlertPolicy::kDefaultLostAfter);

    void setLostAfter(std::chrono::seconds lostAfter) { m_policy.setLostAfter(lostAfter); }

    // A discovery notice: found (again), or lost. Writes "found", "answering again", "lost", "address
    // changed" and "name changed" as they happen.
    void notice(const DeviceInfo& record, AlertPolicy::Steady now, const QDateTime& wall);
    // Once a round: the displays that are up were seen now; the alerts due go to the sink.
    void tick(AlertPolicy::Steady now, const QDateTime& wall);

    const std::map<std::string, Display>& displays() const { return m_displays; }
    // The metrics page's rows, with each display's labels when it has any.
    std::vector<DisplayMetrics> metrics(const std::map<std::string, DisplayLabels>& labels) const;

private:
    void write(WatchEvent event, const Display& display, const QDateTime& wall, std::string detail = {});

    Sinks m_sinks;
    AlertPolicy m_policy;
    std::map<std::string, Display> m_displays;
};
