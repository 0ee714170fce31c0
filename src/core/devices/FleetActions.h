#pragma once

#include "DisplayLabels.h"
#include "groups/MemberRequests.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the fleet view's actions on a selection say, GUI-free.

// A row's Result: "Done", "No answer", "Refused".
QString FleetOutcomeText(StepsOutcome outcome);
// A row the action could not be sent to: the display is known only from a store or an address.
QString NotOnlineText(); // "Not online"

// Where an action on the selection stands.
struct FleetTally {
    int total = 0;
    int done = 0;
    int failed = 0;

    bool finished() const { return done + failed >= total; }
};
// "Set Brightness: 3 of 12 done, 1 failed…" while it runs; "Set Brightness: 11 of 12 done, 1 failed." at
// the end ("all 12 done." when nothing failed).
QString FleetProgressText(const QString& action, const FleetTally& tally);

// The tags every one of the displays carries, in the first one's order, and those only some carry.
QStringList TagsOfEvery(const std::vector<DisplayLabels>& displays);
QStringList TagsOfSome(const std::vector<DisplayLabels>& displays);

// Editing the tags of several displays at once: the user edits the tags all of them carry; tags only some
// carry stay as they are. A tag taken out of the common ones is removed from every display, a new one added
// to every display. The location is changed only when given.
DisplayLabelsChange EditedLabels(
    const std::vector<DisplayLabels>& displays, const QStringList& tags, const std::optional<QString>& location);

// The tags typed one a line: trimmed, empty lines left out. The first problem (TagProblem) with its line
// number ("Line 3: …"), or empty.
QStringList TagLines(const QString& text);
QString TagLinesProblem(const QString& text);
