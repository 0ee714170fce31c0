#pragma once

#include <QDateTime>

#include <chrono>
#include <map>
#include <string>
#include <vector>

// When the watcher tells someone that a display went dark or came back. A display that stays down longer
// than the threshold gives a "lost" alert, and one that comes back after such an alert a "back" alert. At
// most one alert per display within the quiet gap: what happens meanwhile is kept and told once the gap
// has passed, in one "digest" (how often it went down and came back, and how it is now), so a display that
// flaps does not flood anyone.
//
// Durations are measured on a steady clock the caller gives, so the computer's clock jumping forward or back
// fires nothing by itself; wall times only say when things happened.
class AlertPolicy final {
public:
    using Steady = std::chrono::steady_clock::time_point;

    struct Alert {
        enum class Kind { Lost, Back, Digest };
        Kind kind = Kind::Lost;
        std::string sn;
        QDateTime since; // when the state it reports began (wall time)
        QDateTime time; // when the alert was decided (wall time)
        // A digest: the transitions since the last alert, and whether the display is up now.
        int wentDown = 0;
        int cameBack = 0;
        bool up = false;
    };

    static constexpr std::chrono::seconds kDefaultLostAfter{300};
    static constexpr std::chrono::seconds kQuietGap{600};

    explicit AlertPolicy(std::chrono::seconds lostAfter = kDefaultLostAfter, std::chrono::seconds quietGap = kQuietGap);

    void setLostAfter(std::chrono::seconds lostAfter) { m_lostAfter = lostAfter; }

    // What the watcher saw of a display: up (answering) or down (lost, not answering), at these times. A
    // display seen for the first time that is up starts quiet; one first seen down counts as down from then.
    void observe(const std::string& sn, bool up, Steady now, const QDateTime& wall);
    // The alerts due now, in serial number order; called after each round of observations.
    std::vector<Alert> due(Steady now, const QDateTime& wall);
    // A display the watcher no longer knows (removed from every store): nothing more is told of it.
    void forget(const std::string& sn) { m_displays.erase(sn); }

private:
    struct Display {
        bool up = true;
        Steady changedAt{}; // steady time of the last transition
        QDateTime changedWall;
        bool toldDown = false; // the last alert (if any) said it was down
        bool everTold = false;
        Steady lastAlert{};
        int wentDown = 0; // transitions since the last alert
        int cameBack = 0;
    };

    bool quiet(const Display& display, Steady now) const;

    std::chrono::seconds m_lostAfter;
    std::chrono::seconds m_quietGap;
    std::map<std::string, Display> m_displays;
};
