/*
 * Carries out the command-line actions on stored groups and cascades: creating them, changing a
 * setting, playing, uploading, editing schedules, dismissing and shifting. Each command reads its
 * words from Arguments first. It then resolves the group through StoredGroup, matching a serial
 * number before a name. MembersToReach turns the stored members into Targets whose addresses were
 * checked for the right serial number, optionally after one discovery round. Per-member results go
 * through Outcomes, which prints one JSON line each and ends with exit code 1 when any failed. The
 * group store is written through AddOrFail, UpdateOrFail or RemoveGroup only after the displays
 * were contacted.
 */
#include "GroupCommands.h"

#include "CliOutput.h"
#include "DisplayCommands.h"
#include "comm/CHttpClient.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/GroupUpload.h"
#include "comm/ProgramUpload.h"
#include "config/AdvancedSettings.h"
#include "config/DeviceCommands.h"
#include "devices/StoredDisplay.h"
#include "devices/VirtualDevice.h"
#include "groups/GroupCommands.h"
#include "groups/GroupScheduleWrite.h"
#include "groups/GroupStore.h"
#include "programs/ProgramStore.h"
#include "schedules/ScheduleCalendar.h"
#include "schedules/ScheduleFile.h"
#include "schedules/ScheduleOccurrences.h"
#include "shell/Clock.h"
#include "shell/TextUtil.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace {

// The only outcome text Outcomes counts as success; any other string, including reasons such as
// "not held", puts the member on the failed list.
const QString kOk = QStringLiteral("ok");
// The outcome the bool overload of report uses for a false result, meaning at least one exchange
// went unanswered.
const QString kNoAnswer = QStringLiteral("no answer");

// Prints one JSON line per member as its outcome is known (from any thread) and remembers who failed, so
// that the command can end with exit code 1 naming them.
class Outcomes final {
public:
    // With the default empty name the "group" field is left out of each line; the create commands
    // pass the new record's serial number so every line carries it.
    explicit Outcomes(std::string group = {}) : m_group(std::move(group)) { }

    // The JSON line is built outside the lock; counting, the failure list and printing share the
    // lock, so lines from parallel upload callbacks never interleave and m_count matches the
    // printed lines.
    void report(const DeviceItem& member, const QString& outcome)
    {
        Json::Value line(Json::objectValue);
        line["sn"] = member.sn;
        line["address"] = member.ip;
        line["outcome"] = ToUtf8(outcome);
        if (!m_group.empty())
            line["group"] = m_group;
        const std::lock_guard lock(m_mutex);
        ++m_count;
        if (outcome != kOk)
            m_failed << ToWide(member.sn) + QStringLiteral(" (") + ToWide(member.ip) + QStringLiteral("): ") + outcome;
        PrintRecord(line);
    }
    // true maps to kOk and false to kNoAnswer, for callers that only know whether every exchange
    // was answered.
    void report(const DeviceItem& member, bool succeeded) { report(member, succeeded ? kOk : kNoAnswer); }

    // Exit code 1 when any member did not succeed.
    void finish() const
    {
        const std::lock_guard lock(m_mutex);
        // Counts only what was reported, so with 5 members reported and 2 failing the message
        // begins "2 of 5 displays did not succeed:" followed by one indented line per failure.
        if (!m_failed.isEmpty())
            DisplayError(QStringLiteral("%1 of %2 displays did not succeed:\n  ").arg(m_failed.size()).arg(m_count)
                + m_failed.join(QStringLiteral("\n  ")));
    }

private:
    // Empty unless the caller named a group; decides whether report adds the "group" field.
    std::string m_group;
    // Mutable so that the const finish can lock it too.
    mutable std::mutex m_mutex;
    // Every report is counted, successful or not; this is the "of N" in the finish message.
    int m_count = 0;
    QStringList m_failed;
};

// A member as a command reaches it: at its stored address or the one discovery found, and why nothing goes
// to it when that is so.
struct Target {
    // Its ip may differ from the stored record when discovery found the serial number elsewhere.
    DeviceItem member;
    QString unreachable; // empty once its own serial number answered at member.ip
    DeviceInfo answered; // what answered there
};

// Runs the steps on the member with a device access object of its own; true when every exchange was answered.
bool RunOn(const DeviceItem& member, const DeviceSteps& steps)
{
    // The terminal gets a pointer to a local copy, so whatever it does with the record stays off
    // the caller's const member.
    DeviceItem record = member;
    CTerminalInterfaceEx terminal(&record);
    return RunDeviceSteps(terminal, steps);
}

// The same steps on each member that was reached, each member's outcome reported.
void RunOnEach(Outcomes& outcomes, const std::vector<Target>& targets, const DeviceSteps& steps)
{
    // Members run one after the other; an unreached member gets its reason as outcome and no
    // exchange at all.
    for (const Target& target : targets) {
        if (!target.unreachable.isEmpty())
            outcomes.report(target.member, target.unreachable);
        else
            outcomes.report(target.member, RunOn(target.member, steps));
    }
}

// The stored group or cascade with this serial number, else with exactly this name.
GroupItem StoredGroup(const QString& text)
{
    // The store is keyed by serial number, so a serial number match wins even over a group whose
    // name equals that text.
    const std::map<std::string, GroupItem> stored = LoadGroups();
    const std::string key = ToUtf8(text);
    if (const auto bySn = stored.find(key); bySn != stored.end())
        return bySn->second;
    QStringList sns;
    const GroupItem* named = nullptr;
    // Every name match is collected so that a duplicate name fails with all its holders listed;
    // two groups named "Lobby" with serials A and B give "held by A, B".
    for (const auto& [sn, group] : stored) {
        if (group.name == key) {
            named = &group;
            sns << ToWide(sn);
        }
    }
    if (sns.size() > 1)
        UsageError(QStringLiteral("the name \"") + text + QStringLiteral("\" is held by ")
            + sns.join(QStringLiteral(", ")) + QStringLiteral("; give the serial number instead"));
    if (!named)
        UsageError(
            QStringLiteral("no group or cascade \"") + text + QStringLiteral("\" is stored here (see \"groups\")"));
    return *named;
}

// The members to reach, at their stored addresses or, with `discover`, at the addresses one discovery round
// found for their serial numbers; `addressedOnly` keeps the members that program commands address. Each
// address is asked for its display's serial number first: a member whose own does not answer there is
// sent nothing. The application's own simulated displays answer only inside it.
std::vector<Target> MembersToReach(const GroupItem& group, bool discover, bool addressedOnly)
{
    // A copy, because discovery may rewrite addresses and truncation may drop members, neither of
    // which should touch the stored group.
    std::vector<DeviceItem> members = group.members;
    if (addressedOnly)
        members.resize(static_cast<std::size_t>(AddressedMemberCount(group)));
    // With no member left there is nothing to reach, and the command ends with the leader-offline
    // text.
    if (members.empty())
        DisplayError(LeaderOfflineText());
    if (discover) {
        std::map<std::string, std::string> found;
        // One round only; a later notice for the same serial number overwrites an earlier one, and
        // notices other than ActionFound are ignored.
        RunDiscovery(1, [&found](const DeviceInfo& notice) {
            if (notice.action == ActionFound)
                found[notice.sn] = notice.ip;
        });
        // A member discovery did not see keeps its stored address and is still checked there
        // below.
        for (DeviceItem& member : members) {
            if (const auto at = found.find(member.sn); at != found.end())
                member.ip = at->second;
        }
    }
    // Targets stay in member order, which CascadeShift relies on for each member's rank.
    std::vector<Target> targets(members.size());
    std::vector<DeviceItem> asked;
    for (std::size_t i = 0; i < members.size(); ++i) {
        targets[i].member = members[i];
        // Simulated addresses are neither checked nor sent anything; they stay out of the list
        // handed to ConfirmStoredDisplays.
        if (IsSimulatedAddress(members[i].ip))
            targets[i].unreachable = QStringLiteral("simulated display, which only the application holds");
        else
            asked.push_back(members[i]);
    }
    // The walk below assumes one check per asked member, in the same order; for members
    // [simulated, A, B] checks[0] belongs to A at target 1 and checks[1] to B.
    const std::vector<StoredDisplayCheck> checks = ConfirmStoredDisplays(FetchAddressPage, asked);
    std::size_t next = 0;
    for (Target& target : targets) {
        if (!target.unreachable.isEmpty())
            continue;
        const StoredDisplayCheck& check = checks[next++];
        // Empty text means the member's own serial number answered there, which is what every
        // later step tests before sending.
        target.unreachable = NotReachedText(check, target.member.ip);
        // The answering display's information is kept; CascadeShift takes the member's width from
        // it.
        target.answered = check.answered;
    }
    return targets;
}

// Adds the new record to the store; a failed write ends the command as a local error.
void AddOrFail(GroupItem& group)
{
    if (!AddGroup(group))
        LocalError(QStringLiteral("The group store could not be written."));
}

// The stored record as it is now gets the change; a record dismissed meanwhile stays dismissed.
void UpdateOrFail(const std::string& sn, const std::function<void(GroupItem&)>& change)
{
    // Applies the change to the record as stored at the time of writing, not to the copy the
    // command loaded earlier.
    if (!UpdateGroup(sn, change))
        LocalError(QStringLiteral("The group store could not be written."));
}

// The ADDRESS words left: each a display's address, none twice.
std::vector<std::string> AddressArguments(Arguments& arguments)
{
    // The duplicate check compares the addresses DisplayAddress returns, not the words as typed;
    // the first repeat ends the command.
    std::vector<std::string> addresses;
    for (const QString& word : arguments.rest()) {
        const std::string address = DisplayAddress(word);
        if (std::find(addresses.begin(), addresses.end(), address) != addresses.end())
            UsageError(word + QStringLiteral(" is given twice"));
        addresses.push_back(address);
    }
    return addresses;
}

// Each display's device information, in the order given; any that does not answer ends the command.
std::vector<DeviceItem> ReadDisplays(const std::vector<std::string>& addresses)
{
    // Every address is tried before failing, so the error names all silent displays at once rather
    // than only the first.
    std::vector<DeviceItem> displays(addresses.size());
    QStringList silent;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (!ReadDisplayInfo(addresses[i], displays[i]))
            silent << ToWide(addresses[i]);
    }
    // Runs before any store write, which is why the message can say nothing was stored.
    if (!silent.isEmpty())
        DisplayError(QStringLiteral("No answer from ") + silent.join(QStringLiteral(", "))
            + QStringLiteral("; nothing was stored") + QLatin1String(kNetworkAdvice));
    return displays;
}

// --- create -----------------------------------------------------------------------------------------

void GroupCreate(Arguments& arguments)
{
    // A name of only spaces counts as empty and is refused.
    const QString name = arguments.next("NAME");
    if (name.trimmed().isEmpty())
        UsageError(QStringLiteral("the group needs a name"));
    // Device information is read first so that CheckGroupSelection judges the displays as they
    // answer, not as typed.
    const std::vector<DeviceItem> displays = ReadDisplays(AddressArguments(arguments));
    if (const std::optional<SelectionRefusal> refusal = CheckGroupSelection(displays))
        UsageError(refusal->text);
    // NewGroup is handed the existing groups and the current time.
    GroupItem group = NewGroup(ToUtf8(name), displays, LoadGroups(), SystemClock().now());
    AddOrFail(group);
    // Creating a group sends the displays nothing, so each is reported ok and no finish is needed.
    Outcomes outcomes(group.sn);
    for (const DeviceItem& display : displays)
        outcomes.report(display, kOk);
}

void CascadeCreate(Arguments& arguments)
{
    const std::optional<QString> shiftText = arguments.option("--shift");
    // Without --shift the default is used; a given value must lie from 0 to kCascadeMaxShift.
    const int shift = shiftText ? Arguments::Number(*shiftText, "PIXELS", 0, kCascadeMaxShift) : kCascadeDefaultShift;
    const std::vector<DeviceItem> displays = ReadDisplays(AddressArguments(arguments));
    if (const std::optional<SelectionRefusal> refusal = CheckCascadeSelection(displays))
        UsageError(refusal->text);
    // The first address given is the leftmost display and becomes the leader that gets the border
    // and finish steps.
    DeviceItem leader = displays.front();
    CTerminalInterfaceEx terminal(&leader);
    // Played again once the test pictures are gone, as after the wizard's "Finish".
    const std::string played = PlayedProgram(terminal.GetProgramList());
    // What the wizard sends from its second "Next" on, one display after the other.
    std::vector<bool> succeeded(displays.size());
    // Each display's offset depends on its rank and the shift; per the help text, width 1920 and
    // shift 8 put rank 2 at 2 × 1928 = 3856 pixels.
    for (std::size_t rank = 0; rank < displays.size(); ++rank)
        succeeded[rank] = RunOn(displays[rank], CascadeArrangeSteps(displays[rank], static_cast<int>(rank), shift));
    // Border and finish run on the leader's terminal only after every display was arranged.
    const bool border = RunDeviceSteps(terminal, CascadeBorderSteps());
    const bool finish = RunDeviceSteps(terminal, CascadeFinishSteps(played));
    // The leader counts as succeeded only when its own arrange step, the border and the finish all
    // did.
    succeeded[0] = succeeded[0] && border && finish;

    // The cascade is stored even when some displays failed; finish then ends with exit code 1
    // naming them.
    GroupItem cascade = NewCascade(displays, LoadGroups(), SystemClock().now());
    AddOrFail(cascade);
    Outcomes outcomes(cascade.sn);
    for (std::size_t rank = 0; rank < displays.size(); ++rank)
        outcomes.report(displays[rank], succeeded[rank]);
    outcomes.finish();
}

// --- settings and programs --------------------------------------------------------------------------

void GroupSet(Arguments& arguments)
{
    // --discover is taken before the positional words are read.
    const bool discover = arguments.flag("--discover");
    const GroupItem group = StoredGroup(arguments.next("GROUP"));
    // Only the three listed settings are accepted; each branch below builds the steps to send and
    // the change to store.
    const QString what = Arguments::OneOf(arguments.next("what to set"), "the setting",
        {QStringLiteral("brightness"), QStringLiteral("colortemp"), QStringLiteral("hdmi")});
    DeviceSteps steps;
    std::function<void(GroupItem&)> change;
    bool addressedOnly = false;
    if (what == u"brightness") {
        const int percent = Arguments::Number(arguments.next("PERCENT"), "PERCENT", kMinBrightness, kMaxBrightness);
        steps = BrightnessSteps(percent);
        change = [percent](GroupItem& stored) { stored.brightness = percent; };
    } else if (what == u"colortemp") {
        // The kelvin range comes from the colour temperature positions, and the next check then
        // refuses values between the 100-kelvin steps.
        const int kelvin = Arguments::Number(arguments.next("KELVIN"), "KELVIN",
            ColorTemperatureKelvin(kColorTemperatureMinPosition), ColorTemperatureKelvin(kColorTemperatureMaxPosition));
        if (!IsColorTemperatureChoice(kelvin))
            UsageError(QStringLiteral("KELVIN goes in steps of 100"));
        steps = ColorTemperatureSteps(kelvin);
        change = [kelvin](GroupItem& stored) { stored.colorTemp = kelvin; };
    } else {
        const bool on
            = Arguments::OneOf(arguments.next("on|off"), "hdmi", {QStringLiteral("on"), QStringLiteral("off")})
            == u"on";
        steps = HdmiPrioritySteps(on);
        // Stored as 1 or 0 in the record's integer field rather than as a bool.
        change = [on](GroupItem& stored) { stored.priotize_hdmi = on ? 1 : 0; };
        // HDMI priority only goes to the addressed members; brightness and colour temperature go
        // to every member.
        addressedOnly = true;
    }
    arguments.finish();
    Outcomes outcomes;
    // Every reachable member gets the steps whatever happened to the others.
    RunOnEach(outcomes, MembersToReach(group, discover, addressedOnly), steps);
    // The store is updated even when members failed, and before finish, which ends the command
    // with exit code 1 when any did.
    UpdateOrFail(group.sn, change);
    outcomes.finish();
}

void GroupPlay(Arguments& arguments)
{
    const bool discover = arguments.flag("--discover");
    const GroupItem group = StoredGroup(arguments.next("GROUP"));
    const std::string program = ToUtf8(arguments.next("PROGRAM"));
    arguments.finish();
    // The name is checked before any display is contacted.
    if (!CTerminalInterface::FitsProgramNameBody(program))
        UsageError(QStringLiteral("The program name is too long."));
    Outcomes outcomes;
    bool everyMember = true;
    // Only addressed members, so a cascade plays on its leader alone.
    for (Target& target : MembersToReach(group, discover, true)) {
        DeviceItem& member = target.member;
        QString outcome = target.unreachable;
        if (outcome.isEmpty()) {
            CTerminalInterfaceEx terminal(&member);
            const std::vector<DeviceProgram> programs = terminal.GetProgramList();
            // Checked first so a silent display's empty list is reported as no answer rather than
            // as "not held".
            if (terminal.unansweredExchanges() > 0)
                outcome = kNoAnswer;
            else if (PlaceOfProgram(programs, program) != ProgramPlace::Held)
                outcome = QStringLiteral("not held");
            else
                outcome = RunDeviceSteps(terminal, PlaySteps(program)) ? kOk : kNoAnswer;
        }
        // One failed or unreached member keeps the group's stored program unchanged.
        everyMember = everyMember && outcome == kOk;
        outcomes.report(member, outcome);
    }
    if (everyMember)
        UpdateOrFail(group.sn, [&program](GroupItem& stored) { stored.program = program; });
    outcomes.finish();
}

void GroupUpload(Arguments& arguments)
{
    const std::optional<QString> parallelText = arguments.option("--parallel");
    // Defaults to one member at a time; an explicit value must lie from 1 to 64.
    const int parallel = parallelText ? Arguments::Number(*parallelText, "N", 1, 64) : 1;
    const bool discover = arguments.flag("--discover");
    const GroupItem group = StoredGroup(arguments.next("GROUP"));
    const QString program = arguments.next("PROGRAM");
    arguments.finish();
    // IsSafeProgramName is tested before FindProgram is asked, and an empty found name means no
    // such program is stored.
    if (!IsSafeProgramName(program) || FindProgram(program).name.empty())
        LocalError(QStringLiteral("No program named \"") + program + QStringLiteral("\" is stored here."));
    Outcomes outcomes;
    std::vector<DeviceItem> reachable;
    // Unreached members are reported at once; only reached ones go to the upload, and the
    // callback's index refers to this reachable list.
    for (const Target& target : MembersToReach(group, discover, true)) {
        if (target.unreachable.isEmpty())
            reachable.push_back(target.member);
        else
            outcomes.report(target.member, target.unreachable);
    }
    // Outcomes locks internally, so this callback can report from whichever thread finished a
    // member.
    UploadToMembers(reachable, program, parallel, true, [&](std::size_t index, const MemberUploadResult& result) {
        QString outcome = kOk;
        // A program that did not arrive gives the upload failure text; one that arrived but did
        // not play gets its own outcome.
        if (!result.upload.arrived())
            outcome = QStringLiteral("not uploaded: ") + UploadFailureText(result.upload);
        else if (!result.played)
            outcome = QStringLiteral("uploaded, not played");
        outcomes.report(reachable[index], outcome);
    });
    outcomes.finish();
}

// --- schedule ---------------------------------------------------------------------------------------

// Each reachable member's schedule (and, when asked, its program list), by position; a member that did not
// answer is marked unreachable so that nothing is built on its empty list.
struct MemberState {
    // Left empty for a member that was not read.
    std::vector<ScheduleItem> schedule;
    // Filled only when the caller asked for program lists.
    std::vector<DeviceProgram> programs;
};
// Takes the targets by reference because a member whose reads went unanswered is marked "no
// answer" in place.
std::vector<MemberState> ReadMembers(std::vector<Target>& targets, bool programs)
{
    std::vector<MemberState> states(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!targets[i].unreachable.isEmpty())
            continue;
        DeviceItem member = targets[i].member;
        CTerminalInterfaceEx terminal(&member);
        states[i].schedule = terminal.GetSchedule();
        if (programs)
            states[i].programs = terminal.GetProgramList();
        // Checked after both reads, so a silence in either one marks the member.
        if (terminal.unansweredExchanges() > 0)
            targets[i].unreachable = kNoAnswer;
    }
    return states;
}

// Formats a member as "SN (address): reason" for the error lists.
QString MemberLine(const Target& target)
{
    return ToWide(target.member.sn) + QStringLiteral(" (") + ToWide(target.member.ip) + QStringLiteral("): ")
        + target.unreachable;
}

// Each member's schedule, then whether they agree as the schedule editor sees it.
void PrintMemberSchedules(std::vector<Target> targets)
{
    // The targets were copied into this function, so the "no answer" marks ReadMembers adds do not
    // reach the caller.
    const std::vector<MemberState> states = ReadMembers(targets, false);
    std::vector<std::vector<ScheduleItem>> lists;
    QStringList silent;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // A silent member's empty list would pass for an empty schedule: it is left out and named.
        if (!targets[i].unreachable.isEmpty()) {
            silent << MemberLine(targets[i]);
            continue;
        }
        Json::Value line(Json::objectValue);
        line["sn"] = targets[i].member.sn;
        line["address"] = targets[i].member.ip;
        Json::Value schedule(Json::arrayValue);
        for (const ScheduleItem& item : states[i].schedule)
            schedule.append(ScheduleItemToJson(item));
        line["schedule"] = schedule;
        PrintRecord(line);
        // Only answered members' lists are compared, so a silent one cannot make the set look
        // inconsistent or empty.
        lists.push_back(states[i].schedule);
    }
    // The agreement verdict covers only the members that answered; "entries" is printed only when
    // they agree.
    const GroupSchedule combined = CombineMemberSchedules(lists);
    Json::Value summary(Json::objectValue);
    summary["consistent"] = !combined.inconsistent;
    if (!combined.inconsistent)
        summary["entries"] = static_cast<Json::UInt64>(combined.items.size());
    if (!silent.isEmpty())
        summary["unanswered"] = static_cast<int>(silent.size());
    PrintRecord(summary);
    // The summary is printed first so that the schedules and the verdict are out before the
    // command ends with the list of silent members.
    if (!silent.isEmpty())
        DisplayError(QStringLiteral("%1 of %2 displays did not answer:\n  ").arg(silent.size()).arg(targets.size())
            + silent.join(QStringLiteral("\n  ")));
}

// The one schedule the members that answered hold, which "add" and "remove" change. Members that did not
// answer stay marked and get nothing; without any answer, or when the answers differ, nothing is written.
struct AgreedSchedule {
    std::vector<ScheduleItem> items;
    std::vector<std::vector<DeviceProgram>> programLists;
};
// Marks silent targets in the caller's vector; WriteMemberSchedules then skips them.
AgreedSchedule ReadAgreedSchedule(std::vector<Target>& targets, bool programs)
{
    const std::vector<MemberState> states = ReadMembers(targets, programs);
    AgreedSchedule agreed;
    std::vector<std::vector<ScheduleItem>> lists;
    QStringList silent;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!targets[i].unreachable.isEmpty()) {
            silent << MemberLine(targets[i]);
            continue;
        }
        lists.push_back(states[i].schedule);
        // Program lists stay aligned with the schedule lists, both holding only answered members.
        agreed.programLists.push_back(states[i].programs);
    }
    // With no answer at all there is no schedule to build on, so nothing is written.
    if (lists.empty())
        DisplayError(QStringLiteral("No member's schedule could be read; nothing was written:\n  ")
            + silent.join(QStringLiteral("\n  ")));
    const GroupSchedule combined = CombineMemberSchedules(lists);
    // Differing schedules stop "add", "remove" and "overlaps" alike before anything is written.
    if (combined.inconsistent)
        DisplayError(QStringLiteral("The members hold different schedules, so there is no one list to change; nothing "
                                    "was written (\"group schedule GROUP set FILE.json\" gives them one)."));
    agreed.items = combined.items;
    return agreed;
}

// The editor's group write: every member in order, half a second apart, each answer checked.
void WriteMemberSchedules(const std::vector<Target>& targets, const std::vector<ScheduleItem>& items)
{
    // Each outcome starts as the member's unreached reason; an empty one means the member goes
    // into the write.
    std::vector<QString> outcomes(targets.size());
    std::vector<DeviceItem> reachable;
    std::vector<std::size_t> reachableAt;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        outcomes[i] = targets[i].unreachable;
        if (outcomes[i].isEmpty()) {
            reachable.push_back(targets[i].member);
            reachableAt.push_back(i);
        }
    }
    // Only reachable members are written; the results are taken to come back in the order they
    // were given, which reachableAt maps to target positions.
    const std::vector<MemberScheduleResult> results = WriteGroupSchedule(reachable, items, {});
    for (std::size_t k = 0; k < results.size(); ++k)
        outcomes[reachableAt[k]] = results[k].written ? kOk : QStringLiteral("not taken");
    Outcomes printed;
    // Lines are printed in member order after every write is done, not as each answer comes.
    for (std::size_t i = 0; i < targets.size(); ++i)
        printed.report(targets[i].member, outcomes[i]);
    printed.finish();
}

void GroupScheduleCommand(Arguments& arguments)
{
    // Every word is parsed and a set file is read before MembersToReach contacts any display, so a
    // bad argument or file ends the command first.
    const bool discover = arguments.flag("--discover");
    const GroupItem group = StoredGroup(arguments.next("GROUP"));
    const QString action = Arguments::OneOf(
        arguments.next("get|set|clear|add|remove|overlaps"), "the schedule action", kScheduleActions);
    QString path;
    if (action == u"set")
        path = arguments.next("FILE.json");
    ScheduleItem entry;
    if (action == u"add")
        entry = ScheduleEntryArgument(arguments);
    std::size_t number = 0;
    if (action == u"remove")
        number = ScheduleEntryNumber(arguments);
    arguments.finish();
    // Only "set" reads a file; "clear" keeps the empty list, which the last branch writes as an
    // empty schedule.
    std::vector<ScheduleItem> items = path.isEmpty() ? std::vector<ScheduleItem>{} : ReadScheduleArgument(path);
    std::vector<Target> targets = MembersToReach(group, discover, true);
    if (action == u"get") {
        PrintMemberSchedules(targets);
    } else if (action == u"add") {
        AgreedSchedule agreed = ReadAgreedSchedule(targets, true);
        // The program must be stored on every member that answered.
        RequireSchedulableProgram(agreed.programLists, true, entry.program);
        agreed.items.push_back(entry);
        // Judges the list with the new entry already appended.
        CheckScheduleAddition(agreed.items);
        WriteMemberSchedules(targets, agreed.items);
    } else if (action == u"remove") {
        AgreedSchedule agreed = ReadAgreedSchedule(targets, false);
        // The entry number refers to the agreed list read from the members.
        RemoveScheduleEntry(agreed.items, number);
        WriteMemberSchedules(targets, agreed.items);
    } else if (action == u"overlaps") {
        // Overlaps are printed for the agreed schedule first; the members that could not be read
        // are then named and the command ends with an error.
        PrintScheduleOverlaps(ReadAgreedSchedule(targets, false).items);
        QStringList silent;
        for (const Target& target : targets) {
            if (!target.unreachable.isEmpty())
                silent << MemberLine(target);
        }
        if (!silent.isEmpty())
            DisplayError(QStringLiteral("These members' schedules could not be read:\n  ")
                + silent.join(QStringLiteral("\n  ")));
    } else {
        // Both "set" and "clear" end here, writing either the file's entries or nothing.
        WriteMemberSchedules(targets, items);
    }
}

// --- dismiss and shift ------------------------------------------------------------------------------

void GroupDismiss(Arguments& arguments)
{
    const bool discover = arguments.flag("--discover");
    const GroupItem group = StoredGroup(arguments.next("GROUP"));
    arguments.finish();
    Outcomes outcomes;
    // A cascade's members show the whole picture again; a group's were never changed.
    if (IsCascade(group) && !group.members.empty()) {
        RunOnEach(outcomes, MembersToReach(group, discover, false), OffsetResetSteps());
    } else {
        for (const DeviceItem& member : group.members)
            outcomes.report(member, kOk);
    }
    // The record is removed whether or not the members answered; finish afterwards still gives
    // exit code 1 for any that did not.
    if (!RemoveGroup(group.sn))
        LocalError(QStringLiteral("The group store could not be written."));
    outcomes.finish();
}

void CascadeShift(Arguments& arguments)
{
    const bool discover = arguments.flag("--discover");
    const QString name = arguments.next("GROUP");
    // The group is looked up before PIXELS is parsed, so an unknown group is reported first.
    const GroupItem cascade = StoredGroup(name);
    const int shift = Arguments::Number(arguments.next("PIXELS"), "PIXELS", 0, kCascadeMaxShift);
    arguments.finish();
    // Only cascades carry offsets; a group is refused before any display is contacted.
    if (!IsCascade(cascade))
        UsageError(QStringLiteral("\"") + name + QStringLiteral("\" is a group, not a cascade"));
    // The members' widths are not stored: each display told its own when its serial number was asked.
    const std::vector<Target> targets = MembersToReach(cascade, discover, false);
    Outcomes printed;
    // Rank is the member's position in stored order; an unreached member still holds its slot, so
    // the others' offsets are unchanged.
    for (std::size_t rank = 0; rank < targets.size(); ++rank) {
        const Target& target = targets[rank];
        QString outcome = target.unreachable;
        if (outcome.isEmpty()) {
            DeviceItem display = target.member;
            // The width comes from the display that answered the serial number check, not from the
            // store.
            display.width = target.answered.width;
            outcome = RunOn(display, CascadeShiftSteps(display, static_cast<int>(rank), shift)) ? kOk : kNoAnswer;
        }
        printed.report(target.member, outcome);
    }
    printed.finish();
}

} // namespace

// Each entry gives the command words, usage lines, a one-line summary, the longer help, an example
// and the function that runs it.
std::vector<Command> GroupCommandTable()
{
    return {
        {"group create", "group create NAME ADDRESS ADDRESS...",
            "store a group of these displays, in this order (one JSON line per member)",
            "Reads each display's device information first; a display that does not answer ends the command\n"
            "with exit code 1 and nothing is stored. A group has at least two displays.",
            "group create Lobby 192.168.77.10 192.168.77.11", GroupCreate},
        {"group set",
            "group set GROUP brightness PERCENT [--discover]\ngroup set GROUP colortemp KELVIN [--discover]\n"
            "group set GROUP hdmi on|off [--discover]",
            "change one setting of every member and store it in the group",
            "GROUP is a stored group's or cascade's serial number or its name (see \"groups\"). PERCENT 0 to\n"
            "100 and KELVIN 2000 to 10000 in steps of 100 go to every member; HDMI priority goes to every\n"
            "member of a group but only to the leader (the first member) of a cascade. --discover runs one\n"
            "discovery round first and reaches each member found at its new address. Every group command\n"
            "first asks each member's address for its serial number: a member whose own display does not\n"
            "answer there is sent nothing (\"not reached: another display answers at ADDRESS\", \"not\n"
            "found\"). One JSON line per member; exit code 1 when any member did not answer.",
            "group set Lobby brightness 40", GroupSet},
        {"group play", "group play GROUP PROGRAM [--discover]",
            "play a program the members hold (every member of a group, the leader of a cascade)",
            "Each member's program list is read first: a member that does not hold the program (one on a USB\n"
            "drive does not count) is sent nothing, as \"play\" does. The group remembers the program when\n"
            "every member plays it.",
            "group play Lobby \"Spring Sale\"", GroupPlay},
        {"group upload", "group upload GROUP PROGRAM [--parallel N] [--discover]",
            "send a stored program to the members and play it on each that got it",
            "Members are served one after the other, or with --parallel N (1 to 64) up to N at once. Every\n"
            "member of a group, the leader of a cascade. One JSON line per member as it finishes.",
            "group upload Lobby Promo --parallel 8", GroupUpload},
        {"group schedule",
            "group schedule GROUP get [--discover]\ngroup schedule GROUP set FILE.json [--discover]\n"
            "group schedule GROUP clear [--discover]\ngroup schedule GROUP add --program P --from HH:MM --to HH:MM "
            "[--days DAYS] [--start DATE] [--until DATE] [--discover]\ngroup schedule GROUP remove N [--discover]\n"
            "group schedule GROUP overlaps [--discover]",
            "read, replace, clear or change the schedule of every member (of a cascade: its leader)",
            "FILE.json as for \"schedule ADDRESS set\": a JSON array of {\"start\": \"YYYY-MM-DD HH:MM:SS\",\n"
            "\"end\": \"...\", \"program\": \"...\", \"days\": [\"Mon\", ...], \"until\": \"...\"}, \"days\" and\n"
            "\"until\" only for weekly entries. \"get\" prints one line per member, {\"sn\", \"address\",\n"
            "\"schedule\": [entries in that form]}, then {\"consistent\": true, \"entries\": N} when the members\n"
            "that answered hold the same schedule, {\"consistent\": false} otherwise. \"set\" and \"clear\" (an\n"
            "empty schedule) write the members one after the other, half a second apart: one JSON line per\n"
            "member, outcome \"ok\" or \"not taken\". Exit code 1 when any member did not answer or did not\n"
            "take the schedule. \"add\", \"remove\" and \"overlaps\" work as for one display on the schedule the\n"
            "members hold: they must agree, and P must be stored on every member. A member whose schedule could\n"
            "not be read is written nothing (exit code 1).",
            "group schedule Lobby set week.json", GroupScheduleCommand},
        {"group dismiss", "group dismiss GROUP [--discover]", "forget a stored group or cascade",
            "A cascade's members get the content offset 0,0 back first; a group's members are sent nothing.\n"
            "The record is removed even when a member does not answer (exit code 1 then).",
            "group dismiss \"Cascade 2\"", GroupDismiss},
        {"cascade create", "cascade create [--shift PIXELS] ADDRESS ADDRESS...",
            "arrange two to six displays of one model, given from left to right, as one picture and store it",
            "Reads each display's device information; the displays must be of one model with canvases wide\n"
            "enough for all of them. Each display then gets its content offset rank x (PIXELS + width),\n"
            "PIXELS 0 to 32 (default 8); the leftmost shows the numbers picture and the others take HDMI\n"
            "input, as the cascade wizard does. The cascade is stored as \"Cascade N\".",
            "cascade create --shift 10 192.168.77.10 192.168.77.11", CascadeCreate},
        {"cascade shift", "cascade shift GROUP PIXELS [--discover]",
            "move a stored cascade's pictures apart by PIXELS (0 to 32)",
            "Reads each member's width from the display, then sends each its new content offset.",
            "cascade shift \"Cascade 2\" 4", CascadeShift},
    };
}
