/*
 * Writes one schedule list to the members of a group and sums up how that went.
 * RunGroupScheduleWrite checks the list length and confirms each readable member at its stored
 * address. It hands only the confirmed members to WriteGroupSchedule, then merges those results
 * with a reason for every member left out, keeping the members' order. GroupScheduleResultText
 * turns that merged list into the closing progress text.
 */
#include "GroupScheduleWrite.h"

#include "comm/CTerminalInterfaceEx.h"
#include "devices/DeviceItem.h"
#include "devices/StoredDisplay.h"
#include "schedules/ScheduleBody.h"
#include "shell/Log.h"
#include "shell/Progress.h"
#include "shell/TextUtil.h"

#include <QStringList>

#include <chrono>
#include <thread>

namespace {

constexpr auto kMemberPause = std::chrono::milliseconds(500);

QString MemberText(const MemberScheduleResult& member)
{
    // The reason follows the serial number: "Name (sn, not found)", or "sn (not found)" for a
    // nameless member; with no reason, only "Name (sn)" or "sn".
    const QString why = member.notReached.isEmpty() ? QString() : QStringLiteral(", ") + member.notReached;
    if (member.name.empty())
        return ToWide(member.sn) + (why.isEmpty() ? QString() : QStringLiteral(" (") + member.notReached + u')');
    return ToWide(member.name) + QStringLiteral(" (") + ToWide(member.sn) + why + u')';
}

} // namespace

std::vector<MemberScheduleResult> WriteGroupSchedule(const std::vector<DeviceItem>& members,
    const std::vector<ScheduleItem>& items, const std::function<void(int percent, const QString& text)>& progress)
{
    std::vector<MemberScheduleResult> results;
    const int count = static_cast<int>(members.size());
    for (int i = 0; i < count; ++i) {
        const DeviceItem& member = members[static_cast<std::size_t>(i)];
        if (progress)
            progress((i * 99 + 99) / count, QStringLiteral("Setting schedules for ") + ToWide(member.name));
        // The terminal takes a non-const pointer and `members` is const, so each member is handed
        // over as a copy.
        DeviceItem copy = member;
        CTerminalInterfaceEx terminal(&copy);
        MemberScheduleResult result;
        result.sn = member.sn;
        result.name = member.name;
        result.written = terminal.SetSchedule(items);
        if (!result.written)
            LogErr("schedule not taken by ", member.name, " (", member.sn, ", ", member.ip, ")");
        results.push_back(std::move(result));
        // The pause follows every member, the last one included.
        std::this_thread::sleep_for(kMemberPause);
    }
    return results;
}

QString GroupScheduleResultText(const std::vector<MemberScheduleResult>& results)
{
    QStringList failed;
    for (const MemberScheduleResult& result : results) {
        if (!result.written)
            failed << MemberText(result);
    }
    const qsizetype count = static_cast<qsizetype>(results.size());
    if (failed.isEmpty())
        return QStringLiteral("Program Scheduled on %1 devices Successfully").arg(count);
    // Members that were never asked count as failed too, since their `written` stays false: 5
    // results with 2 failed give "on 3 of 5 devices".
    return QStringLiteral("Program Scheduled on %1 of %2 devices. These did not take it: %3.")
        .arg(count - failed.size())
        .arg(count)
        .arg(failed.join(QStringLiteral(", ")));
}

void RunGroupScheduleWrite(const std::vector<DeviceItem>& members, const std::vector<ScheduleItem>& items,
    const WindowHandle& window, const std::function<void(const std::vector<MemberScheduleResult>&)>& done,
    const std::vector<bool>& unread)
{
    if (const QString problem = ScheduleLengthProblem(items.size()); !problem.isEmpty()) {
        LogErr("group schedule not written: ", ToUtf8(problem));
        SendProgress(window, kProgressFinishedWithMessage, problem);
        return;
    }
    // A position past the end of `unread` counts as read.
    const auto isUnread = [&unread](std::size_t i) { return i < unread.size() && unread[i]; };
    std::vector<DeviceItem> asked;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (!isUnread(i))
            asked.push_back(members[i]);
    }
    // The loop below takes one check per asked member, in the same order, so the checks must come
    // back that way.
    const std::vector<StoredDisplayCheck> askedChecks = ConfirmStoredDisplays(FetchAddressPage, asked);
    std::vector<StoredDisplayCheck> checks(members.size());
    std::vector<DeviceItem> reached;
    // An unread member's check stays default-constructed; `next` advances through askedChecks only
    // for the asked members.
    for (std::size_t i = 0, next = 0; i < members.size(); ++i) {
        if (isUnread(i))
            continue;
        checks[i] = askedChecks[next++];
        if (checks[i].confirmed())
            reached.push_back(members[i]);
    }
    const std::vector<MemberScheduleResult> written = WriteGroupSchedule(
        reached, items, [&window](int percent, const QString& text) { SendProgress(window, percent, text); });
    std::vector<MemberScheduleResult> results;
    std::size_t next = 0;
    // Confirmed members were written in the members' order, so `written[next]` belongs to this
    // member. Example: A, B, C with B unread and C not confirmed give A's write result, B's unread
    // reason and C's NotReachedText.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (checks[i].confirmed()) {
            results.push_back(written[next++]);
            continue;
        }
        MemberScheduleResult result;
        result.sn = members[i].sn;
        result.name = members[i].name;
        result.notReached = isUnread(i) ? QStringLiteral("its schedule could not be read, so it was left as it was")
                                        : NotReachedText(checks[i], members[i].ip);
        results.push_back(std::move(result));
    }
    if (done)
        done(results);
    SendProgress(window, kProgressFinishedWithMessage, GroupScheduleResultText(results));
}
