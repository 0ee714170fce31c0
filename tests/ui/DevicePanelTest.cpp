/*
 * Tests the device panel against one simulated display on a test network of its own, with a
 * per-test data folder. The fixture builds a record that matches the display in kFleet and a panel
 * whose modal dialogs go to the onDialog callback instead of a nested event loop. A typical test
 * calls load() to show the record and drop the read requests, performs a user action, then reads
 * what the display received through sent() or awaitRequests(); both empty the simulator's log. The
 * simulator's state and faults are changed per test or per case to cover slow, silent and refusing
 * displays. These tests also cover brightness debouncing, input and program commands with their
 * pauses, update messages, the locally kept location, renaming, factory reset through the progress
 * dialog, the identity dialog and a display with no network at all.
 */
#include "ScriptedPrompts.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "comm/RefreshDevice.h"
#include "config/CDeviceConfigDlg.h"
#include "config/CDeviceRenameDlg.h"
#include "config/CIdentityDlg.h"
#include "config/CResetOptionsDlg.h"
#include "config/DeviceSettings.h"
#include "devices/DeviceItem.h"
#include "devices/DeviceNotice.h"
#include "devices/DisplayLabels.h"
#include "programs/CustomWallpaper.h"
#include "shell/CProgressBarDlg.h"
#include "shell/Clock.h"
#include "shell/DisplayStatus.h"
#include "shell/JsonUtil.h"
#include "shell/SliderSettle.h"

#include "DisplayNetwork.h"
#include "NoticeRecorder.h"
#include "ProgressRecorder.h"
#include "TestEnv.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The address and serial of the single display in kFleet; the fixture's record uses both.
const QString kLobby = QStringLiteral("192.168.77.10");
constexpr char kSerial[] = "LX31000342";
// Programs A, B (internal), C (on the display's USB drive), D (the display's own), A playing.
constexpr char kFleet[] = R"({"displays":[{"ip":"192.168.77.10","sn":"LX31000342","name":"Lobby",
    "model":"LX-C1","width":288,"height":972,"brightness":40,"inputMode":"hdmi",
    "programs":[{"name":"A"},{"name":"B"},{"name":"C","storageType":"usb"},{"name":"D","isReserved":true}],
    "playing":"A"}]})";
// The input switch that the USB, internal media and identity commands send first.
constexpr char kDvi[] = R"(PUT /api/inputmode {"inputmode":"dvi"})";

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void, so a missing child is reported by name and null is returned.
template <typename T> T* ChildOf(const QObject& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Drives the slider as a mouse drag does: pressed, moved through the positions, released.
void Drag(QSlider* slider, std::initializer_list<int> positions)
{
    slider->setSliderDown(true);
    for (const int position : positions)
        slider->setSliderPosition(position);
    slider->setSliderDown(false);
}

// The panel bound to one simulated display on a test network of its own, with its own data folder. Modal
// dialogs are handed to `onDialog` instead of running a nested event loop.
class DevicePanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        ASSERT_TRUE(m_data.isValid());
        // Points the data location at this test's temporary folder, so the labels and wallpaper
        // stores the tests write don't leak between tests.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        // One address in a /24 network, serving the fleet described in kFleet.
        m_network = std::make_unique<DisplayNetwork>(QStringList{QStringLiteral("192.168.77.10/24")}, kFleet);
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        // m_sim points into m_network and is valid only while the network lives.
        m_sim = &m_network->sim();
        m_record.sn = kSerial;
        m_record.ip = kLobby.toStdString();
        m_record.name = "Lobby";
        m_record.model = "LX-C1";
        m_record.width = 288;
        m_record.height = 972;
        m_record.max_width = 1920;
        m_record.max_height = 1080;
        // ConnectionNetwork is what the loading test expects to be shown as "WiFi".
        m_record.connectionType = ConnectionNetwork;
        // When onDialog is unset, every dialog is rejected, so a button that opens a dialog
        // without a script behaves as if the user cancelled.
        m_panel = std::make_unique<CDeviceConfigDlg>(nullptr, m_prompts, SystemClock(), m_queues,
            [this](QDialog& dialog) { return onDialog ? onDialog(dialog) : int(QDialog::Rejected); });
    }

    // Lets the event loop run until the display's queue is done.
    void settle(DeviceItem* record = nullptr)
    {
        // Waits on the queue of the given record, or on the fixture's own record, for up to 15 s.
        DeviceQueue& queue = m_queues.of(record ? *record : m_record);
        ASSERT_TRUE(WaitUntil([&] { return !queue.busy(); }, 15000));
    }
    // Shows the display, waits for what it reads and forgets the requests that took.
    void load()
    {
        m_panel->showDevice(&m_record);
        settle();
        // Afterwards sent() shows only what the test's own action caused.
        m_sim->clearRequests();
    }

    // What the display received since the last call, and forgets it.
    std::vector<std::string> sent() { return m_sim->takeRequestLines(); }
    // Waits for `count` requests, then a little longer so that one too many would show.
    QList<SimRequest> awaitRequests(int count)
    {
        // The panel's pauses run on timers: wait with the event loop running.
        EXPECT_TRUE(WaitUntil([&] { return m_sim->httpRequests().size() >= count; }, 5000));
        // The extra 400 ms lets a duplicate request arrive, so the caller's size check catches one
        // request too many.
        QTest::qWait(400);
        return m_sim->takeHttpRequests();
    }

    // Searched under the panel; dialogs are searched with ChildOf directly.
    template <typename T> T* child(const char* name) const { return ChildOf<T>(*m_panel, name); }
    QStringList comboItems() const
    {
        QStringList items;
        const auto* combo = child<QComboBox>("programCombo");
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // Delivers a device-updated message carrying the change flags and a pointer to the serial. The
    // tests expect 0 when the serial matches the shown record and -1 when it does not, in which
    // case nothing shown changes.
    std::intptr_t sendUpdate(unsigned changes, const char* sn)
    {
        return SendWindowMessage(
            m_panel->messageTarget(), WM_DEVICE_UPDATED, changes, reinterpret_cast<std::intptr_t>(sn));
    }
    // Replaces part of the simulated display's state; the panel only sees it on its next read.
    void setState(const QByteArray& state) { ASSERT_TRUE(m_sim->setState(kLobby, state)) << state.toStdString(); }

    // Assigned per test or per case; the lambdas capture locals by reference, which is valid
    // because each dialog runs within the click that opens it.
    std::function<int(QDialog&)> onDialog;
    QTemporaryDir m_data{TestWorkFolder() + QStringLiteral("/data-XXXXXX")};
    std::unique_ptr<DisplayNetwork> m_network;
    DisplaySimulator* m_sim = nullptr;
    ScriptedPrompts m_prompts;
    DeviceItem m_record;
    DeviceQueues m_queues;
    // Declared last so it is destroyed first, before the prompts and queues it was built with.
    std::unique_ptr<CDeviceConfigDlg> m_panel;
};

TEST_F(DevicePanelTest, LoadingReadsBrightnessInputModeAndPrograms)
{
    m_panel->showDevice(&m_record);
    settle();
    // Exactly three reads, in this order, and nothing else.
    EXPECT_EQ(sent(),
        (std::vector<std::string>{"GET /lumaslab_api/api/get-brightness ", "GET /api/inputmode.json ",
            "GET /lumaslab_api/api/get-program-list "}));
    EXPECT_EQ(m_panel->shownDevice(), &m_record);
    EXPECT_EQ(child<QLabel>("nameLabel")->text(), QStringLiteral("Lobby"));
    EXPECT_EQ(child<QLabel>("serialNumberLabel")->text(), QStringLiteral("LX31000342"));
    EXPECT_EQ(child<QLabel>("modelLabel")->text(), QStringLiteral("LX-C1"));
    EXPECT_EQ(child<QLabel>("resolutionLabel")->text(), QStringLiteral("288 x 972"));
    EXPECT_EQ(child<QLabel>("connectionTypeLabel")->text(), QStringLiteral("WiFi"));
    EXPECT_EQ(child<QLabel>("ipAddressLabel")->text(), kLobby);
    EXPECT_EQ(child<QSlider>("brightnessSlider")->value(), 40);
    EXPECT_EQ(child<QLabel>("brightnessPercentLabel")->text(), QStringLiteral("(40%)"));
    // Ticked because the fleet's input mode is hdmi; the record stores that mode as 2.
    EXPECT_TRUE(child<QCheckBox>("hdmiPriorityCheck")->isChecked());
    EXPECT_EQ(m_record.brightness, 40);
    EXPECT_EQ(m_record.inputMode, 2);
    // The record keeps all four programs, including the USB and reserved ones the combo leaves
    // out.
    EXPECT_EQ(m_record.programs.size(), 4u);
    EXPECT_TRUE(child<QPushButton>("uploadButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("scheduleButton")->isEnabled());
}

TEST_F(DevicePanelTest, ProgramComboAndUsbStateFollowTheStoredPrograms)
{
    // How the panel shows a stored program list: the expected combo items, its current index, and
    // the state of the USB radio.
    struct Case {
        const char* state;
        QStringList items;
        int current;
        bool usbChecked;
        bool usbEnabled;
    };
    const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};
    // The combo lists only internal, non-reserved programs: from A, B, C (USB) and D (reserved) it
    // shows A and B. Playing C selects no item (-1) and ticks the USB radio. With no USB program
    // the USB radio is disabled.
    const Case cases[] = {
        {R"({"playing":"A"})", ab, 0, false, true},
        {R"({"playing":"C"})", ab, -1, true, true},
        {R"({"programs":[{"name":"A"},{"name":"B"}],"playing":"B"})", ab, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        setState(c.state);
        load();
        EXPECT_EQ(comboItems(), c.items);
        EXPECT_EQ(child<QComboBox>("programCombo")->currentIndex(), c.current);
        EXPECT_EQ(child<QRadioButton>("usbDriveRadio")->isChecked(), c.usbChecked);
        EXPECT_EQ(child<QRadioButton>("internalMediaRadio")->isChecked(), !c.usbChecked);
        EXPECT_EQ(child<QRadioButton>("usbDriveRadio")->isEnabled(), c.usbEnabled);
    }
}

// What the panel shows of a display that does not answer is what that display last said, and the panel
// says it does not answer; nothing it failed to read is written into the record.
TEST_F(DevicePanelTest, DisplayThatDoesNotAnswerShowsNothingOfAnotherDisplay)
{
    load();
    EXPECT_TRUE(child<QLabel>("statusLabel")->isHidden());
    // Same address as the lobby display, but another serial, with the values an earlier refresh
    // stored; the 500 fault then makes every read fail.
    DeviceItem silent = m_record;
    silent.sn = "LX31000999";
    silent.brightness = 65; // what its first refresh read
    silent.inputMode = 0;
    silent.programs = {{"lan", "Menu", "Menu", 0, {}, true, false}};
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"status":500})"));
    m_panel->showDevice(&silent);
    settle(&silent);
    EXPECT_EQ(child<QSlider>("brightnessSlider")->value(), 65);
    EXPECT_FALSE(child<QCheckBox>("hdmiPriorityCheck")->isChecked());
    EXPECT_EQ(comboItems(), QStringList{QStringLiteral("Menu")});
    EXPECT_FALSE(child<QRadioButton>("usbDriveRadio")->isEnabled());
    EXPECT_EQ(child<QLabel>("statusLabel")->text(), DisplayStatus::NoAnswerText());
    EXPECT_FALSE(child<QLabel>("statusLabel")->isHidden());
    // The failed reads leave the record's values as they were.
    EXPECT_EQ(silent.brightness, 65);
    EXPECT_EQ(silent.programs.size(), 1u);

    // Back to a display that answers: the message goes with the first answer.
    ASSERT_TRUE(m_sim->setFaults(kLobby, "{}"));
    // The same panel, now on a display that answers, must hide the no-answer text and show its
    // brightness again.
    m_panel->showDevice(&m_record);
    settle();
    EXPECT_TRUE(child<QLabel>("statusLabel")->isHidden());
    EXPECT_EQ(child<QSlider>("brightnessSlider")->value(), 40);
}

// A display that answers after two seconds: the panel shows its record at once, the window goes on, and
// what the display says replaces the record's values when it comes.
TEST_F(DevicePanelTest, SlowDisplayKeepsTheWindowResponsive)
{
    // Brightness and programs differ from what the display will report, so the test can tell the
    // record's values from the display's.
    m_record.brightness = 10;
    m_record.programs = {};
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"delayMs":2000})"));
    bool eventRan = false;
    bool answeredBefore = true;
    m_panel->showDevice(&m_record);
    // Posted after showDevice returns. If the reads blocked the event loop until the answer came,
    // this event would see the display's brightness instead of 10.
    QTimer::singleShot(0, [&] {
        eventRan = true;
        answeredBefore = child<QSlider>("brightnessSlider")->value() != 10;
    });
    EXPECT_EQ(child<QSlider>("brightnessSlider")->value(), 10) << "the record's value until the display answers";
    EXPECT_EQ(child<QLabel>("nameLabel")->text(), QStringLiteral("Lobby"));
    ASSERT_TRUE(WaitUntil([&] { return child<QLabel>("statusLabel")->text() == DisplayStatus::WaitingText(); }));
    settle();
    EXPECT_TRUE(eventRan);
    EXPECT_FALSE(answeredBefore) << "an event posted after the request ran before the answer";
    EXPECT_EQ(child<QSlider>("brightnessSlider")->value(), 40);
    EXPECT_EQ(comboItems(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    // The waiting text is hidden within 3 s of the answer.
    EXPECT_TRUE(WaitUntil([&] { return child<QLabel>("statusLabel")->isHidden(); }, 3000)) << "gone once answered";
    EXPECT_EQ(sent(),
        (std::vector<std::string>{"GET /lumaslab_api/api/get-brightness ", "GET /api/inputmode.json ",
            "GET /lumaslab_api/api/get-program-list "}));
}

// A display too slow to tell its brightness, then silent, then answering again: the slider shows what the
// record held but moves nothing until the display has told its own, which is read once it is heard again.
TEST_F(DevicePanelTest, BrightnessNotReadIsNeverTheBaseOfAStep)
{
    // The display holds 73 while the record holds 40, so a step from the wrong base would send 41
    // instead of 74.
    setState(R"({"brightness":73})");
    m_record.brightness = 40;
    m_record.missingHeartBeatCount = 0; // the list heard from it just now
    // Only the brightness read is delayed, so the input mode and program list still answer.
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"delayMs":3500,"paths":["/lumaslab_api/api/get-brightness"]})"));
    m_panel->showDevice(&m_record);
    settle();
    auto* slider = child<QSlider>("brightnessSlider");
    // One key step, then a wait past the slider's settle time plus 300 ms, so any request that
    // step causes is queued and finished.
    const auto stepUp = [&] {
        QTest::keyClick(slider, Qt::Key_Up);
        QTest::qWait(kSliderSettleMs + 300);
        settle();
    };
    EXPECT_EQ(child<QLabel>("brightnessPercentLabel")->text(), QStringLiteral("(40%)"));
    EXPECT_FALSE(slider->isEnabled());
    // With the brightness unknown, the step must send nothing beyond the three loading reads.
    stepUp();
    EXPECT_EQ(sent(),
        (std::vector<std::string>{"GET /lumaslab_api/api/get-brightness ", "GET /api/inputmode.json ",
            "GET /lumaslab_api/api/get-program-list "}));

    // Silent: the window hears of it, the panel asks again, and still nothing is known.
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"status":503})"));
    // Tells the panel the window heard from the display, which makes it read again; this time
    // every request is refused.
    m_panel->displayNoticed(QString::fromLatin1(kSerial));
    settle();
    EXPECT_FALSE(slider->isEnabled());
    stepUp();
    EXPECT_EQ(child<QLabel>("statusLabel")->text(), DisplayStatus::NoAnswerText());
    // Only reads may go; no set-brightness request is allowed.
    for (const std::string& line : sent())
        EXPECT_TRUE(line.starts_with("GET ")) << line;

    ASSERT_TRUE(m_sim->setFaults(kLobby, "{}"));
    // Now the display answers, so the slider is enabled with the display's 73, and a step up sends
    // 73 + 1 = 74.
    m_panel->displayNoticed(QString::fromLatin1(kSerial));
    settle();
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(slider->value(), 73);
    m_sim->clearRequests();
    stepUp();
    EXPECT_EQ(sent(), std::vector<std::string>{R"(POST /lumaslab_api/api/set-brightness {"percent":74})"});
}

TEST_F(DevicePanelTest, SliderSendsOneRequestWhenReleased)
{
    load();
    auto* slider = child<QSlider>("brightnessSlider");
    auto* label = child<QLabel>("brightnessPercentLabel");
    // Holding the slider down stands for a drag in progress; 35 positions pass through while it is
    // held.
    slider->setSliderDown(true);
    for (int position = 41; position <= 75; ++position)
        slider->setSliderPosition(position);
    EXPECT_EQ(label->text(), QStringLiteral("(75%)")) << "the label follows the thumb";
    // 400 ms with the slider still held must send nothing.
    QTest::qWait(400);
    EXPECT_TRUE(sent().empty()) << "nothing while dragging";
    slider->setSliderDown(false);
    settle();
    EXPECT_EQ(sent(), std::vector<std::string>{R"(POST /lumaslab_api/api/set-brightness {"percent":75})"});
    // The simulated display kept the value it was sent.
    EXPECT_EQ(m_sim->display(kLobby).value(u"brightness").toInt(), 75);

    // Keys move it step by step; the display gets the value the steps end at.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(label->text(), QStringLiteral("(78%)"));
    const QList<SimRequest> requests = awaitRequests(1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(RequestLine(requests[0]), R"(POST /lumaslab_api/api/set-brightness {"percent":78})");
}

// Assistive technology sets the value through the accessibility interface: the display gets it once.
TEST_F(DevicePanelTest, BrightnessSetThroughAccessibilityReachesTheDisplayOnce)
{
    load();
    auto* slider = child<QSlider>("brightnessSlider");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->valueInterface(), nullptr);
    // Sets the value as assistive technology would, without any slider press or key.
    accessible->valueInterface()->setCurrentValue(63);
    EXPECT_EQ(child<QLabel>("brightnessPercentLabel")->text(), QStringLiteral("(63%)"));
    const QList<SimRequest> requests = awaitRequests(1);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(RequestLine(requests[0]), R"(POST /lumaslab_api/api/set-brightness {"percent":63})");

    // A value the display reports is shown, never sent back.
    m_record.brightness = 20;
    EXPECT_EQ(sendUpdate(ChangeBrightness, kSerial), 0);
    EXPECT_EQ(slider->value(), 20);
    QTest::qWait(500);
    EXPECT_TRUE(sent().empty());
}

TEST_F(DevicePanelTest, InputSourceAndProgramCommands)
{
    struct Case {
        const char* label;
        std::function<void()> act;
        std::vector<std::string> expected;
        // Checked only for two-request cases; the lower bound is 180 ms and the upper bound 2000
        // ms.
        bool pausedAfterInput; // the second request comes about 200 ms after the first
    };
    // Every case starts from program A playing on hdmi. USB sends the input switch and then
    // activates the USB source. Internal media sends the switch and then plays the chosen program,
    // or only the switch when nothing is chosen. Unticking HDMI priority sends the switch, ticking
    // it sends hdmi, and Key_Down moves the combo from A to B.
    const std::vector<Case> cases = {
        {"USB Drive", [this] { child<QRadioButton>("usbDriveRadio")->click(); },
            {kDvi, "PUT /api/vsns/sources/usb/vsns/usb.vsn/activated "}, true},
        {"Internal Media plays the chosen program", [this] { child<QRadioButton>("internalMediaRadio")->click(); },
            {kDvi, R"(POST /lumaslab_api/api/set-program {"name":"A"})"}, true},
        {"Internal Media with nothing chosen",
            [this] {
                child<QComboBox>("programCombo")->setCurrentIndex(-1);
                child<QRadioButton>("internalMediaRadio")->click();
            },
            {kDvi}, false},
        {"HDMI priority off", [this] { child<QCheckBox>("hdmiPriorityCheck")->click(); }, {kDvi}, false},
        {"HDMI priority on",
            [this] {
                // The box loads ticked; setChecked unticks it without a click, and as the expected
                // list shows that sends nothing, so only the following click counts.
                child<QCheckBox>("hdmiPriorityCheck")->setChecked(false);
                child<QCheckBox>("hdmiPriorityCheck")->click();
            },
            {R"(PUT /api/inputmode {"inputmode":"hdmi"})"}, false},
        {"another program chosen", [this] { QTest::keyClick(child<QComboBox>("programCombo"), Qt::Key_Down); },
            {R"(POST /lumaslab_api/api/set-program {"name":"B"})"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Restores the display's state before each case, since the previous case changed it.
        setState(R"({"playing":"A","inputMode":"hdmi"})");
        load();
        c.act();
        const QList<SimRequest> requests = awaitRequests(static_cast<int>(c.expected.size()));
        std::vector<std::string> lines;
        for (const SimRequest& request : requests)
            lines.push_back(RequestLine(request));
        EXPECT_EQ(lines, c.expected);
        // The gap is measured only when both requests arrived, so a short list fails on the
        // comparison above instead.
        if (c.pausedAfterInput && requests.size() == 2) {
            const qint64 gap = requests[0].time.msecsTo(requests[1].time);
            EXPECT_GE(gap, 180) << "the display gets a moment after the input switch";
            EXPECT_LT(gap, 2000);
        }
    }
}

TEST_F(DevicePanelTest, UpdateNoticesFollowTheShownRecordOnly)
{
    // Connection type 0 is the one shown as "LAN".
    m_record.connectionType = 0;
    load();
    EXPECT_EQ(child<QLabel>("connectionTypeLabel")->text(), QStringLiteral("LAN"));

    m_record.brightness = 90;
    m_record.programs = {{"lan", "E", "E", 0, {}, true, false}};
    m_record.connectionType = ConnectionHotspot;
    // Updates for another serial return -1 and change nothing shown, not even the connection
    // label.
    EXPECT_EQ(sendUpdate(ChangeBrightness | ChangeProgramCount, "LX31000999"), -1);
    EXPECT_EQ(child<QSlider>("brightnessSlider")->value(), 40);
    EXPECT_EQ(comboItems(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(child<QLabel>("connectionTypeLabel")->text(), QStringLiteral("LAN"));

    // For the shown serial, brightness, programs and the connection label all follow the record,
    // even though only brightness and program count are flagged.
    EXPECT_EQ(sendUpdate(ChangeBrightness | ChangeProgramCount, kSerial), 0);
    EXPECT_EQ(child<QSlider>("brightnessSlider")->value(), 90);
    EXPECT_EQ(child<QLabel>("brightnessPercentLabel")->text(), QStringLiteral("(90%)"));
    EXPECT_EQ(comboItems(), QStringList{QStringLiteral("E")});
    EXPECT_EQ(child<QComboBox>("programCombo")->currentIndex(), 0);
    EXPECT_FALSE(child<QRadioButton>("usbDriveRadio")->isEnabled());
    EXPECT_EQ(child<QLabel>("connectionTypeLabel")->text(), QStringLiteral("WiFi Hotspot"));

    // Only the playing program changed: the list is still the refreshed one.
    m_record.programs = {{"lan", "E", "E", 0, {}, false, false}, {"usb", "U", "U", 0, {}, true, false}};
    m_record.inputMode = 0;
    m_record.connectionType = 0;
    EXPECT_EQ(sendUpdate(ChangePlaying | ChangeInputMode, kSerial), 0);
    EXPECT_TRUE(child<QRadioButton>("usbDriveRadio")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("hdmiPriorityCheck")->isChecked());
    EXPECT_EQ(child<QLabel>("connectionTypeLabel")->text(), QStringLiteral("LAN"));
    // Updates only show the record; none of them sends a request.
    EXPECT_TRUE(sent().empty()) << "an update only shows the record";
}

TEST_F(DevicePanelTest, ClosingAdvancedSettingsRereadsThePrograms)
{
    load();
    // Changed after loading, so the panel can see three programs with E playing only by reading
    // them again.
    setState(R"({"programs":[{"name":"A"},{"name":"B"},{"name":"E"}],"playing":"E"})");
    // With onDialog unset the settings dialog is rejected at once, and the panel rereads the
    // program list after it closes.
    child<QPushButton>("advancedSettingsButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return comboItems().size() == 3; }));
    EXPECT_EQ(child<QComboBox>("programCombo")->currentText(), QStringLiteral("E"));
    // The settings dialog reads the display too while it is open; only the program list matters here.
    const std::vector<std::string> requests = sent();
    EXPECT_NE(std::find(requests.begin(), requests.end(), "GET /lumaslab_api/api/get-program-list "), requests.end());
}

// The location is kept on this computer with the display's tags (the fleet view and the command line read
// it there) and nothing reaches the display; one beyond the store's bounds is refused and not kept.
TEST_F(DevicePanelTest, LocationIsKeptHereAndTheDisplayIsNotTold)
{
    // Stores a tag and the location "Hall" beforehand; an empty result means the store accepted
    // them.
    ASSERT_TRUE(ChangeDisplayLabels(kSerial, {{QStringLiteral("lobby")}, {}, QStringLiteral("Hall")}).isEmpty());
    load();
    auto* location = child<QLineEdit>("locationEdit");
    EXPECT_EQ(location->text(), QStringLiteral("Hall"));
    location->setText(QStringLiteral("  Lobby, left of the door "));
    // QLineEdit::setText clears the modified flag, so it is set again as typing would; emitting
    // editingFinished stands in for leaving the field.
    location->setModified(true);
    Q_EMIT location->editingFinished();
    // Leading and trailing spaces are trimmed before the location is kept, and the stored tags
    // stay as they were.
    EXPECT_EQ(location->text(), QStringLiteral("Lobby, left of the door"));
    EXPECT_EQ(LoadDisplayLabels().at(kSerial),
        (DisplayLabels{QStringLiteral("Lobby, left of the door"), {QStringLiteral("lobby")}}));

    // 300 characters exceed the 256 allowed; the prompt names the bound and the field reverts to
    // the kept value.
    location->setText(QString(300, u'x'));
    location->setModified(true);
    Q_EMIT location->editingFinished();
    EXPECT_TRUE(m_prompts.lastText().contains(QStringLiteral("256"))) << m_prompts.lastText().toStdString();
    EXPECT_EQ(location->text(), QStringLiteral("Lobby, left of the door")) << "what is kept, shown again";
    EXPECT_EQ(LoadDisplayLabels().at(kSerial).location, QStringLiteral("Lobby, left of the door"));
    settle();
    // Neither edit sent anything to the display.
    EXPECT_TRUE(sent().empty());

    // Still being typed when the window closes: kept all the same.
    location->setText(QStringLiteral("Lobby, right of the door"));
    location->setModified(true);
    // Destroying the panel while an edit is still modified must still store it.
    m_panel.reset();
    EXPECT_EQ(LoadDisplayLabels().at(kSerial).location, QStringLiteral("Lobby, right of the door"));
}

TEST_F(DevicePanelTest, RenameSendsTheEditedNameOrNothing)
{
    load();
    auto* nameLabel = child<QLabel>("nameLabel");
    struct Case {
        const char* label;
        // An accepted name that is too long keeps the dialog open, so the next text in the list is
        // tried.
        QStringList typed; // tried in turn; the last is the one that counts
        bool ok;
        std::vector<std::string> expected;
        int messages;
    };
    // Cancelling sends nothing. A 94-character name first shows one prompt and then sends "Hall".
    // A quote in the name is escaped in the body.
    const std::vector<Case> cases = {
        {"cancelled", {QStringLiteral("Hall")}, false, {}, 0},
        {"too long, then shortened", {QString(94, u'x'), QStringLiteral("Hall")}, true,
            {R"(PUT /api/terminal {"name": "Hall","leddescription" : ""})"}, 1},
        {"quote escaped", {QStringLiteral("Hall \"B\"")}, true,
            {R"(PUT /api/terminal {"name": "Hall \"B\"","leddescription" : ""})"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_prompts.clear();
        const QString before = nameLabel->text();
        // Stands in for the rename dialog's exec: it checks the dialog type and the prefilled
        // name, then types each text and accepts or rejects.
        onDialog = [&](QDialog& dialog) {
            EXPECT_NE(qobject_cast<CDeviceRenameDlg*>(&dialog), nullptr);
            auto* edit = ChildOf<QLineEdit>(dialog, "nameEdit");
            EXPECT_EQ(edit->text(), before);
            dialog.show();
            for (const QString& text : c.typed) {
                edit->setText(text);
                if (!c.ok) {
                    dialog.reject();
                    break;
                }
                dialog.accept();
                if (text != c.typed.back()) {
                    EXPECT_TRUE(dialog.isVisible()) << "stays open";
                }
            }
            // Returned as exec would return it, so the panel sees Accepted or Rejected.
            return dialog.result();
        };
        child<QToolButton>("renameButton")->click();
        settle();
        EXPECT_EQ(sent(), c.expected);
        EXPECT_EQ(nameLabel->text(), c.ok ? c.typed.back() : before);
        ASSERT_EQ(static_cast<int>(m_prompts.shown().size()), c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(m_prompts.lastText(), QStringLiteral("The name is too long."));
            EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Lumaslab"));
        }
    }
}

TEST_F(DevicePanelTest, FactoryResetRunsBehindTheProgressDialogAndReportsTheRestart)
{
    // Records the notices the panel sends to the main window for the rest of the test.
    NoticeRecorder mainWindow;
    load();
    // Cancelled options: nothing happens.
    onDialog = [](QDialog& dialog) {
        EXPECT_NE(qobject_cast<CResetOptionsDlg*>(&dialog), nullptr);
        return int(QDialog::Rejected);
    };
    child<QPushButton>("factoryResetButton")->click();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(mainWindow.records.empty());

    QString finalText;
    bool closeShown = false;
    // The options dialog defaults to keeping no network and using the custom wallpaper; the script
    // ticks keep network. The progress dialog is run until its close button shows, and its final
    // status text is recorded.
    onDialog = [&](QDialog& dialog) {
        if (qobject_cast<CResetOptionsDlg*>(&dialog)) {
            auto* keep = ChildOf<QCheckBox>(dialog, "keepNetworkCheck");
            EXPECT_FALSE(keep->isChecked());
            EXPECT_TRUE(ChildOf<QCheckBox>(dialog, "customWallpaperCheck")->isChecked());
            keep->setChecked(true);
            dialog.accept();
            return dialog.result();
        }
        EXPECT_NE(qobject_cast<CProgressBarDlg*>(&dialog), nullptr);
        dialog.show();
        auto* close = ChildOf<QPushButton>(dialog, "closeButton");
        closeShown = WaitUntil([&] { return close->isVisible(); });
        finalText = ChildOf<QLabel>(dialog, "statusLabel")->text();
        close->click();
        return dialog.result();
    };
    child<QPushButton>("factoryResetButton")->click();
    EXPECT_TRUE(closeShown);
    EXPECT_EQ(finalText, ResetFinishedText());
    // No custom wallpaper is stored, so none goes.
    const std::vector<std::string> requests = sent();
    ASSERT_EQ(requests.size(), 3u);
    // rfind with position 0 is a prefix test: the clock write must turn automatic time on.
    EXPECT_EQ(requests[0].rfind("PUT /api/rtc {\"isautotime\":1,", 0), 0u) << requests[0];
    EXPECT_EQ(requests[1], R"(PUT /api/lanschedule {"commandSchedule":[],"contentsSchedule": []})");
    EXPECT_EQ(
        requests[2], R"(POST /lumaslab_api/api/reset {"keep-network-setting": true,"use-custom-wallpaper": true})");
    // One lost notice for the display's serial, because the display restarts after a reset.
    ASSERT_EQ(mainWindow.records.size(), 1u);
    EXPECT_EQ(mainWindow.records[0].sn, kSerial);
    EXPECT_EQ(mainWindow.records[0].action, ActionLost);

    // A display that refuses every request was not reset: the dialog says so and its row stays.
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"status":503})"));
    closeShown = false;
    child<QPushButton>("factoryResetButton")->click();
    EXPECT_TRUE(closeShown);
    EXPECT_EQ(
        finalText, QStringLiteral("The device was not reset: it did not answer the reset request or refused it."));
    EXPECT_EQ(mainWindow.records.size(), 1u) << "no restart reported";
}

TEST_F(DevicePanelTest, ResetWorkReportsItsProgressAndSendsTheWallpaperFirst)
{
    const QString picture = QDir(m_data.path()).filePath(QStringLiteral("wall.png"));
    ASSERT_TRUE(WriteFile(picture, QByteArray(3000, 'p')));
    const std::string upload = "POST /lumaslab_api/utils/upload?base-dir=app-home-location";
    const std::string clock = "PUT /api/rtc";
    const std::string schedule = "PUT /api/lanschedule";
    const std::string reset = "POST /lumaslab_api/api/reset";
    struct Case {
        ResetChoices choices;
        bool wallpaperStored;
        std::vector<std::string> requests; // method and path
        QByteArray resetBody;
    };
    // The first choice keeps the network setting and the second uses the custom wallpaper, as the
    // reset bodies show. The upload goes first only when a wallpaper is stored and chosen;
    // choosing the wallpaper with none stored still sets the flag.
    const Case cases[] = {
        {{false, false}, true, {clock, schedule, reset}, "{}"},
        {{false, true}, true, {upload, clock, schedule, reset}, R"({"use-custom-wallpaper": true})"},
        {{true, true}, false, {clock, schedule, reset},
            R"({"keep-network-setting": true,"use-custom-wallpaper": true})"},
    };
    load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resetBody.toStdString());
        ASSERT_TRUE(
            SaveWallpaper(c.wallpaperStored ? std::vector{NewWallpaperRow(picture)} : std::vector<WallpaperRow>{},
                c.wallpaperStored));
        ProgressRecorder progress;
        // Sends the work's progress to the recorder instead of a progress dialog.
        m_panel->SetProgressWindow(progress.window);
        ResetChoices choices = c.choices;
        m_panel->StartTask(&choices);
        // Cleared right after the start: had the work kept reading through the pointer, every body
        // would come out as {}.
        choices = {}; // the work took its own copy
        ASSERT_TRUE(WaitUntil([&] { return progress.finished(); }));
        EXPECT_EQ(progress.steps,
            (std::vector<ProgressRecorder::Step>{{40, "Resetting device"}, {100, "Resetting device"},
                {240,
                    "The device has been reset, it will automatically reboot. If you lose connection to the device, "
                    "re-connect after it restarts."}}));
        const QList<SimRequest> requests = m_sim->takeHttpRequests();
        std::vector<std::string> seen;
        for (const SimRequest& request : requests)
            seen.push_back(QString(request.method + u' ' + request.path).toStdString());
        EXPECT_EQ(seen, c.requests);
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests.back().body, c.resetBody);
    }
}

// The clock and schedule requests go before the reset request, which restarts the display: slow, silent,
// refusing only the reset or answering again, the closing text says what changed on the display.
TEST_F(DevicePanelTest, ResetSaysWhatChangedBeforeARefusal)
{
    load();
    ScheduleItem entry;
    entry.program = "A";
    entry.start = AutomationDate::fromParts(2030, 2, 18, 7, 30);
    entry.end = AutomationDate::fromParts(2030, 2, 18, 9, 30);
    const QString notReset
        = QStringLiteral("The device was not reset: it did not answer the reset request or refused it.");
    struct Case {
        const char* faults;
        QString text;
        bool changedBefore; // not reset, but its clock follows the PC and its schedule is empty
    };
    const Case cases[] = {
        {R"({"delayMs":1000})", ResetFinishedText(), false},
        {R"({"reset":true})", notReset, false},
        {R"({"status":503,"paths":["/lumaslab_api/api/reset"]})",
            notReset
                + QStringLiteral(" Before that, its clock was set to follow this computer's and its schedule was "
                                 "cleared."),
            true},
        {"{}", ResetFinishedText(), false},
    };
    // Counts the resets expected so far, since the simulated display keeps its total across cases.
    int resets = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        // Faults are cleared so the setup requests below succeed, and a fresh schedule and manual
        // clock are in place before each case.
        ASSERT_TRUE(m_sim->setFaults(kLobby, "{}"));
        setState(R"({"isautotime":0})");
        CTerminalInterfaceEx display(&m_record);
        ASSERT_TRUE(display.SetSchedule({entry}));
        ASSERT_TRUE(m_sim->setFaults(kLobby, c.faults));
        ProgressRecorder progress;
        m_panel->SetProgressWindow(progress.window);
        ResetChoices choices{true, false};
        m_panel->StartTask(&choices);
        ASSERT_TRUE(WaitUntil([&] { return progress.finished(); }));
        EXPECT_EQ(progress.steps.back(), (ProgressRecorder::Step{kProgressFinishedWithMessage, c.text.toStdString()}));
        ASSERT_TRUE(m_sim->setFaults(kLobby, "{}"));
        const QJsonObject state = m_sim->display(kLobby);
        // Only the reset-finished text counts as a reset. Otherwise the schedule is empty and
        // automatic time is on exactly when the case says the clock and schedule requests had gone
        // through.
        const bool reset = c.text == ResetFinishedText();
        if (reset)
            ++resets;
        EXPECT_EQ(state[u"resets"].toInt(), resets);
        if (!reset) {
            EXPECT_EQ(state[u"schedule"].toObject()[u"contentsSchedule"].toArray().isEmpty(), c.changedBefore);
            EXPECT_EQ(state[u"isautotime"].toInt() == 1, c.changedBefore);
        }
    }
}

TEST_F(DevicePanelTest, IdentityShowsNameAndSerialNumberOnTheDisplay)
{
    m_record.name = "Lobby";
    m_record.sn = "LX10000001";
    CIdentityDlg dialog(nullptr, m_queues.of(m_record));
    dialog.show();
    ChildOf<QPushButton>(dialog, "showIdentityButton")->click();
    // The input switch, then an offset reset, then a program whose text is the name and serial on
    // two lines, with at least 180 ms before each of the second and third requests.
    const QList<SimRequest> requests = awaitRequests(3);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(RequestLine(requests[0]), kDvi);
    EXPECT_EQ(RequestLine(requests[1]), R"(POST /lumaslab_api/api/set-offset {"x": 0, "y": 0})");
    EXPECT_EQ(requests[2].method, QStringLiteral("POST"));
    EXPECT_EQ(requests[2].path, QStringLiteral("/api/program/%24SYS%24.vsn"));
    Json::Value program;
    ASSERT_TRUE(ParseJson(requests[2].body.toStdString(), program));
    EXPECT_EQ(
        program["Programs"]["Program"]["Pages"][0]["Regions"][0]["Items"][0]["Text"].asString(), "Lobby\nLX10000001");
    for (int i = 1; i < 3; ++i)
        EXPECT_GE(requests[i - 1].time.msecsTo(requests[i].time), 180) << "pause before request " << i;
    EXPECT_EQ(ChildOf<QLabel>(dialog, "identityNameLabel")->text(), QStringLiteral("Lobby"));
    EXPECT_EQ(ChildOf<QLabel>(dialog, "identitySerialLabel")->text(), QStringLiteral("LX10000001"));

    // Closed during its pauses, by the button or by Escape: the dialog closes at once and the display still
    // gets the whole identity, never only its own content.
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Close");
        // The dialog is closed during its pauses; it must hide at once while all three requests
        // still reach the display.
        ChildOf<QPushButton>(dialog, "showIdentityButton")->click();
        if (byEscape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            ChildOf<QPushButton>(dialog, "closeButton")->click();
        EXPECT_FALSE(dialog.isVisible());
        const QList<SimRequest> closing = awaitRequests(3);
        ASSERT_EQ(closing.size(), 3);
        EXPECT_EQ(closing[2].path, QStringLiteral("/api/program/%24SYS%24.vsn"));
        dialog.show();
    }

    // Nothing is claimed for a display that did not take it.
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"status":503})"));
    ChildOf<QPushButton>(dialog, "showIdentityButton")->click();
    settle();
    EXPECT_EQ(ChildOf<QLabel>(dialog, "identityNameLabel")->text(), DisplayStatus::NoAnswerText());
    EXPECT_TRUE(ChildOf<QLabel>(dialog, "identitySerialLabel")->text().isEmpty());
}

// A simulated display needs no network: the panel works on its record.
TEST(DevicePanelSimulatedTest, SimulatedDisplayIsServedFromItsRecord)
{
    NoticeRecorder mainWindow;
    ScriptedPrompts prompts;
    DeviceItem record;
    DeviceQueues queues;
    std::function<int(QDialog&)> onDialog;
    // No network or simulator is set up: every change lands in the record itself.
    CDeviceConfigDlg panel(nullptr, prompts, SystemClock(), queues, [&](QDialog& dialog) { return onDialog(dialog); });
    const auto settle = [&] { ASSERT_TRUE(WaitUntil([&] { return !queues.of(record).busy(); })); };
    record.sn = "LX31000001";
    record.ip = "127.0.0.1";
    record.name = "Dummy Device";
    record.model = "LX-C1";
    // The test expects this connection type to be shown as "Virtual".
    record.connectionType = 4;
    record.brightness = 50;
    record.programs = {{"lan", "Wallpaper", "Wallpaper", 100, {}, true, false}};
    panel.showDevice(&record);
    settle();
    EXPECT_EQ(ChildOf<QSlider>(panel, "brightnessSlider")->value(), 50);
    EXPECT_EQ(ChildOf<QComboBox>(panel, "programCombo")->currentText(), QStringLiteral("Wallpaper"));
    EXPECT_EQ(ChildOf<QLabel>(panel, "connectionTypeLabel")->text(), QStringLiteral("Virtual"));
    EXPECT_EQ(ChildOf<QLabel>(panel, "ipAddressLabel")->text(), QStringLiteral("127.0.0.1"));

    // The drag's last position, 70, is written straight into the record.
    Drag(ChildOf<QSlider>(panel, "brightnessSlider"), {60, 70});
    settle();
    EXPECT_EQ(record.brightness, 70);

    onDialog = [](QDialog& dialog) {
        ChildOf<QLineEdit>(dialog, "nameEdit")->setText(QStringLiteral("Hall"));
        dialog.accept();
        return dialog.result();
    };
    // The rename changes the record and sends the main window a notice carrying the new name.
    ChildOf<QToolButton>(panel, "renameButton")->click();
    settle();
    EXPECT_EQ(record.name, "Hall");
    ASSERT_EQ(mainWindow.records.size(), 1u);
    EXPECT_EQ(mainWindow.records[0].name, "Hall");

    bool finished = false;
    onDialog = [&](QDialog& dialog) {
        if (qobject_cast<CResetOptionsDlg*>(&dialog)) {
            dialog.accept();
            return dialog.result();
        }
        dialog.show();
        auto* close = ChildOf<QPushButton>(dialog, "closeButton");
        finished = WaitUntil([&] { return close->isVisible(); });
        close->click();
        return dialog.result();
    };
    // The reset finishes behind the progress dialog, and a second notice reports the display as
    // lost.
    ChildOf<QPushButton>(panel, "factoryResetButton")->click();
    EXPECT_TRUE(finished);
    ASSERT_EQ(mainWindow.records.size(), 2u);
    EXPECT_EQ(mainWindow.records[1].action, ActionLost);
}

} // namespace
