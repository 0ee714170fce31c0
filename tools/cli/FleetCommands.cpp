/*
 * Implements "status", "tag", "history" and "alert test", and runs another command on every
 * display that carries a tag. "status" gathers displays from discovery, stored groups, remembered
 * addresses and labels into a roster, reads the rows that have an address side by side, and prints
 * JSON lines or CSV. A tagged run first finds the tag's serial numbers in the stored labels. It
 * then looks up an address for each, checks that the same serial number answers there, and runs
 * the command once per display with the tag word replaced by that address. Each run's output is
 * captured and replayed per display afterwards. "history" filters the watch service's event store,
 * and "alert test" sends one test alert through each configured channel.
 */
#include "FleetCommands.h"

#include "CliOutput.h"
#include "DisplayCommands.h"
#include "comm/CHttpClient.h"
#include "comm/DisplayUrl.h"
#include "comm/UdpSocket.h"
#include "devices/DisplayAddressBook.h"
#include "devices/DisplayLabels.h"
#include "devices/DisplayProbe.h"
#include "devices/FleetExport.h"
#include "devices/FleetStatus.h"
#include "devices/StoredDisplay.h"
#include "devices/VirtualDevice.h"
#include "groups/GroupStore.h"
#include "shell/Clock.h"
#include "shell/SideBySide.h"
#include "shell/TextUtil.h"
#include "watch/HistoryStore.h"
#include "watch/TestAlert.h"
#include "watch/WatchConfig.h"
#include "watch/WatchReports.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Displays read or worked on at once: enough for a shop's fleet within a few time-outs, never a burst.
constexpr std::size_t kMostDisplaysAtOnce = 16;

// A word that starts with this is a tag target; its length is taken with char_traits so the prefix
// is written once, and "tag: window " yields the tag "window" once stripped and trimmed.
constexpr char kTagPrefix[] = "tag:";

// --- status -----------------------------------------------------------------------------------------

void Status(Arguments& arguments)
{
    const bool discover = arguments.flag("--discover");
    const std::optional<QString> tag = arguments.option("--tag");
    const std::optional<QString> format = arguments.option("--format");
    arguments.finish();
    // CSV only when --format is given and is "csv"; no --format, or "jsonl", gives JSON lines, and
    // OneOf limits the word to those two.
    const bool csv
        = format && Arguments::OneOf(*format, "the format", {QStringLiteral("jsonl"), QStringLiteral("csv")}) == u"csv";
    // The tag is checked before any discovery or reading, so a bad tag costs no network time;
    // TagProblem returns an empty text for an acceptable tag.
    if (tag && !TagProblem(*tag).isEmpty())
        UsageError(TagProblem(*tag));

    const Clock& clock = SystemClock();
    FleetRoster roster;
    // One discovery round; each notice enters the roster stamped with the clock's current time.
    if (discover)
        RunDiscovery(1, [&](const DeviceInfo& notice) { roster.notice(notice, clock.now()); });
    for (const auto& [sn, group] : LoadGroups()) {
        for (const DeviceItem& member : group.members)
            roster.addStored(member);
    }
    for (const std::string& address : LoadDisplayAddresses())
        roster.addAddress(address);
    roster.setLabels(LoadDisplayLabels());

    // The tag filter runs before reading, so only tagged displays are asked.
    std::vector<FleetRow> rows = tag ? RowsWithTag(roster.rows(), *tag) : roster.rows();
    // One slot per row, up to 16 rows at once; a row with no address is not asked and its slot is
    // false. For example, 20 rows of which 3 lack an address means 17 are asked.
    const std::vector<char> asked = RunSideBySide(rows.size(), kMostDisplaysAtOnce, [&](std::size_t i) {
        if (rows[i].address.empty())
            return false;
        ReadFleetRow(rows[i], FetchAddressPage, clock);
        return true;
    });
    if (csv)
        PrintText(FleetCsv(rows).toStdString());
    else
        for (const FleetRow& row : rows)
            PrintRecord(FleetRowJson(row));

    QStringList silent;
    // Only rows that were asked and are not Online count as silent, so an address-less row never
    // does; each is named "SN (address)", or by address alone when the serial number is not known.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (asked[i] && rows[i].state != FleetState::Online)
            silent << (rows[i].sn.empty() ? ToWide(rows[i].address)
                                          : ToWide(rows[i].sn) + QStringLiteral(" (") + ToWide(rows[i].address) + u')');
    }
    // An empty list is told as a hint, not an error.
    if (rows.empty())
        Say(tag ? QStringLiteral("No display carries the tag \"%1\".").arg(tag->trimmed())
                : QStringLiteral("No display is known here: \"status --discover\" looks for them."));
    // The summary reads like "2 of 5 displays did not answer: …", counting against all rows
    // listed, asked or not.
    if (!silent.isEmpty())
        DisplayError(QStringLiteral("%1 of %2 displays did not answer: ").arg(silent.size()).arg(rows.size())
            + silent.join(QStringLiteral(", ")));
}

// --- tag --------------------------------------------------------------------------------------------

// The serial numbers of the displays with the tag of "tag:NAME"; a usage error when there are none.
std::vector<std::string> SerialsWithTag(const QString& word)
{
    // Strips the "tag:" prefix and trims the rest before the tag is checked.
    const QString tag = word.mid(static_cast<qsizetype>(std::char_traits<char>::length(kTagPrefix))).trimmed();
    if (!TagProblem(tag).isEmpty())
        UsageError(TagProblem(tag));
    std::vector<std::string> serials;
    // Matches against the stored labels only; no display is asked here.
    for (const auto& [sn, labels] : LoadDisplayLabels()) {
        if (labels.hasTag(tag))
            serials.push_back(sn);
    }
    if (serials.empty())
        UsageError(QStringLiteral("No display carries the tag \"") + tag
            + QStringLiteral("\" (\"lumaslab-cli tag SN add ") + tag + QStringLiteral("\" gives it one)."));
    return serials;
}

// The serial number SN|ADDRESS names: an address is asked for the display's own.
std::string SerialArgument(const QString& word)
{
    // Only a dotted address is resolved over the network; any other word is taken as the serial
    // number unchanged.
    std::uint32_t parsed = 0;
    if (!ParseDottedAddress(ToUtf8(word), parsed))
        return ToUtf8(word);
    DeviceItem record;
    // An address whose display does not answer, or answers without a serial number, ends the
    // command as a display error.
    if (!ReadDisplayInfo(DisplayAddress(word), record) || record.sn.empty())
        DisplayError(QStringLiteral("The display at ") + word + QStringLiteral(" did not answer or refused")
            + QLatin1String(kNetworkAdvice));
    return record.sn;
}

void Tag(Arguments& arguments)
{
    // The target comes first, then the action; what follows depends on the action.
    const QString target = arguments.next("SN|ADDRESS");
    const QString action = Arguments::OneOf(arguments.next("add|remove|location"), "the tag action",
        {QStringLiteral("add"), QStringLiteral("remove"), QStringLiteral("location")});
    DisplayLabelsChange change;
    if (action == u"location") {
        // "location" takes exactly one TEXT.
        change.location = arguments.next("TEXT");
        arguments.finish();
    } else {
        // Every remaining word is a tag; only "add" checks them, so "remove" may name any spelling
        // that is stored.
        const QStringList tags = arguments.rest();
        if (tags.isEmpty())
            UsageError(QStringLiteral("missing TAG"));
        for (const QString& tag : tags) {
            if (action == u"add" && !TagProblem(tag).isEmpty())
                UsageError(TagProblem(tag));
        }
        (action == u"add" ? change.add : change.remove) = tags;
    }
    // "tag:NAME" changes the labels of every display with that tag; no display is asked.
    std::vector<std::string> serials;
    if (IsTagTarget(target))
        serials = SerialsWithTag(target);
    else
        serials.push_back(SerialArgument(target));
    // Each serial number is changed on its own; a refused change ends the command as a local
    // error, after the lines already printed for earlier displays.
    for (const std::string& sn : serials) {
        DisplayLabels labels;
        if (const QString problem = ChangeDisplayLabels(sn, change, &labels); !problem.isEmpty())
            LocalError(problem);
        // The line shows the labels as they stand after the change, as ChangeDisplayLabels reports
        // them through the pointer.
        Json::Value line(Json::objectValue);
        line["sn"] = sn;
        line["location"] = ToUtf8(labels.location);
        Json::Value& tags = line["tags"] = Json::Value(Json::arrayValue);
        for (const QString& tag : labels.tags)
            tags.append(ToUtf8(tag));
        PrintRecord(line);
    }
}

// --- tag:NAME ---------------------------------------------------------------------------------------

struct TaggedDisplay {
    DeviceItem display; // sn and the address found for it
    QString unreachable; // empty once its own serial number answered there
    // The records and messages the command produced for this display, held until all runs are
    // done.
    CapturedOutput output;
    // The error the command raised for this display, if any; unset means it succeeded or was never
    // run.
    std::optional<CliError> failure;
};

// Each tagged display at the address discovery found for it, else at a stored group's, and whether its own
// serial number answers there.
std::vector<TaggedDisplay> FindTagged(const std::vector<std::string>& serials)
{
    // Serial number to address; a later notice in the round overwrites an earlier one, and "lost"
    // notices or empty addresses are skipped.
    std::map<std::string, std::string> found;
    RunDiscovery(1, [&found](const DeviceInfo& notice) {
        if (notice.action != ActionLost && !notice.ip.empty())
            found[notice.sn] = notice.ip;
    });
    // emplace leaves an existing entry alone, so an address discovery found wins over a stored
    // group's.
    for (const auto& [sn, group] : LoadGroups()) {
        for (const DeviceItem& member : group.members)
            found.emplace(member.sn, member.ip);
    }
    // One entry per serial number, in the same order.
    std::vector<TaggedDisplay> tagged(static_cast<std::size_t>(serials.size()));
    std::vector<DeviceItem> asked;
    for (std::size_t i = 0; i < tagged.size(); ++i) {
        DeviceItem& display = tagged[i].display;
        display.sn = serials[i];
        // A simulated address counts as not found, so such a display is never asked.
        if (const auto at = found.find(display.sn); at != found.end() && !IsSimulatedAddress(at->second)) {
            display.ip = at->second;
            asked.push_back(display);
        } else {
            tagged[i].unreachable = QStringLiteral("not found");
        }
    }
    // One check per entry of `asked`, in its order; `next` walks them in step because exactly the
    // entries with an empty `unreachable` were pushed there, and NotReachedText leaves it empty
    // when the display's own serial number answered.
    const std::vector<StoredDisplayCheck> checks = ConfirmStoredDisplays(FetchAddressPage, asked);
    std::size_t next = 0;
    for (TaggedDisplay& display : tagged) {
        if (display.unreachable.isEmpty())
            display.unreachable = NotReachedText(checks[next++], display.display.ip);
    }
    return tagged;
}

// The outcome is the unreachable text if set, else "failed" if the run raised an error, else "ok";
// "message" appears only on failure.
Json::Value OutcomeLine(const TaggedDisplay& tagged, const QString& tag)
{
    Json::Value line(Json::objectValue);
    line["sn"] = tagged.display.sn;
    line["address"] = tagged.display.ip;
    line["tag"] = ToUtf8(tag);
    line["outcome"] = ToUtf8(!tagged.unreachable.isEmpty() ? tagged.unreachable
            : tagged.failure                               ? QStringLiteral("failed")
                                                           : QStringLiteral("ok"));
    if (tagged.failure)
        line["message"] = ToUtf8(tagged.failure->message);
    Json::Value& records = line["records"] = Json::Value(Json::arrayValue);
    for (const Json::Value& record : tagged.output.records)
        records.append(record);
    return line;
}

} // namespace

bool IsTagTarget(const QString& word)
{
    // The comparison is case-sensitive.
    return word.startsWith(QLatin1String(kTagPrefix));
}

void RunOnTaggedDisplays(const Command& command, const QStringList& words)
{
    // The first tag word is the target; the words must contain one.
    const auto at = std::find_if(words.begin(), words.end(), IsTagTarget);
    const QString tag = at->mid(static_cast<qsizetype>(std::char_traits<char>::length(kTagPrefix))).trimmed();
    // Refused before any discovery, since one static address cannot go to several displays.
    if (QString::fromUtf8(command.name) == u"network" && words.contains(QStringLiteral("lan-static")))
        UsageError(QStringLiteral("A static address belongs to one display: give its ADDRESS, not a tag."));
    std::vector<TaggedDisplay> tagged = FindTagged(SerialsWithTag(*at));
    // The tag word's position; each display's copy replaces just that word with its address, so
    // "play tag:window NAME" runs as "play ADDRESS NAME".
    const qsizetype position = at - words.begin();
    RunSideBySide(tagged.size(), kMostDisplaysAtOnce, [&](std::size_t i) {
        TaggedDisplay& target = tagged[i];
        if (!target.unreachable.isEmpty())
            return false;
        // Each run gets its own copy of the words, as runs go side by side.
        QStringList own = words;
        own[position] = ToWide(target.display.ip);
        Arguments arguments(own);
        // While this capture lives, the command's output goes into this display's record instead
        // of being printed.
        const OutputCapture capture(target.output);
        try {
            command.run(arguments);
        } catch (const CliError& failure) {
            target.failure = failure;
        }
        // The result is unused here; outcomes are read back from `tagged`.
        return !target.failure;
    });

    QStringList failed;
    std::optional<CliError> usage;
    std::optional<CliError> local;
    // Reporting happens in serial-number order after all runs, so the output of different displays
    // never interleaves.
    for (const TaggedDisplay& target : tagged) {
        const QString who = ToWide(target.display.sn)
            + (target.display.ip.empty() ? QString() : QStringLiteral(" (") + ToWide(target.display.ip) + u')');
        for (const QString& message : target.output.messages)
            Say(who + QStringLiteral(": ") + message);
        PrintRecord(OutcomeLine(target, tag));
        // Every outcome line is printed first; then the last usage error seen is raised, else the
        // last local error, else the display-error summary.
        if (target.failure && target.failure->code == ExitUsage)
            usage = target.failure;
        else if (target.failure && target.failure->code == ExitLocal)
            local = target.failure;
        // The summary gives only the first line of each failure message.
        if (!target.unreachable.isEmpty() || target.failure)
            failed << who + QStringLiteral(": ")
                    + (target.failure ? target.failure->message.section(u'\n', 0, 0) : target.unreachable);
    }
    if (usage)
        throw *usage;
    if (local)
        throw *local;
    if (!failed.isEmpty())
        DisplayError(QStringLiteral("%1 of %2 displays tagged \"%3\" did not succeed:\n  ")
                         .arg(failed.size())
                         .arg(tagged.size())
                         .arg(tag)
            + failed.join(QStringLiteral("\n  ")));
}

// --- history ----------------------------------------------------------------------------------------

void History(Arguments& arguments)
{
    const std::optional<QString> since = arguments.option("--since");
    const std::optional<QString> format = arguments.option("--format");
    std::optional<QString> which;
    if (!arguments.atEnd())
        which = arguments.next("SN");
    arguments.finish();
    const bool csv
        = format && Arguments::OneOf(*format, "the format", {QStringLiteral("jsonl"), QStringLiteral("csv")}) == u"csv";
    HistoryQuery query;
    // Events come oldest first.
    query.newestFirst = false;
    if (since) {
        // A date and time is tried first; a date alone falls back to the start of that day in
        // local time.
        QDateTime from = QDateTime::fromString(*since, Qt::ISODate);
        if (!from.isValid())
            from = QDate::fromString(*since, Qt::ISODate).startOfDay();
        if (!from.isValid())
            UsageError(QStringLiteral("--since takes a date (2024-03-01) or a date and time (2024-03-01T10:00), "
                                      "not \"%1\"")
                           .arg(*since));
        query.sinceMs = from.toMSecsSinceEpoch();
    }
    // A serial number, an address the events name, or every display with the tag.
    std::set<std::string> serials;
    std::string address;
    // "tag:NAME" gives a set of serial numbers, a plain address filters by the events' address,
    // and any other word is one serial number; with no word every event is kept.
    if (which && which->startsWith(QLatin1String(kTagPrefix))) {
        for (const std::string& sn : SerialsWithTag(*which))
            serials.insert(sn);
    } else if (which && IsPlainAddress(which->toStdString())) {
        address = which->toStdString();
    } else if (which) {
        serials.insert(which->toStdString());
    }

    // Read-only; a history that does not exist yet is a message, not an error.
    HistoryStore history(WatchHistoryPath(), HistoryStore::Mode::ReadOnly, SystemClock());
    if (history.state() == HistoryStore::State::Missing) {
        Say(QStringLiteral("No history yet: lumaslab-watch writes it while it runs."));
        return;
    }
    if (history.state() != HistoryStore::State::Open)
        LocalError(history.problem());
    // The header's column order matches the cells below; lines end in CR LF as RFC 4180 asks.
    if (csv)
        PrintText("time,event,sn,name,address,model,detail\r\n");
    const bool read = history.visitEvents(query, [&](const HistoryEvent& event) {
        // Returning true keeps the visit going, so a filtered-out event is skipped rather than
        // ending the read.
        if ((!serials.empty() && !serials.count(event.sn)) || (!address.empty() && event.address != address))
            return true;
        // Stored as UTC milliseconds, printed with this computer's offset.
        const QString time = IsoTimeWithOffset(QDateTime::fromMSecsSinceEpoch(event.atMs, Qt::UTC));
        if (csv) {
            QByteArray line;
            // Each cell goes through CsvCell and cells are joined with commas, in header order.
            for (const QString& cell : {time, WatchEventText(event.event), ToWide(event.sn), ToWide(event.name),
                     ToWide(event.address), ToWide(event.model), ToWide(event.detail)})
                line += (line.isEmpty() ? QByteArray() : QByteArray(",")) + CsvCell(cell);
            PrintText(line.toStdString() + "\r\n");
            return true;
        }
        Json::Value record(Json::objectValue);
        record["time"] = time.toStdString();
        record["event"] = WatchEventText(event.event).toStdString();
        record["sn"] = event.sn;
        record["name"] = event.name;
        record["address"] = event.address;
        record["model"] = event.model;
        record["detail"] = event.detail;
        PrintRecord(record);
        return true;
    });
    // A visit that stopped short is a local error, with the store's own reason when it has one.
    if (!read)
        LocalError(history.problem().isEmpty() ? QStringLiteral("The history could not be read.") : history.problem());
}

// --- alert test -------------------------------------------------------------------------------------

void AlertTest(Arguments& arguments)
{
    // "test" is the only word alert takes.
    const QString what = arguments.next("test");
    if (what != u"test")
        UsageError(QStringLiteral("alert takes \"test\", not \"%1\"").arg(what));
    const std::optional<QString> config = arguments.option("--config");
    arguments.finish();
    // --config replaces the default settings path; every problem found is reported together, one
    // per line, as a local error.
    const WatchConfigRead read = ReadWatchConfig(config ? *config : WatchConfigPath(), WatchConfigCheck::Use);
    if (!read.problems.isEmpty())
        LocalError(read.problems.join(u'\n'));
    // One try per channel the settings name.
    const std::vector<ChannelTry> tries = SendTestAlert(read.config, QDateTime::currentDateTime());
    QStringList failed;
    for (const ChannelTry& channel : tries) {
        Json::Value record(Json::objectValue);
        record["channel"] = channel.channel.toStdString();
        record["outcome"] = ChannelOutcomeKey(channel.outcome);
        if (!channel.message.isEmpty())
            record["message"] = channel.message.toStdString();
        PrintRecord(record);
        // Only a failed channel sets exit code 1; one that is not available does not.
        if (channel.outcome == ChannelTry::Outcome::Failed)
            failed << channel.channel;
    }
    // No channels means nothing was sent, which is told but is not an error.
    if (tries.empty())
        Say(QStringLiteral("No alert channel is set in the settings: nothing was sent."));
    if (!failed.isEmpty())
        DisplayError(QStringLiteral("The test alert did not go through: ") + failed.join(QStringLiteral(", ")));
}

// Each entry gives name, usage, summary, help, example and handler. The "status" help says 16 at
// once, matching kMostDisplaysAtOnce, so both must change together.
std::vector<Command> FleetCommandTable()
{
    return {
        {"status", "status [--discover] [--tag TAG] [--format jsonl|csv]",
            "every display known here, what it does now: one JSON line (or CSV row) each",
            "The displays are the members of stored groups, the remembered addresses, the displays with tags or\n"
            "a location and, with --discover, those a discovery round finds. Each display with an address is\n"
            "asked who it is, then its brightness, colour temperature, input, program list and clock, 16 at\n"
            "once. Fields: name, location, tags, model, sn, address, status (\"online\", \"busy\", \"not\n"
            "answering\", \"lost\"), lastSeen, brightness, colorTemperature, input (\"internal\", \"usb\",\n"
            "\"hdmi\"), playing, clockOffsetSeconds (the display's clock minus this computer's), readAt (when\n"
            "these were read); times are ISO 8601, what is not known is null (an empty CSV cell). A display\n"
            "that did not answer is listed without values. --tag lists only the displays with that tag. CSV\n"
            "follows RFC 4180 (UTF-8, CR LF), a display's tags one per line in their cell. Exit code 1 when a\n"
            "display that was asked did not answer.",
            "status --discover --tag window --format csv", Status},
        {"tag",
            "tag SN|ADDRESS|tag:NAME add TAG...\ntag SN|ADDRESS|tag:NAME remove TAG...\n"
            "tag SN|ADDRESS|tag:NAME location TEXT",
            "give a display tags or a location, kept here by serial number (Devices/displays.json)",
            "An ADDRESS is asked for its display's serial number first. Tags are trimmed and compared without\n"
            "regard to case (the first spelling stays); at most 256 a display, 64 characters each, no line\n"
            "breaks. An empty TEXT removes the location (at most 256 characters). tag:NAME changes every display\n"
            "with that tag. Prints each display's location and tags as they are now.\n"
            "\"tag:NAME\" in place of another command's ADDRESS runs it on every display with that tag.",
            "tag LX10A1B2C3D4 add window \"ground floor\"", Tag},
        {"history", "history [SN|ADDRESS|tag:NAME] [--since DATE] [--format jsonl|csv]",
            "what lumaslab-watch saw happen to the displays, oldest first",
            "Reads the watch service's history (Watch/history.sqlite3) while the watcher writes it. Each event\n"
            "is one JSON line (or CSV row): time (ISO 8601 with this computer's offset), event (\"found\",\n"
            "\"lost\", \"answering again\", \"not answering\", \"address changed\", \"name changed\", \"alert\n"
            "sent\", \"alert failed\"), sn, name, address, model, detail. SN lists one display's events, ADDRESS\n"
            "those at that address, tag:NAME those of the displays with the tag; --since (a date, or a date and\n"
            "time, this computer's time) the events from then on. No history yet is not an error.",
            "history tag:window --since 2024-03-01 --format csv", History},
        {"alert", "alert test [--config FILE]", "one test alert through every channel the watch settings name",
            "Reads the watch service's settings (watch.json in the data folder, or FILE) and sends one test\n"
            "alert through each channel they name: a desktop notification, the webhook (event \"test\"). One\n"
            "JSON line a channel: channel, outcome (\"sent\", \"failed\", \"not available\") and why. Settings\n"
            "that cannot be used are exit code 3 with the reasons; a channel that failed is exit code 1.",
            "alert test", AlertTest},
    };
}
