/*
 * Runs the command line's display commands. Each command reads its words in order from Arguments.
 * It builds a Display, which parses ADDRESS and binds a CTerminalInterfaceEx to a DeviceItem
 * record, and then makes one or more exchanges with the display through that terminal. Each
 * command checks that every exchange got an answer before it prints JSON lines or a message.
 * Failures end the command through UsageError, LocalError or DisplayError; the code relies on
 * these not returning, since several functions simply stop after calling them. Schedule changes
 * read the display's whole schedule, edit it locally and write the whole list back.
 * DisplayCommandTable ties each command's name, usage and help text to its function.
 */
#include "DisplayCommands.h"

#include "CliOutput.h"
#include "JsonRecords.h"
#include "comm/CHttpClient.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/ProgramUpload.h"
#include "comm/UdpSocket.h"
#include "config/AdvancedSettings.h"
#include "config/ContentOffset.h"
#include "config/DeviceCommands.h"
#include "config/DeviceSettings.h"
#include "config/NetworkSettings.h"
#include "devices/DeviceDiscover.h"
#include "devices/DeviceItem.h"
#include "devices/DisplayAddressBook.h"
#include "devices/DisplayAddressInput.h"
#include "devices/DisplayProbe.h"
#include "devices/VirtualDevice.h"
#include "programs/ProgramList.h"
#include "programs/ProgramStore.h"
#include "schedules/ScheduleBody.h"
#include "schedules/ScheduleCalendar.h"
#include "schedules/ScheduleFile.h"
#include "schedules/ScheduleOccurrences.h"
#include "shell/Clock.h"
#include "shell/JsonUtil.h"
#include "shell/TextUtil.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace {

// Makes a fresh CHttpClient for each fetch and widens the URL for it; ReadDisplayInfo hands this
// to FetchDeviceInfo as its page fetcher.
std::string FetchPage(const std::string& url, int timeoutMs)
{
    return CHttpClient().GetPageDirect(ToWide(url), timeoutMs);
}

// One display addressed by the command line: a record holding its address (and, where a command needs
// it, its device information) and the application's device access object bound to it.
class Display final {
public:
    // Takes the next word as ADDRESS, and DisplayAddress ends the command with a usage error
    // unless it is a real, non-simulated IPv4 address. The terminal is given the record's address.
    // Because m_record is declared before m_terminal, the record is built before the terminal and
    // outlives it.
    explicit Display(Arguments& arguments) : m_address(arguments.next("ADDRESS"))
    {
        m_record.ip = DisplayAddress(m_address);
        m_terminal.SetDevice(&m_record);
    }

    // Every command reaches the display through this terminal, so anything written into m_record
    // (by fetchInfo, for example) is what the terminal works with.
    CTerminalInterfaceEx& terminal() { return m_terminal; }
    const DeviceItem& record() const { return m_record; }

    // The display's device information, as discovery reads it; it did not answer when there is none.
    void fetchInfo()
    {
        // On success ReadDisplayInfo fills m_record's address, connection type and canvas size; on
        // failure the command ends here.
        if (!ReadDisplayInfo(ToUtf8(m_address), m_record))
            fail();
    }
    // The same with the display's name, which the information page does not give; the device panel asks
    // for it the same way.
    void fetchInfoAndName()
    {
        fetchInfo();
        // GetName reports no failure of its own, so a name that never came is caught only by the
        // unanswered-exchange check that follows.
        m_record.name = m_terminal.GetName();
        requireAnswered();
    }

    // Every exchange so far got its answer.
    void requireAnswered() const
    {
        // A count above zero ends the command. Callers check after their calls, so one check
        // covers every exchange made before it.
        if (m_terminal.unansweredExchanges() > 0)
            fail();
    }
    // Used for terminal calls that report success as a bool rather than through the unanswered
    // count.
    void require(bool succeeded) const
    {
        if (!succeeded)
            fail();
    }

    // Never returns, because DisplayError ends the command. The message names the address exactly
    // as it was typed.
    [[noreturn]] void fail() const
    {
        DisplayError(QStringLiteral("The display at ") + m_address + QStringLiteral(" did not answer or refused")
            + QLatin1String(kNetworkAdvice));
    }

private:
    // The ADDRESS word as typed; error messages use it.
    QString m_address;
    // Filled step by step: the address at construction, then the device information and name when
    // a command asks for them.
    DeviceItem m_record;
    // Reaches the display on behalf of m_record; see the constructor for why it is declared after
    // the record.
    CTerminalInterfaceEx m_terminal;
};

// Wraps one value in a one-key JSON object. For example, Member("brightness", 40) gives
// {"brightness": 40}; the offset getter adds a second key to the object it returns.
Json::Value Member(const char* key, const Json::Value& value)
{
    Json::Value record(Json::objectValue);
    record[key] = value;
    return record;
}

// Rejects an empty name and a name too long for the terminal's program-name body, both as usage
// errors raised before anything is sent for the program.
std::string ProgramArgument(Arguments& arguments)
{
    const std::string name = ToUtf8(arguments.next("PROGRAM"));
    if (name.empty())
        UsageError(QStringLiteral("The program name is empty."));
    if (!CTerminalInterface::FitsProgramNameBody(name))
        UsageError(QStringLiteral("The program name is too long."));
    return name;
}

// --- discover, info ---------------------------------------------------------------------------------

// The displays the subnet scan finds, remembered; the scan's progress shows as a bar on a terminal.
void ScanSubnet(const DisplayAddressInput& subnet)
{
    // Shows the scan's progress while it runs; finish closes the bar before the summary line is
    // said.
    ProgressBar bar;
    // A stop flag that nothing ever sets, so the scan goes through every host address of the
    // subnet.
    const std::atomic<bool> never{false};
    const std::vector<DeviceInfo> found = ScanDisplayAddresses(
        SubnetHostAddresses(subnet.address, subnet.prefix), FetchAddressPage, kScanTimeoutMs,
        [&bar](std::size_t done, std::size_t total) {
            // Turns progress into a whole percentage. For example, 127 of 254 addresses done gives
            // 127*100/254 = 50.
            bar.show(QStringLiteral("scanning"), static_cast<int>(done * 100 / total));
        },
        never);
    bar.finish();
    std::vector<std::string> addresses;
    for (const DeviceInfo& record : found)
        addresses.push_back(record.ip);
    Say(QStringLiteral("%1 display(s) found in %2").arg(found.size()).arg(QString::fromStdString(subnet.text())));
    // Addresses are saved only when the scan found something. A failed save is a local error even
    // though the scan itself succeeded.
    if (!addresses.empty() && !RememberDisplayAddresses(addresses))
        LocalError(QStringLiteral("The addresses could not be remembered in ") + DisplayAddressBookPath());
}

void Discover(Arguments& arguments)
{
    // All options are taken before finish. --rounds defaults to 1 and must lie between 1 and 1000.
    const std::optional<QString> rounds = arguments.option("--rounds");
    const std::optional<QString> addressList = arguments.option("--address");
    const std::optional<QString> subnetText = arguments.option("--subnet");
    arguments.finish();
    const int roundCount = rounds ? Arguments::Number(*rounds, "N", 1, 1000) : 1;
    std::vector<std::string> added;
    // Every comma-separated word must parse as a single address. A subnet, or any other parse
    // error, is a usage error that names the word. Since saving happens only after the loop, one
    // bad word means none of the words are remembered.
    if (addressList) {
        const QStringList words = addressList->split(u',');
        // The parser is given the computer's own interface addresses; the --subnet parse below is
        // not.
        const std::vector<InterfaceAddress> local = SystemInterfaceAddresses();
        for (const QString& word : words) {
            const DisplayAddressInput input = ParseDisplayAddressInput(ToUtf8(word), local);
            if (input.kind != DisplayAddressInput::Kind::Address)
                UsageError(QStringLiteral("--address \"") + word + QStringLiteral("\": ")
                    + QString::fromStdString(input.kind == DisplayAddressInput::Kind::Subnet
                            ? std::string("a subnet goes with --subnet")
                            : input.error));
            added.push_back(input.text());
        }
    }
    DisplayAddressInput subnet;
    if (subnetText) {
        // --subnet must parse as a subnet; a plain address gets the hint to give a CIDR instead.
        subnet = ParseDisplayAddressInput(ToUtf8(*subnetText));
        if (subnet.kind != DisplayAddressInput::Kind::Subnet)
            UsageError(QStringLiteral("--subnet \"") + *subnetText + QStringLiteral("\": ")
                + QString::fromStdString(subnet.kind == DisplayAddressInput::Kind::Address
                        ? std::string("give a subnet such as 192.168.1.0/24")
                        : subnet.error));
    }
    // The addresses are remembered first, then the subnet scan adds what it finds, so that the
    // discovery rounds that follow ask all of them directly.
    if (!added.empty() && !RememberDisplayAddresses(added))
        LocalError(QStringLiteral("The addresses could not be remembered in ") + DisplayAddressBookPath());
    if (subnetText)
        ScanSubnet(subnet);
    // Each notice becomes one JSON line. The record is printed with true here where info passes
    // false; the help text says discover's lines add "action".
    RunDiscovery(roundCount, [](const DeviceInfo& record) { PrintRecord(DisplayRecordJson(record, true)); });
}

void Info(Arguments& arguments)
{
    // ADDRESS is the only word; finish comes before anything is read from the display.
    Display display(arguments);
    arguments.finish();
    // Needs both the information page and the name, since the page does not carry the name.
    display.fetchInfoAndName();
    // The record printed is the one fetchInfoAndName filled, including the address and canvas size
    // that ReadDisplayInfo set.
    PrintRecord(DisplayRecordJson(display.record(), false));
}

// --- get --------------------------------------------------------------------------------------------

void PrintSchedule(Display& display)
{
    // The list is printed only after every exchange was answered, so a schedule cut short is never
    // printed in part.
    const std::vector<ScheduleItem> items = display.terminal().GetSchedule();
    display.requireAnswered();
    for (const ScheduleItem& item : items)
        PrintRecord(ScheduleItemToJson(item));
}

// Built once, on first use, and shared by later calls. Each key is the word that follows ADDRESS
// in "get", and each getter checks the display's answer itself before printing.
const std::map<QString, std::function<void(Display&)>>& Getters()
{
    static const std::map<QString, std::function<void(Display&)>> getters = {
        {QStringLiteral("name"),
            [](Display& d) {
                const std::string name = d.terminal().GetName();
                d.requireAnswered();
                PrintRecord(Member("name", name));
            }},
        {QStringLiteral("rtc"),
            [](Display& d) {
                Json::Value clock;
                // Both must hold: the display's clock text must parse as JSON, and no exchange may
                // be left unanswered. The parsed object is printed just as the display gave it.
                d.require(ParseJson(d.terminal().GetRtc(), clock) && d.terminal().unansweredExchanges() == 0);
                PrintRecord(clock);
            }},
        {QStringLiteral("brightness"),
            [](Display& d) {
                int percent = 0;
                // GetBrightness reports success itself, so require is used here in place of the
                // unanswered count.
                d.require(d.terminal().GetBrightness(percent));
                PrintRecord(Member("brightness", percent));
            }},
        {QStringLiteral("colortemp"),
            [](Display& d) {
                int kelvin = 0;
                d.require(d.terminal().GetColorTemperature(kelvin));
                PrintRecord(Member("colorTemp", kelvin));
            }},
        {QStringLiteral("inputmode"),
            [](Display& d) {
                const int mode = d.terminal().GetInputMode();
                d.requireAnswered();
                PrintRecord(Member("inputMode", mode));
            }},
        {QStringLiteral("offset"),
            [](Display& d) {
                // GetOffset's own result is not checked; a missing answer is caught by
                // requireAnswered below.
                d.fetchInfo(); // the canvas bounds the offset is kept within
                int x = 0;
                int y = 0;
                d.terminal().GetOffset(x, y);
                d.requireAnswered();
                Json::Value offset = Member("offsetX", x);
                offset["offsetY"] = y;
                PrintRecord(offset);
            }},
        {QStringLiteral("programs"),
            [](Display& d) {
                // One JSON line per program, and none unless every exchange was answered.
                const std::vector<DeviceProgram> programs = d.terminal().GetProgramList();
                d.requireAnswered();
                for (const DeviceProgram& program : programs)
                    PrintRecord(DeviceProgramJson(program));
            }},
        {QStringLiteral("interfaces"),
            [](Display& d) {
                // One line per network interface the display lists; the active-interface getter
                // below prints only the one in use.
                const std::vector<NetworkInterface> interfaces = d.terminal().GetNetworkInterfaces();
                d.requireAnswered();
                for (const NetworkInterface& entry : interfaces)
                    PrintRecord(NetworkInterfaceJson(entry));
            }},
        {QStringLiteral("active-interface"),
            [](Display& d) {
                const NetworkInterface active = d.terminal().GetActiveInterface();
                d.requireAnswered();
                PrintRecord(NetworkInterfaceJson(active));
            }},
        {QStringLiteral("schedule"), PrintSchedule},
    };
    return getters;
}

// Parses ADDRESS, then the word naming what to read, then checks that nothing is left over.
void Get(Arguments& arguments)
{
    Display display(arguments);
    const QString what = arguments.next("what to read");
    arguments.finish();
    // An unknown word is a usage error raised before any getter runs.
    const auto getter = Getters().find(what);
    if (getter == Getters().end())
        UsageError(QStringLiteral("cannot read \"") + what + u'"');
    getter->second(display);
}

// --- set --------------------------------------------------------------------------------------------

void SetName(Display& display, Arguments& arguments)
{
    // The name is converted to UTF-8 for the terminal and checked in wide form against the
    // device's name limit.
    const std::string name = ToUtf8(arguments.next("TEXT"));
    arguments.finish();
    if (!DeviceNameFits(ToWide(name)))
        UsageError(NameTooLongMessage());
    display.terminal().SetName(name);
    display.requireAnswered();
}

void SetBrightness(Display& display, Arguments& arguments)
{
    // Out-of-range values are rejected by Number with the PERCENT label; the help text gives 0 to
    // 100.
    const int percent = Arguments::Number(arguments.next("PERCENT"), "PERCENT", kMinBrightness, kMaxBrightness);
    arguments.finish();
    display.terminal().SetBrightness(percent);
    display.requireAnswered();
}

void SetColorTemperature(Display& display, Arguments& arguments)
{
    // The bounds are the kelvin values of the slider's two end positions, and the step check comes
    // after them. For example, 6550 lies within the range but fails IsColorTemperatureChoice, so
    // it is rejected.
    const int kelvin = Arguments::Number(arguments.next("KELVIN"), "KELVIN",
        ColorTemperatureKelvin(kColorTemperatureMinPosition), ColorTemperatureKelvin(kColorTemperatureMaxPosition));
    arguments.finish();
    if (!IsColorTemperatureChoice(kelvin))
        UsageError(QStringLiteral("KELVIN goes in steps of 100"));
    display.terminal().SetColorTemperature(kelvin);
    display.requireAnswered();
}

void SetOffset(Display& display, Arguments& arguments)
{
    // At this point only negative values are rejected. The upper limits depend on the display,
    // which is asked only after the arguments are complete.
    const int x = Arguments::Number(arguments.next("X"), "X", 0, std::numeric_limits<int>::max());
    const int y = Arguments::Number(arguments.next("Y"), "Y", 0, std::numeric_limits<int>::max());
    arguments.finish();
    display.fetchInfo(); // the ranges come from its panel and canvas sizes
    const OffsetArea area = OffsetAreaOf(display.record());
    // The limits come from the OffsetArea of the record that fetchInfo just filled, so they match
    // this display's panel and canvas sizes.
    if (x > area.maxX())
        UsageError(QStringLiteral("X is outside ") + OffsetRangeText(area.maxX()));
    if (y > area.maxY())
        UsageError(QStringLiteral("Y is outside ") + OffsetRangeText(area.maxY()));
    display.terminal().SetOffset(x, y);
    display.requireAnswered();
}

void SetRtc(Display& display, Arguments& arguments)
{
    // --auto is taken out before the positional time, so it may appear anywhere after "rtc".
    const bool automatic = arguments.flag("--auto");
    const QString time = arguments.next("time");
    arguments.finish();
    // The time must parse exactly in the given form; the text that passed the check is then sent
    // as typed, with automatic mode as 1 or 0.
    if (!AutomationDate::parseExact(time).isValid())
        UsageError(QStringLiteral("the time must read YYYY-MM-DD HH:MM:SS, not \"") + time + u'"');
    display.terminal().SetRtc(ToUtf8(time), 0, 0, automatic ? 1 : 0);
    display.requireAnswered();
}

void SetInput(Display& display, Arguments& arguments)
{
    // OneOf limits the word to the three inputs. USB selection goes through SelectUsbSource rather
    // than a single terminal call.
    const QString source = Arguments::OneOf(
        arguments.next("input"), "the input", {QStringLiteral("hdmi"), QStringLiteral("dvi"), QStringLiteral("usb")});
    arguments.finish();
    CTerminalInterfaceEx& terminal = display.terminal();
    if (source == u"hdmi")
        display.require(terminal.SetHdmiInput());
    else if (source == u"dvi")
        display.require(terminal.SetDviInput());
    else
        display.require(SelectUsbSource(terminal));
    display.requireAnswered();
}

void Set(Arguments& arguments)
{
    // Unlike Get, Set does not call finish itself: each setter reads its own values and then calls
    // finish.
    static const std::map<QString, void (*)(Display&, Arguments&)> setters = {
        {QStringLiteral("name"), SetName},
        {QStringLiteral("brightness"), SetBrightness},
        {QStringLiteral("colortemp"), SetColorTemperature},
        {QStringLiteral("offset"), SetOffset},
        {QStringLiteral("rtc"), SetRtc},
        {QStringLiteral("input"), SetInput},
    };
    Display display(arguments);
    const QString what = arguments.next("what to set");
    const auto setter = setters.find(what);
    // An unknown setting is a usage error raised before any setter reads its values.
    if (setter == setters.end())
        UsageError(QStringLiteral("cannot set \"") + what + u'"');
    setter->second(display, arguments);
}

// --- programs and maintenance on a display ----------------------------------------------------------

void Play(Arguments& arguments)
{
    Display display(arguments);
    const std::string program = ProgramArgument(arguments);
    arguments.finish();
    // A display told to play a program it lacks stops playing what it played.
    const std::vector<DeviceProgram> programs = display.terminal().GetProgramList();
    display.requireAnswered();
    // Held, UsbOnly or Absent. Only Held goes on to SetProgram, so nothing is sent to play a
    // program the display lacks or keeps only on USB.
    const ProgramPlace place = PlaceOfProgram(programs, program);
    if (place != ProgramPlace::Held)
        DisplayError(NotHeldText(display.record().ip, program, place));
    display.terminal().SetProgram(program);
    display.requireAnswered();
}

void Delete(Arguments& arguments)
{
    Display display(arguments);
    const std::string program = ProgramArgument(arguments);
    arguments.finish();
    // No program-list check here, unlike play; the display's answer is the only check.
    display.terminal().DeleteProgram(program);
    display.requireAnswered();
}

void ShowPattern(Arguments& arguments)
{
    Display display(arguments);
    const QString pattern = Arguments::OneOf(arguments.next("pattern"), "the pattern",
        {QStringLiteral("white"), QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue"),
            QStringLiteral("rotate")});
    arguments.finish();
    // Starts as White and is overwritten from the name. TestPatternFromName's result is not
    // checked, because OneOf has already limited the word to the five patterns.
    TestPattern shown = TestPattern::White;
    TestPatternFromName(ToUtf8(pattern), shown);
    ShowTestPattern(display.terminal(), shown);
    display.requireAnswered();
}

void Identify(Arguments& arguments)
{
    Display display(arguments);
    arguments.finish();
    // The record must hold the name and serial number before ShowIdentity puts them on the screen.
    display.fetchInfoAndName(); // the name and serial number it shows
    ShowIdentity(display.terminal(), display.record());
    display.requireAnswered();
}

void Reboot(Arguments& arguments)
{
    Display display(arguments);
    arguments.finish();
    // Success is judged only by whether the reboot exchange was answered.
    display.terminal().Reboot();
    display.requireAnswered();
}

void Reset(Arguments& arguments)
{
    // Both flags are taken out before Display reads ADDRESS, so they may stand anywhere on the
    // line.
    const bool keepNetwork = arguments.flag("--keep-network");
    const bool customWallpaper = arguments.flag("--custom-wallpaper");
    Display display(arguments);
    arguments.finish();
    // The two flags go to FactoryReset in this order: keep the network, then the custom wallpaper.
    const ResetReport report = FactoryReset(display.terminal(), {keepNetwork, customWallpaper});
    // Anything short of the whole reset fails, saying what did change.
    if (!report.complete())
        DisplayError(ResetReportText(report));
    // Reached only when the report says every step completed.
    Say(ResetFinishedText());
}

// --- network ----------------------------------------------------------------------------------------

QString AddressArgument(Arguments& arguments, const char* what)
{
    // An empty word is accepted without a check; any other word must parse as dotted IPv4. The
    // text is returned as typed, not as the parsed number.
    const QString address = arguments.next(what);
    std::uint32_t parsed = 0;
    if (!address.isEmpty() && !ParseDottedAddress(ToUtf8(address), parsed))
        UsageError(QStringLiteral("\"") + address + QStringLiteral("\" is not an IPv4 address"));
    return address;
}

NetworkChoice ReadNetworkChoice(Arguments& arguments)
{
    NetworkChoice choice;
    const QString mode = Arguments::OneOf(arguments.next("the network mode"), "the network mode",
        {QStringLiteral("hotspot"), QStringLiteral("wifi"), QStringLiteral("lan-dhcp"), QStringLiteral("lan-static")});
    // Hotspot and wifi both take SSID and PASSWORD. Only hotspot may add a CHANNEL, read only when
    // words remain, and bounded by the first and last channels of the 2.4 GHz list. A word left
    // after a wifi password is left for finish.
    if (mode == u"hotspot" || mode == u"wifi") {
        choice.mode = mode == u"hotspot" ? NetworkHotspot : NetworkWifiClient;
        choice.ssid = arguments.next("SSID");
        choice.password = arguments.next("PASSWORD");
        if (choice.mode == NetworkHotspot && !arguments.atEnd())
            choice.channel = Arguments::Number(arguments.next("CHANNEL"), "CHANNEL",
                HotspotChannels(HotspotBand::Band24G).front(), HotspotChannels(HotspotBand::Band24G).back());
    } else if (mode == u"lan-dhcp") {
        choice.mode = NetworkLanDhcp;
    } else {
        // lan-static takes IP, MASK and GATEWAY in that order; each may be empty, as
        // AddressArgument allows.
        choice.mode = NetworkLanStatic;
        choice.ip = AddressArgument(arguments, "IP");
        choice.mask = AddressArgument(arguments, "MASK");
        choice.gateway = AddressArgument(arguments, "GATEWAY");
    }
    // Called here after every branch, so leftover words are rejected whatever the mode.
    arguments.finish();
    return choice;
}

void Network(Arguments& arguments)
{
    Display display(arguments);
    const NetworkChoice choice = ReadNetworkChoice(arguments);
    // The choice is checked locally before anything is sent, so a rejected choice ends as a usage
    // error with no change to the display. The same message function gives the text for both
    // failure and success.
    const NetworkApplyOutcome checked = CheckNetworkChoice(choice);
    if (checked != NetworkApplyOutcome::Updated)
        UsageError(NetworkApplyMessage(checked));
    // A failure while applying is a display error. The help text warns that the connection may
    // drop when the display switches networks.
    const NetworkApplyOutcome outcome = ApplyNetworkChoice(display.terminal(), choice);
    if (outcome != NetworkApplyOutcome::Updated)
        DisplayError(NetworkApplyMessage(outcome));
    Say(NetworkApplyMessage(outcome));
}

// --- schedule ---------------------------------------------------------------------------------------

// "Set Schedule" on one display: the clocks are compared first. Nobody is there to answer the dialog's
// question, so a clock that is off is reported and the schedule is written all the same.
void WriteSchedule(Display& display, const std::vector<ScheduleItem>& items)
{
    // The display's clock text is compared with this computer's time. Each of the three outcomes
    // goes on to write the schedule; two of them only add a warning first.
    switch (CheckDisplayClock(display.terminal().GetRtc(), AutomationDate::fromDateTime(SystemClock().now()))) {
    case DisplayClockCheck::Agrees:
        break;
    case DisplayClockCheck::Differs:
        Say(QStringLiteral("Warning: the display's clock is more than a minute away from this computer's; "
                           "the schedule plays by the display's clock (set it with \"set ADDRESS rtc\")."));
        break;
    case DisplayClockCheck::Unknown:
        Say(QStringLiteral("Warning: the display's clock could not be read; the schedule plays by the display's "
                           "clock (set it with \"set ADDRESS rtc\")."));
        break;
    }
    // The whole list is written in one call. For "clear" the list is empty.
    const bool written = display.terminal().SetSchedule(items);
    if (!written)
        DisplayError(ScheduleSetMessage(false));
    Say(ScheduleSetMessage(true));
}

// The display's schedule as it is now; a display that did not answer, or answered what cannot be read, ends
// the command before anything is built on it.
std::vector<ScheduleItem> CurrentSchedule(Display& display)
{
    // An unanswered exchange ends the command here, so nothing is written back from a schedule
    // that was not fully read.
    std::vector<ScheduleItem> items = display.terminal().GetSchedule();
    display.requireAnswered();
    return items;
}

void Schedule(Arguments& arguments)
{
    Display display(arguments);
    // The action comes after ADDRESS and must be one of kScheduleActions. Each branch calls finish
    // once its own words are read.
    const QString action = Arguments::OneOf(
        arguments.next("get|set|clear|add|remove|overlaps"), "the schedule action", kScheduleActions);
    if (action == u"get") {
        arguments.finish();
        PrintSchedule(display);
    } else if (action == u"set") {
        const QString path = arguments.next("FILE.json");
        arguments.finish();
        WriteSchedule(display, ReadScheduleArgument(path));
    } else if (action == u"add") {
        // The new entry is parsed and checked before the display's schedule or program list is
        // read.
        const ScheduleItem entry = ScheduleEntryArgument(arguments);
        arguments.finish();
        std::vector<ScheduleItem> items = CurrentSchedule(display);
        const std::vector<DeviceProgram> programs = display.terminal().GetProgramList();
        display.requireAnswered();
        // A one-element list of program lists with group false checks this one display; group mode
        // passes one list per member.
        RequireSchedulableProgram({programs}, false, entry.program);
        // The new entry goes last. CheckScheduleAddition relies on this and treats the last index
        // as the new entry.
        items.push_back(entry);
        CheckScheduleAddition(items);
        WriteSchedule(display, items);
    } else if (action == u"remove") {
        const std::size_t number = ScheduleEntryNumber(arguments);
        arguments.finish();
        std::vector<ScheduleItem> items = CurrentSchedule(display);
        // N is counted from 1, as "get" lists the entries; the entries that remain are written
        // back as they were read.
        RemoveScheduleEntry(items, number);
        WriteSchedule(display, items);
    } else if (action == u"overlaps") {
        arguments.finish();
        // The overlaps are printed from the display's current schedule; nothing is written.
        PrintScheduleOverlaps(CurrentSchedule(display));
    } else {
        // "clear" is the action left after the five checked above. It writes an empty list, and
        // the clock check still runs first.
        arguments.finish();
        WriteSchedule(display, {});
    }
}

// --- upload -----------------------------------------------------------------------------------------

struct CliUploadProgress : UploadProgress {
    // Points at the bar in Upload, which outlives the upload call.
    ProgressBar* bar = nullptr;
};

void OnUploadProgress(void* context, std::uint64_t total, std::uint64_t sent)
{
    // The context is the CliUploadProgress that Upload passes, turned back through its
    // UploadProgress base. Status text and percent are derived from that base's data.
    auto* progress = static_cast<CliUploadProgress*>(static_cast<UploadProgress*>(context));
    progress->bar->show(UploadStatusText(*progress), UploadPercent(*progress, total, sent));
}

void Upload(Arguments& arguments)
{
    Display display(arguments);
    const QString name = arguments.next("PROGRAM");
    arguments.finish();
    // The program must have a usable name and be stored on this computer, checked before any
    // upload exchange.
    if (!IsSafeProgramName(name) || FindProgram(name).name.empty())
        LocalError(QStringLiteral("No program named \"") + name + QStringLiteral("\" is stored here."));
    ProgressBar bar;
    CliUploadProgress progress;
    progress.bar = &bar;
    const DisplayUploadResult result
        = UploadProgramToDisplay(display.terminal(), name, bar.enabled() ? OnUploadProgress : nullptr, &progress);
    bar.finish();
    // If the program could not be read here, that is reported as a local error before any check of
    // the display's answers.
    if (!result.programRead)
        LocalError(UploadFailureText(result));
    display.requireAnswered();
    // The upload must have been answered and must have arrived; either failure is reported as the
    // display's.
    display.require(result.arrived());
    Say(ProgramUploadedMessage());
}

QTime TimeArgument(const char* option, const QString& text)
{
    // Tries H:mm, then H:mm:ss. For example, "7:00" and "07:00:30" are both accepted, and "25:00"
    // fails both forms.
    for (const char* form : {"H:mm", "H:mm:ss"}) {
        const QTime time = QTime::fromString(text, QLatin1String(form));
        if (time.isValid())
            return time;
    }
    // No return follows because UsageError ends the command.
    UsageError(QLatin1String(option) + QStringLiteral(" needs a time of day HH:MM, not \"") + text + u'"');
}

QDate DateArgument(const char* option, const QString& text)
{
    // The pattern demands exactly four-two-two digits before the ISO parse. A date such as month
    // 13 matches the pattern but fails fromString, and both cases give the same usage error.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = form.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!date.isValid())
        UsageError(QLatin1String(option) + QStringLiteral(" needs a date YYYY-MM-DD, not \"") + text + u'"');
    return date;
}

// On the clock's face, as the display takes it: a time the clocks skip is still a time the entry names.
AutomationDate FaceTime(const QDate& date, const QTime& time)
{
    // Builds the date from its year-to-second fields directly, with no time-zone step in between.
    return AutomationDate::fromParts(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

QString DateText(const QDate& date)
{
    // Prints dates as YYYY-MM-DD for the --until error message.
    return date.toString(Qt::ISODate);
}

} // namespace

// Listed in the same order as the prompt "get|set|clear|add|remove|overlaps" that Schedule shows.
const QStringList kScheduleActions = {QStringLiteral("get"), QStringLiteral("set"), QStringLiteral("clear"),
    QStringLiteral("add"), QStringLiteral("remove"), QStringLiteral("overlaps")};

ScheduleItem ScheduleEntryArgument(Arguments& arguments)
{
    // All six options are taken before the checks. --program, --from and --to are required, and
    // the other three are optional.
    const std::optional<QString> program = arguments.option("--program");
    const std::optional<QString> from = arguments.option("--from");
    const std::optional<QString> to = arguments.option("--to");
    const std::optional<QString> days = arguments.option("--days");
    const std::optional<QString> start = arguments.option("--start");
    const std::optional<QString> until = arguments.option("--until");
    if (!program || !from || !to)
        UsageError(QStringLiteral("A new entry needs --program, --from and --to."));
    ScheduleItem item;
    item.program = ToUtf8(*program);
    if (item.program.empty())
        UsageError(QStringLiteral("The program name is empty."));
    const QTime first = TimeArgument("--from", *from);
    const QTime last = TimeArgument("--to", *to);
    // Without --start, the entry's day is today by the system clock. Start and end both fall on
    // that day.
    const QDate day = start ? DateArgument("--start", *start) : SystemClock().now().date();
    item.start = FaceTime(day, first);
    item.end = FaceTime(day, last);
    // An entry without --days plays once. --until makes no sense without it, and the end must be
    // later than the start on the same day.
    if (!days) {
        if (until)
            UsageError(QStringLiteral("--until ends a repetition: give --days too, or leave --until out for an entry "
                                      "that plays once."));
        if (last <= first)
            UsageError(QStringLiteral("The entry would end before it starts: --to ") + *to
                + QStringLiteral(" is not later than --from ") + *from + u'.');
        return item;
    }
    QString error;
    // A repeating entry stores its days as the bitmask ParseWeekdaySet returns; any parse error is
    // a usage error.
    item.repeat = 1;
    item.weekdays = static_cast<std::uint8_t>(ParseWeekdaySet(*days, &error));
    if (!error.isEmpty())
        UsageError(QStringLiteral("--days: ") + error + u'.');
    if (item.weekdays == 0)
        UsageError(QStringLiteral("--days names no day."));
    // Equal times are rejected too. For example, --from 22:00 --to 02:00 would cross midnight, so
    // it must be given as two entries.
    if (last <= first)
        UsageError(QStringLiteral("A repeating entry plays within each of its days: --from ") + *from
            + QStringLiteral(" --to ") + *to
            + QStringLiteral(" would run past midnight. Add it as two entries, one to 23:59:59 and one from 00:00 "
                             "on the following days."));
    // Until a date means through that date's window, as the add dialog's default does.
    const QDate lastDay = until ? DateArgument("--until", *until) : day.addDays(7);
    if (lastDay < day)
        UsageError(QStringLiteral("--until ") + DateText(lastDay) + QStringLiteral(" is before the start, ")
            + DateText(day) + u'.');
    // The repetition ends at the window's end time on the last day. For example, --to 10:30 with
    // no --until gives the start day plus seven, at 10:30.
    item.until = FaceTime(lastDay, last);
    return item;
}

std::size_t ScheduleEntryNumber(Arguments& arguments)
{
    // Limited to 1 through kMostScheduleEntries, so a zero never reaches RemoveScheduleEntry.
    return static_cast<std::size_t>(
        Arguments::Number(arguments.next("N"), "N", 1, static_cast<int>(kMostScheduleEntries)));
}

void RemoveScheduleEntry(std::vector<ScheduleItem>& items, std::size_t number)
{
    // The check happens before anything is written, so asking for an entry past the end leaves the
    // display's schedule untouched.
    if (number > items.size())
        UsageError(QStringLiteral("The schedule holds %1 entries, so there is no entry %2; nothing was written.")
                       .arg(items.size())
                       .arg(number));
    // Turns the 1-based number into an index. For example, 3 on five entries erases index 2, and
    // entries 4 and 5 move up to become 3 and 4.
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(number - 1));
}

void RequireSchedulableProgram(
    const std::vector<std::vector<DeviceProgram>>& programLists, bool group, const std::string& program)
{
    // ScheduleProgramChoices decides which stored names a schedule may use; the program must match
    // one of them exactly.
    const std::vector<std::string> choices = ScheduleProgramChoices(programLists, group);
    if (std::find(choices.begin(), choices.end(), program) != choices.end())
        return;
    UsageError(QStringLiteral("No program \"") + ToWide(program)
        + (group ? QStringLiteral("\" is held by every member") : QStringLiteral("\" is held by the display"))
        + QStringLiteral(" in a way a schedule can name (stored on it, not reserved); nothing was written. \"get "
                         "ADDRESS programs\" lists what a display holds."));
}

void CheckScheduleAddition(const std::vector<ScheduleItem>& items)
{
    // A list grown past the schedule length limit is a local error, and nothing is written.
    if (const QString problem = ScheduleLengthProblem(items.size()); !problem.isEmpty())
        LocalError(problem);
    // Nobody is there to answer the editor's question: the overlaps are told and the entry is written.
    const std::size_t added = items.size() - 1;
    bool told = false;
    // Only pairs whose second member is the new entry are told. Overlaps among the older entries
    // stay silent.
    for (const ScheduleOverlap& overlap : FindScheduleOverlaps(items)) {
        if (overlap.second != added)
            continue;
        Say(QStringLiteral("Warning: the new entry ") + OverlapText(items[overlap.first].program, overlap)
            + QStringLiteral(" (entry %1).").arg(overlap.first + 1));
        told = true;
    }
    // The rule text follows once, and only after at least one warning.
    if (told)
        Say(OverlapRuleText());
}

void PrintScheduleOverlaps(const std::vector<ScheduleItem>& items)
{
    const std::vector<ScheduleOverlap> overlaps = FindScheduleOverlaps(items);
    for (const ScheduleOverlap& overlap : overlaps) {
        Json::Value line(Json::objectValue);
        // Both entry numbers are 1-based, to match "get" and "remove N".
        line["entry"] = static_cast<Json::UInt64>(overlap.first + 1);
        line["program"] = items[overlap.first].program;
        line["other"] = static_cast<Json::UInt64>(overlap.second + 1);
        line["otherProgram"] = items[overlap.second].program;
        line["from"] = AutomationDate::fromDateTime(overlap.from).dateTimeText();
        line["to"] = AutomationDate::fromDateTime(overlap.to).dateTimeText();
        // The text names the second entry's program, while "program" and "otherProgram" carry
        // both.
        line["text"] = ToUtf8(OverlapText(items[overlap.second].program, overlap));
        PrintRecord(line);
    }
    // The closing line counts pairs, not entries. An empty result says so rather than printing
    // nothing.
    Say(overlaps.empty() ? QStringLiteral("No entries overlap.")
                         : QStringLiteral("%1 pairs of entries overlap. ").arg(overlaps.size()) + OverlapRuleText());
}

std::vector<ScheduleItem> ReadScheduleArgument(const QString& path)
{
    // A read or parse error and an over-long list are both reported with the file's path in front.
    const ScheduleFileResult read = ReadScheduleFileAt(path);
    if (!read.error.isEmpty())
        LocalError(path + QStringLiteral(": ") + read.error);
    if (const QString problem = ScheduleLengthProblem(read.items.size()); !problem.isEmpty())
        LocalError(path + QStringLiteral(": ") + problem);
    return read.items;
}

// Held wins as soon as any entry with the name is stored somewhere other than "usb"; UsbOnly needs
// every matching entry to be on USB. For example, a USB copy and an internal copy together give
// Held, whichever comes first.
ProgramPlace PlaceOfProgram(const std::vector<DeviceProgram>& programs, const std::string& name)
{
    ProgramPlace place = ProgramPlace::Absent;
    for (const DeviceProgram& program : programs) {
        if (program.name != name)
            continue;
        if (program.storageType != "usb")
            return ProgramPlace::Held;
        place = ProgramPlace::UsbOnly;
    }
    return place;
}

QString NotHeldText(const std::string& address, const std::string& program, ProgramPlace place)
{
    const QString at = ToWide(address);
    const QString name = u'"' + ToWide(program) + u'"';
    // Each message names the command that would help: "set ... input usb" for a program kept only
    // on USB, and "get ... programs" for a missing one.
    if (place == ProgramPlace::UsbOnly)
        return QStringLiteral("The display at ") + at + QStringLiteral(" holds the program ") + name
            + QStringLiteral(" only on a USB drive; it was not played (\"set ") + at
            + QStringLiteral(" input usb\" plays the drive).");
    return QStringLiteral("The display at ") + at + QStringLiteral(" does not hold the program ") + name
        + QStringLiteral("; it was not played (\"get ") + at + QStringLiteral(" programs\" lists what it holds).");
}

std::string DisplayAddress(const QString& text)
{
    // The parsed number is not used; the check only makes sure the text is dotted IPv4, and the
    // text is returned unchanged.
    std::uint32_t parsed = 0;
    if (!ParseDottedAddress(ToUtf8(text), parsed))
        UsageError(QStringLiteral("\"") + text + QStringLiteral("\" is not an IPv4 address"));
    // Simulated displays live inside the application; nothing answers for them here.
    if (IsSimulatedAddress(ToUtf8(text)))
        UsageError(text + QStringLiteral(" is a simulated display, which only the application holds"));
    return ToUtf8(text);
}

bool ReadDisplayInfo(const std::string& address, DeviceItem& record)
{
    // Uses the terminal's read timeout. A failed fetch returns false and leaves the rest of the
    // record unset.
    if (!FetchDeviceInfo(FetchPage, address, CTerminalInterface::kReadTimeoutMs, record))
        return false;
    // The address is overwritten with the one asked, and the canvas starts at the display's
    // default size. SetOffset's limits depend on that canvas size.
    record.ip = address;
    record.connectionType = ConnectionTypeForAddress(record.ip);
    record.canvasWidth = record.default_canvas_width;
    record.canvasHeight = record.default_canvas_height;
    return true;
}

void RunDiscovery(int rounds, const std::function<void(const DeviceInfo&)>& notify)
{
    // Wires discovery to this computer's interfaces, the remembered address book and the page
    // fetchers, with notify called for each notice.
    DiscoveryServices services;
    services.getPage = DiscoveryPage;
    services.notify = notify;
    services.interfaces = SystemInterfaceAddresses;
    services.addresses = LoadDisplayAddresses;
    services.getAddressPage = FetchAddressPage;
    DeviceDiscover discovery(std::move(services));
    // Runs the requested number of rounds before returning, so discover ends after its last round.
    discovery.RunRounds(rounds);
}

std::vector<Command> DisplayCommandTable()
{
    // Each entry lists, in Command's order, the name, usage, summary, details, example, function
    // and takesTag. Every command but discover sets takesTag.
    return {
        {"discover", "discover [--rounds N] [--address ADDRESS[,ADDRESS...]] [--subnet CIDR]",
            "N discovery rounds (default 1); each notice is one JSON line (the display's record, as \"info\")",
            "Broadcasts on every local network as the application does, probes new displays and prints every\n"
            "notice a round gives: the fields \"info\" prints and \"action\", 1 found or 2 lost. Rounds are 3\n"
            "seconds apart. Each round also asks the remembered addresses (Devices/addresses.json) directly,\n"
            "for displays beyond the local broadcast. --address remembers the addresses first; --subnet scans\n"
            "each host address of the subnet once (at most a /22) and remembers the displays it finds.",
            "discover --address 192.168.5.20,192.168.5.21 --subnet 192.168.6.0/24", Discover},
        {"info", "info ADDRESS", "the display's device-information record (JSON)",
            "Read from /lumaslab_api/api/get-device-info, else /device_info.html, as discovery reads it; the\n"
            "name from /api/terminal.json. Fields: sn, model, name, ip; width and height of the panel;\n"
            "default_canvas_width and default_canvas_height, max_width and max_height of the content;\n"
            "controller and port_count; connectionType 1 USB, 2 hotspot, 3 network (0 unknown); type 0 (a\n"
            "display; groups and cascades are 1 and 2 in the groups file).",
            "info 192.168.77.10", Info, true},
        {"get",
            "get ADDRESS name|rtc|brightness|colortemp|inputmode|offset|programs|interfaces|active-interface|schedule",
            "read one setting or list from the display (JSON lines)",
            "Lists (programs, interfaces, schedule) give one line per entry. \"offset\" first reads the device\n"
            "information, whose canvas bounds the offset. Exit code 1 when the display gave no answer.",
            "get 192.168.77.10 programs", Get, true},
        {"set",
            "set ADDRESS name TEXT\nset ADDRESS brightness PERCENT\nset ADDRESS colortemp KELVIN\n"
            "set ADDRESS offset X Y\nset ADDRESS rtc \"YYYY-MM-DD HH:MM:SS\" [--auto]\nset ADDRESS input hdmi|dvi|usb",
            "change one setting of the display",
            "PERCENT 0 to 100; KELVIN 2000 to 10000 in steps of 100; X and Y within the ranges of Advanced\n"
            "settings (canvas less panel size, read from the display first). \"rtc --auto\" lets the display\n"
            "follow the computer's clock. \"input hdmi\" gives HDMI input priority, \"dvi\" shows the display's\n"
            "own content, \"usb\" plays the USB drive plugged into the display.",
            "set 192.168.77.10 brightness 40", Set, true},
        {"play", "play ADDRESS PROGRAM", "play a program stored on the display",
            "Reads the display's program list first. A program the display does not hold, or holds only on a\n"
            "USB drive, is not played: exit code 1 and nothing is sent (\"set ADDRESS input usb\" plays the\n"
            "drive). Reserved programs, the display's own, are played.",
            "play 192.168.77.10 \"Spring Sale\"", Play, true},
        {"delete", "delete ADDRESS PROGRAM", "delete a program stored on the display", "",
            "delete 192.168.77.10 \"Spring Sale\"", Delete, true},
        {"test-pattern", "test-pattern ADDRESS white|red|green|blue|rotate", "show a test pattern",
            "\"play ADDRESS PROGRAM\" ends test mode.", "test-pattern 192.168.77.10 red", ShowPattern, true},
        {"identify", "identify ADDRESS", "show the display's name and serial number on it",
            "Reads the device information and name, then shows them on a grey page, as \"Show Identity\" does.",
            "identify 192.168.77.10", Identify, true},
        {"reboot", "reboot ADDRESS", "restart the display", "", "reboot 192.168.77.10", Reboot, true},
        {"reset", "reset ADDRESS [--keep-network] [--custom-wallpaper]", "restore the display's factory settings",
            "Sets the display's clock, clears its schedule and resets it. --custom-wallpaper first uploads the\n"
            "custom wallpaper when it is switched on.",
            "reset 192.168.77.10 --keep-network", Reset, true},
        {"network",
            "network ADDRESS hotspot SSID PASSWORD [CHANNEL]\nnetwork ADDRESS wifi SSID PASSWORD\n"
            "network ADDRESS lan-dhcp\nnetwork ADDRESS lan-static IP MASK GATEWAY",
            "switch the display's network",
            "Passwords have at least 8 characters; CHANNEL 1 to 11 (default 1). The display may drop the\n"
            "connection when it switches.",
            "network 192.168.77.11 wifi Office \"correct horse\"", Network, true},
        {"schedule",
            "schedule ADDRESS get\nschedule ADDRESS set FILE.json\nschedule ADDRESS clear\n"
            "schedule ADDRESS add --program P --from HH:MM --to HH:MM [--days DAYS] [--start DATE] [--until DATE]\n"
            "schedule ADDRESS remove N\nschedule ADDRESS overlaps",
            "read, replace, clear or change the display's schedule",
            "FILE.json: a JSON array of {\"start\": \"YYYY-MM-DD HH:MM:SS\", \"end\": \"...\", \"program\": \"...\",\n"
            "\"days\": [\"Mon\", ...], \"until\": \"...\"}, \"days\" and \"until\" only for weekly entries. \"get\" "
            "prints\n"
            "the same form, one entry per line; an entry the form cannot describe whole also carries \"entry\", the\n"
            "display's own, written back as it is while the other members stay as printed. At most 2000 entries.\n"
            "\"add\" and \"remove N\" (N counted from 1 as \"get\" lists them) read the display's schedule first and\n"
            "write it back with the entry added or removed; entries they do not touch go back as they were read.\n"
            "\"add\" plays P from --from to --to on --start (default today); with --days (\"Mon-Fri\", \"Sat,Sun\",\n"
            "\"Every Day\") it repeats on those days until --until (default a week after the start), and the\n"
            "window must end on the day it starts. P must be a program stored on the display. Overlaps with the\n"
            "new entry are told as warnings. \"overlaps\" prints one JSON line per pair of entries that play at the\n"
            "same time, with the first time they do.",
            "schedule 192.168.77.10 add --program Breakfast --from 07:00 --to 10:30 --days Mon-Fri --until 2024-06-28",
            Schedule, true},
        {"upload", "upload ADDRESS PROGRAM", "send a stored program to the display: its assets, then its program file",
            "A progress bar shows on standard error when it is a terminal.", "upload 192.168.77.10 \"Spring Sale\"",
            Upload, true},
    };
}
