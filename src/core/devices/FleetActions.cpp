/*
 * Turns an action on several selected displays into the words the fleet view shows and the label
 * changes it sends. The progress text reads a FleetTally's counts. The tag functions compare tags
 * without regard to case: EditedLabels diffs the user's edited list of shared tags against
 * TagsOfEvery into removals and additions, while TagsOfSome gives the tags left over.
 */
#include "FleetActions.h"

#include <algorithm>

QString FleetOutcomeText(StepsOutcome outcome)
{
    switch (outcome) {
    case StepsOutcome::Done:
        return QStringLiteral("Done");
    case StepsOutcome::NoAnswer:
        return QStringLiteral("No answer");
    case StepsOutcome::Refused:
        return QStringLiteral("Refused");
    }
    return {};
}

QString NotOnlineText()
{
    return QStringLiteral("Not online");
}

QString FleetProgressText(const QString& action, const FleetTally& tally)
{
    // Failures count toward finishing, so 11 done and 1 failed of 12 ends the action.
    if (!tally.finished()) {
        QString text = QStringLiteral("%1: %2 of %3 done").arg(action).arg(tally.done).arg(tally.total);
        if (tally.failed > 0)
            text += QStringLiteral(", %1 failed").arg(tally.failed);
        return text + QStringLiteral("…");
    }
    if (tally.failed == 0)
        return QStringLiteral("%1: all %2 done.").arg(action).arg(tally.total);
    return QStringLiteral("%1: %2 of %3 done, %4 failed.")
        .arg(action)
        .arg(tally.done)
        .arg(tally.total)
        .arg(tally.failed);
}

QStringList TagsOfEvery(const std::vector<DisplayLabels>& displays)
{
    // Guards front() below, which must not be called on an empty vector.
    if (displays.empty())
        return {};
    QStringList every;
    // Only the first display's tags can be common to all, so they are the only candidates, and the
    // result keeps their order.
    for (const QString& tag : displays.front().tags) {
        if (std::all_of(displays.begin(), displays.end(), [&](const DisplayLabels& d) { return d.hasTag(tag); }))
            every << tag;
    }
    return every;
}

QStringList TagsOfSome(const std::vector<DisplayLabels>& displays)
{
    const QStringList every = TagsOfEvery(displays);
    QStringList some;
    for (const DisplayLabels& display : displays) {
        for (const QString& tag : display.tags) {
            // Both checks ignore case, so a tag spelled differently on two displays appears once,
            // in the spelling first met.
            if (!every.contains(tag, Qt::CaseInsensitive) && !some.contains(tag, Qt::CaseInsensitive))
                some << tag;
        }
    }
    return some;
}

DisplayLabelsChange EditedLabels(
    const std::vector<DisplayLabels>& displays, const QStringList& tags, const std::optional<QString>& location)
{
    DisplayLabelsChange change;
    const QStringList every = TagsOfEvery(displays);
    for (const QString& tag : every) {
        if (!tags.contains(tag, Qt::CaseInsensitive))
            change.remove << tag;
    }
    // A tag kept as typed in another case is renamed on every display.
    for (const QString& tag : tags) {
        // Example: the shared tag is "Lobby" and the user typed "lobby", so it is removed and
        // added again in the new case. A new tag is only added, and one typed exactly as before
        // changes nothing.
        const auto before = std::find_if(
            every.begin(), every.end(), [&](const QString& old) { return old.compare(tag, Qt::CaseInsensitive) == 0; });
        if (before == every.end() || *before != tag) {
            if (before != every.end())
                change.remove << *before;
            change.add << tag;
        }
    }
    change.location = location;
    return change;
}

QStringList TagLines(const QString& text)
{
    QStringList tags;
    // Splitting on line feeds alone leaves the carriage return of CR LF text, which trimmed() then
    // drops.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString tag = line.trimmed();
        if (!tag.isEmpty() && !tags.contains(tag, Qt::CaseInsensitive))
            tags << tag;
    }
    return tags;
}

QString TagLinesProblem(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Blank lines are skipped but still counted, so the number given matches the line the user
    // sees; i counts from zero, hence i + 1.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const QString problem = TagProblem(lines[i]);
        if (!problem.isEmpty())
            return QStringLiteral("Line %1: %2").arg(i + 1).arg(problem);
    }
    return {};
}
