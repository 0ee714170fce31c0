/*
 * Drives the group configuration panel against three simulated displays and checks what it shows
 * and which HTTP writes reach each display. The fixture builds a device table that matches the
 * simulated fleet, stores groups or cascades of those devices, and shows the panel for one stored
 * record. Each action is followed by settle(), which waits until every device's queue is idle.
 * writes() returns the non-GET requests per display and clears the simulator's log, so each check
 * sees only what was sent since the last call. Dialogs the panel opens go through onDialog, which
 * each test sets to inspect or drive them; when it is unset they are rejected.
 */
#include "ScriptedPrompts.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "groups/CGroupConfigDlg.h"
#include "groups/GroupCommands.h"
#include "groups/GroupStore.h"
#include "programs/CProgramListDlg.h"
#include "schedules/CEditScheduleDlg.h"
#include "schedules/ScheduleCalendar.h"
#include "shell/CProgressBarDlg.h"
#include "shell/Clock.h"
#include "shell/DialogRunner.h"
#include "shell/TextUtil.h"

#include "DialogPicture.h"
#include "DisplayNetwork.h"
#include "TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The exact request line expected when "Own" is picked on a display; the cascade test expects it
// on the leader alone.
constexpr char kSetOwn[] = R"(POST /lumaslab_api/api/set-program {"name":"Own"})";

// Three displays; "Sale" is missing on B, "Own" is the display's own on A, C also holds a USB drive's program.
constexpr char kFleet[] = R"({"displays":[
    {"ip":"192.168.77.10","sn":"LXA","name":"Left","model":"LX-C1","width":288,"height":972,"playing":"Spring",
     "programs":[{"name":"Spring"},{"name":"Sale"},{"name":"Own","isReserved":true}]},
    {"ip":"192.168.77.11","sn":"LXB","name":"Middle","model":"LX-C1","width":288,"height":972,"playing":"Spring",
     "programs":[{"name":"Spring"},{"name":"Own"}]},
    {"ip":"192.168.77.12","sn":"LXC","name":"Right","model":"LX-C1","width":288,"height":972,"playing":"Spring",
     "programs":[{"name":"Spring"},{"name":"Sale"},{"name":"Own"},{"name":"Stick","storageType":"usb"}]}]})";

// A one-off entry: "Spring" on 2030-01-08 from 10:30 to 12:15.
ScheduleItem SpringEntry()
{
    // The schedule tests write this single entry straight to chosen displays before the panel is
    // shown, so the panel's read finds known contents.
    ScheduleItem entry;
    entry.start = AutomationDate::fromParts(2030, 1, 8, 10, 30);
    entry.end = AutomationDate::fromParts(2030, 1, 8, 12, 15);
    entry.program = "Spring";
    entry.until = AutomationDate::fromParts(1899, 12, 30);
    return entry;
}

// The fixture owns the simulated network, the device table the panel reads, the per-device queues
// and the panel itself; each test starts from a fresh instance.
class GroupPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        // One address per display in kFleet; ok() is asserted before the simulator pointer is
        // taken or used.
        m_network = std::make_unique<DisplayNetwork>(
            QStringList{QStringLiteral("192.168.77.10/24"), QStringLiteral("192.168.77.11/24"),
                QStringLiteral("192.168.77.12/24")},
            kFleet);
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        // Borrowed from m_network, which owns the simulator for the whole test.
        m_sim = &m_network->sim();
        const std::pair<const char*, const char*> displays[] = {{"LXA", "Left"}, {"LXB", "Middle"}, {"LXC", "Right"}};
        // The last part of the address starts at 10 and rises by one per display, so LXA, LXB and
        // LXC get the same addresses as their simulated counterparts in kFleet.
        int last = 10;
        for (const auto& [sn, name] : displays) {
            DeviceItem& record = m_devices[QString::fromLatin1(sn)];
            record.sn = sn;
            record.name = name;
            record.model = "LX-C1";
            record.ip = "192.168.77." + std::to_string(last++);
            record.width = 288;
            record.height = 972;
            // Zero marks the record online; tests set 3 to make members offline, and 1 for news
            // the panel treats as no newer than its own last answer.
            record.missingHeartBeatCount = 0;
        }
        // The runner lambda reads onDialog only when a dialog is run, so a test can set it after
        // SetUp; while it is empty every dialog is rejected.
        m_panel = std::make_unique<CGroupConfigDlg>(nullptr, m_prompts, SystemClock(), m_queues,
            [this](QDialog& dialog) { return onDialog ? onDialog(dialog) : int(QDialog::Rejected); });
    }

    // A stored group or cascade of these displays, in this order.
    std::string storeGroup(GroupKind kind, const std::vector<std::string>& sns)
    {
        // The seconds of the creation time come from m_stored++, so records stored in one test get
        // distinct times (10:00:00, then 10:00:01). Members keep the order given; the cascade
        // tests rely on the first one acting as the leader.
        GroupItem group = NewGroupItem(kind, kind == RecordCascade ? "Cascade 1" : "Shop",
            QDateTime(QDate(2026, 12, 13), QTime(10, 0, m_stored++)));
        for (const std::string& sn : sns)
            group.members.push_back(m_devices[ToWide(sn)]);
        // EXPECT rather than ASSERT: a failed save still returns the serial, and the later checks
        // then fail on their own.
        EXPECT_TRUE(SaveGroup(group));
        return group.sn;
    }

    // Lets a group write's progress dialog run to its closing text, keeps the text and closes it.
    static int runToTheEnd(CProgressBarDlg& progress, QString& finalText)
    {
        // The dialog is shown here because the close button is only checked for visibility, which
        // needs a shown parent; the wait allows up to 30 s for the write to finish.
        progress.show();
        auto* close = progress.findChild<QPushButton*>(QStringLiteral("closeButton"));
        EXPECT_TRUE(WaitUntil([&] { return close->isVisible(); }, 30000));
        // Read before the click, while the dialog still holds its final text.
        finalText = progress.findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
        close->click();
        return progress.result();
    }

    void show(const std::string& sn)
    {
        // Clearing first keeps requests from earlier actions out of the next writes(); the reads
        // that showGroup starts are then waited out by settle().
        m_sim->clearRequests();
        m_panel->showGroup(&m_devices, ToWide(sn));
        settle();
    }

    bool settle()
    {
        // Returns false after 15 s if a queue is still busy; most callers ignore the result and
        // let their own checks fail.
        return WaitUntil(
            [&] {
                for (auto& [key, record] : m_devices) {
                    if (m_queues.of(record).busy())
                        return false;
                }
                return true;
            },
            15000);
    }

    // What each display received since the last call, reads left out.
    std::map<std::string, Lines> writes()
    {
        // Requests keep the order the simulator logged them in, grouped by display address; a line
        // has the form of kSetOwn, method, path and body.
        std::map<std::string, Lines> byDisplay;
        for (const SimRequest& request : m_sim->httpRequests()) {
            const std::string line = RequestLine(request);
            if (!line.starts_with("GET "))
                byDisplay[request.display.toStdString()].push_back(line);
        }
        m_sim->clearRequests();
        return byDisplay;
    }

    // Texts of one column of the member list, one per row; the tests use 0 for the name, 3 for the
    // address and 4 for the status.
    QStringList column(int index) const
    {
        QStringList texts;
        const auto* list = m_panel->findChild<QTreeWidget*>(QStringLiteral("memberList"));
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            texts << list->topLevelItem(row)->text(index);
        return texts;
    }

    // Every program in the combo, in the order the panel lists it.
    QStringList offered() const
    {
        QStringList names;
        const auto* combo = child<QComboBox>("programCombo");
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
        return names;
    }

    // findChild yields nullptr when no child has that object name, so a renamed widget makes the
    // caller crash rather than fail cleanly.
    template <typename T> T* child(const char* name) const { return m_panel->findChild<T*>(QString::fromLatin1(name)); }

    // Moves a slider and lets it go, as a drag does.
    void adjust(const char* name, int value)
    {
        auto* slider = child<QSlider>(name);
        // setValue alone is not enough: the release signal is what the panel acts on, as after a
        // real drag.
        slider->setValue(value);
        Q_EMIT slider->sliderReleased();
        settle();
    }

    // Set per test to inspect or answer the dialogs the panel runs; it must return the dialog's
    // result code.
    std::function<int(QDialog&)> onDialog;
    std::unique_ptr<DisplayNetwork> m_network;
    DisplaySimulator* m_sim = nullptr;
    ScriptedPrompts m_prompts;
    DeviceTable m_devices; // outlives the queues
    DeviceQueues m_queues;
    // Declared last so it is destroyed first, before the queues and device table it was handed.
    std::unique_ptr<CGroupConfigDlg> m_panel;
    // Counts stored records so each gets a distinct creation time.
    int m_stored = 0;
};

TEST_F(GroupPanelTest, OffersTheProgramsEveryAddressedMemberHolds)
{
    const std::string group = storeGroup(RecordGroup, {"LXA", "LXB", "LXC"});
    show(group);
    EXPECT_EQ(column(0), QStringList({QStringLiteral("Left"), QStringLiteral("Middle"), QStringLiteral("Right")}));
    EXPECT_EQ(column(3),
        QStringList(
            {QStringLiteral("192.168.77.10"), QStringLiteral("192.168.77.11"), QStringLiteral("192.168.77.12")}));
    EXPECT_EQ(column(4), QStringList({QStringLiteral("Online"), QStringLiteral("Online"), QStringLiteral("Online")}));
    // "Sale" is not on B, "Own" is A's own: only "Spring" is common, and all three play it.
    EXPECT_EQ(offered(), QStringList({QStringLiteral("Spring")}));
    // Picked because every member plays "Spring", as kFleet states.
    EXPECT_EQ(child<QComboBox>("programCombo")->currentText(), QStringLiteral("Spring"));
    EXPECT_FALSE(child<QRadioButton>("usbDriveRadio")->isEnabled()) << "one USB program among three members";
    EXPECT_EQ(child<QPushButton>("dismissButton")->text(), QStringLiteral("U&ngroup"));
    EXPECT_EQ(child<QLabel>("memberCountLabel")->text(), QStringLiteral("3"));

    // A cascade offers what its leader holds; with the USB program on the leader "USB Drive" is there.
    const std::string cascade = storeGroup(RecordCascade, {"LXC", "LXB"});
    show(cascade);
    // The leader holds "Stick" too, but only the three ordinary programs are listed, in
    // alphabetical order; the USB program is reached through the radio below instead.
    EXPECT_EQ(offered(), QStringList({QStringLiteral("Own"), QStringLiteral("Sale"), QStringLiteral("Spring")}));
    EXPECT_TRUE(child<QRadioButton>("usbDriveRadio")->isEnabled());
    EXPECT_EQ(child<QPushButton>("dismissButton")->text(), QStringLiteral("Dis&miss"));
    // Showing only reads, and writes() filters reads out, so any line here would be a write caused
    // by showing.
    EXPECT_TRUE(writes().empty()) << "showing sends nothing";
}

TEST_F(GroupPanelTest, CascadeProgramAndHdmiReachTheLeaderBrightnessReachesEveryMember)
{
    // "Middle" leads; its programs are "Spring" and "Own", which the combo lists as "Own",
    // "Spring".
    const std::string cascade = storeGroup(RecordCascade, {"LXB", "LXA"});
    show(cascade);
    ASSERT_EQ(offered(), QStringList({QStringLiteral("Own"), QStringLiteral("Spring")}));
    // Index 0 is "Own"; activation, not a change of current index, is what sends the program.
    Q_EMIT child<QComboBox>("programCombo")->activated(0);
    child<QCheckBox>("hdmiPriorityCheck")->click(); // stored as on for a cascade: now off
    settle();
    // Both the program and the input mode go to the leader only; the other member gets nothing.
    EXPECT_EQ(writes(),
        (std::map<std::string, Lines>{{"192.168.77.11", {kSetOwn, R"(PUT /api/inputmode {"inputmode":"dvi"})"}}}));

    // Each member, not just the leader, gets brightness first and colour temperature second;
    // slider 55 is sent as 5500, a hundredfold step.
    adjust("brightnessSlider", 35);
    adjust("colorTemperatureSlider", 55);
    const std::map<std::string, Lines> sent = writes();
    for (const char* address : {"192.168.77.10", "192.168.77.11"}) {
        ASSERT_EQ(sent.count(address), 1u) << address;
        ASSERT_EQ(sent.at(address).size(), 3u) << address; // the colour temperature is also kept
        EXPECT_NE(sent.at(address)[0].find("35"), std::string::npos) << sent.at(address)[0];
        EXPECT_NE(sent.at(address)[1].find("5500"), std::string::npos) << sent.at(address)[1];
    }
    // The third display is not in this cascade, so it hears nothing.
    EXPECT_EQ(sent.count("192.168.77.12"), 0u);
    const GroupItem stored = LoadGroups()[cascade];
    EXPECT_EQ(stored.brightness, 35) << "the percent, as sent";
    EXPECT_EQ(stored.colorTemp, 5500);
    EXPECT_EQ(stored.program, "Own");
    EXPECT_EQ(stored.priotize_hdmi, 0);
    EXPECT_EQ(child<QLabel>("brightnessLabel")->text(), QStringLiteral("Brightness (35%)"));
    EXPECT_EQ(child<QLabel>("colorTemperatureLabel")->text(), QStringLiteral("Color Temperature (5500K)"));
}

// A cascade's "Upload": a new program is made for the whole picture, not for the leader's panel alone.
TEST_F(GroupPanelTest, CascadeUploadMakesNewProgramsAcrossEveryDisplay)
{
    // Three displays of 288 wide side by side make the expected 864 wide canvas, 972 high.
    show(storeGroup(RecordCascade, {"LXB", "LXA", "LXC"}));
    QString canvas;
    onDialog = [&](QDialog& dialog) {
        // The program list dialog is answered by pressing "add new"; any other dialog reaching
        // this runner is taken as the new-program dialog whose canvas size is read.
        if (auto* list = qobject_cast<CProgramListDlg*>(&dialog))
            list->findChild<QPushButton*>(QStringLiteral("addNewButton"))->click();
        else
            canvas = dialog.findChild<QComboBox*>(QStringLiteral("widthCombo"))->currentText() + u'x'
                + dialog.findChild<QComboBox*>(QStringLiteral("heightCombo"))->currentText();
        // Rejecting both dialogs keeps anything from being created or sent.
        return int(QDialog::Rejected);
    };
    child<QPushButton>("uploadButton")->click();
    EXPECT_EQ(canvas, QStringLiteral("864x972"));
}

TEST_F(GroupPanelTest, OfflineMembersAreShownAndSkipped)
{
    const std::string group = storeGroup(RecordGroup, {"LXA", "LXB"});
    for (auto& [key, record] : m_devices)
        record.missingHeartBeatCount = 3;
    // Three missed heartbeats make both members offline before the panel reads them.
    show(group);
    EXPECT_EQ(column(4), QStringList({QStringLiteral("Offline"), QStringLiteral("Offline")}));
    // An offline member's address is left blank, though its record still holds one.
    EXPECT_EQ(column(3), QStringList({QString(), QString()}));
    EXPECT_TRUE(offered().isEmpty());
    // With no online member nothing is sent, yet the new brightness is still saved on the group
    // record.
    adjust("brightnessSlider", 70);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(LoadGroups()[group].brightness, 70) << "only the stored record changes";

    // A member found again while the panel is shown changes its row at once.
    m_devices[QStringLiteral("LXB")].missingHeartBeatCount = 0;
    // The panel re-reads the record it is told about; the other row keeps its state.
    m_panel->memberNoticed(QStringLiteral("LXB"));
    EXPECT_EQ(column(4), QStringList({QStringLiteral("Offline"), QStringLiteral("Online")}));
    EXPECT_EQ(column(3), QStringList({QString(), QStringLiteral("192.168.77.11")}));
    m_devices[QStringLiteral("LXB")].missingHeartBeatCount = 3;
    m_panel->memberNoticed(QStringLiteral("LXB"));
    EXPECT_EQ(column(4), QStringList({QStringLiteral("Offline"), QStringLiteral("Offline")}));
}

TEST_F(GroupPanelTest, MembersThatDoNotAnswerAreNamed)
{
    const std::string group = storeGroup(RecordGroup, {"LXA", "LXB"});
    show(group);
    // Every request to "Middle" now answers 503 until the faults are reset to "{}".
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.11"), R"({"status":503})"));
    child<QCheckBox>("hdmiPriorityCheck")->click();
    settle();
    // The note names the members that failed by display name.
    EXPECT_EQ(child<QLabel>("statusLabel")->text(), QStringLiteral("Not every display answered: Middle."));
    EXPECT_EQ(column(4), QStringList({QStringLiteral("Online"), QStringLiteral("No answer")}));
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.11"), "{}"));
    // The second click turns HDMI priority back, and a full answer clears both the note and the
    // row.
    child<QCheckBox>("hdmiPriorityCheck")->click();
    settle();
    EXPECT_TRUE(child<QLabel>("statusLabel")->text().isEmpty());
    EXPECT_EQ(column(4), QStringList({QStringLiteral("Online"), QStringLiteral("Online")}));
}

// Slow, then silent, then found again by the window: a member's row and the note follow whichever came
// last, its own answer or the window's news of it.
TEST_F(GroupPanelTest, MemberStatusFollowsItsLatestAnswerOrTheWindowsNews)
{
    const std::string group = storeGroup(RecordGroup, {"LXA", "LXB"});
    show(group);
    const QString middle = QStringLiteral("192.168.77.11");
    auto* note = child<QLabel>("statusLabel");
    // A one second delay keeps the request pending long enough for the "Working…" state to be
    // seen.
    ASSERT_TRUE(m_sim->setFaults(middle, R"({"delayMs":1000})"));
    child<QCheckBox>("hdmiPriorityCheck")->click();
    // The wait's result is checked, since the row changes back once the delayed answer lands.
    EXPECT_TRUE(WaitUntil([&] { return column(4).value(1) == QStringLiteral("Working…"); }));
    settle();
    EXPECT_EQ(column(4), QStringList({QStringLiteral("Online"), QStringLiteral("Online")}));
    EXPECT_TRUE(note->text().isEmpty());

    ASSERT_TRUE(m_sim->setFaults(middle, R"({"status":503})"));
    child<QCheckBox>("hdmiPriorityCheck")->click();
    settle();
    EXPECT_EQ(column(4), QStringList({QStringLiteral("Online"), QStringLiteral("No answer")}));
    EXPECT_EQ(note->text(), QStringLiteral("Not every display answered: Middle."));
    // News of it from before the window's last check says nothing new.
    m_devices[QStringLiteral("LXB")].missingHeartBeatCount = 1;
    m_panel->memberNoticed(QStringLiteral("LXB"));
    EXPECT_EQ(column(4).value(1), QStringLiteral("No answer"));

    // Found again by the window, before the panel asks it anything.
    ASSERT_TRUE(m_sim->setFaults(middle, "{}"));
    m_devices[QStringLiteral("LXB")].missingHeartBeatCount = 0;
    m_panel->memberNoticed(QStringLiteral("LXB"));
    EXPECT_EQ(column(4), QStringList({QStringLiteral("Online"), QStringLiteral("Online")}));
    EXPECT_TRUE(note->text().isEmpty());
    // Its next silence shows again, though its queue never heard it answer in between.
    ASSERT_TRUE(m_sim->setFaults(middle, R"({"status":503})"));
    child<QCheckBox>("hdmiPriorityCheck")->click();
    settle();
    EXPECT_EQ(column(4).value(1), QStringLiteral("No answer"));
    // Whatever its row said, the member was sent every command.
    const Lines sent = writes()["192.168.77.11"];
    EXPECT_EQ(sent.size(), 3u);
    for (const std::string& line : sent)
        EXPECT_TRUE(line.starts_with("PUT /api/inputmode ")) << line;
}

TEST_F(GroupPanelTest, DismissResetsACascadesOffsetsUngroupSendsNothing)
{
    struct Case {
        GroupKind kind;
        QString question;
        Lines expected;
    };
    // A cascade's dismissal resets each member's offset to zero; ungrouping a plain group only
    // deletes the record.
    const Case cases[] = {
        {RecordCascade, QStringLiteral("Are you sure you want to dismiss the cascade?"),
            {R"(POST /lumaslab_api/api/set-offset {"x": 0, "y": 0})"}},
        {RecordGroup, QStringLiteral("Are you sure you want to ungroup?"), {}},
    };
    for (const Case& c : cases) {
        const std::string sn = storeGroup(c.kind, {"LXA", "LXB"});
        show(sn);
        // Cleared so the prompt indexes below count only this case's prompts: the declined
        // question, the confirmed one and the completion message.
        m_prompts.clear();
        m_prompts.answerNext(UserPrompts::Answer::No);
        child<QPushButton>("dismissButton")->click();
        EXPECT_EQ(LoadGroups().count(sn), 1u) << "No keeps it";

        m_prompts.answerNext(UserPrompts::Answer::Yes);
        child<QPushButton>("dismissButton")->click();
        // The third prompt is the completion message, which appears after the writes have been
        // sent.
        ASSERT_TRUE(WaitUntil([&] { return m_prompts.shown().size() == 3; }, 15000));
        EXPECT_EQ(m_prompts.shown()[1].text, c.question);
        EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Operation completed successfully!"));
        EXPECT_EQ(LoadGroups().count(sn), 0u);
        const std::map<std::string, Lines> sent = writes();
        if (c.expected.empty()) {
            EXPECT_TRUE(sent.empty());
        } else {
            EXPECT_EQ(
                sent, (std::map<std::string, Lines>{{"192.168.77.10", c.expected}, {"192.168.77.11", c.expected}}));
        }
    }
}

TEST_F(GroupPanelTest, CommandsWithoutATargetDecline)
{
    // A stored group with no members at all: uploading has no leader to work with.
    GroupItem empty = NewGroupItem(RecordGroup, "Empty", QDateTime(QDate(2026, 1, 1), QTime(1, 0)));
    ASSERT_TRUE(SaveGroup(empty));
    show(empty.sn);
    EXPECT_EQ(child<QLabel>("memberCountLabel")->text(), QStringLiteral("0"));
    child<QPushButton>("uploadButton")->click();
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("The leading Lumaslab is offline."));
    EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Warning"));

    // A cascade whose leading display the window does not know.
    const std::string cascade = storeGroup(RecordCascade, {"LXA", "LXB"});
    // The stored cascade still names LXA first, but the device table no longer has it, which the
    // panel reports the same way as an offline leader.
    m_devices.erase(QStringLiteral("LXA"));
    show(cascade);
    m_prompts.clear();
    child<QPushButton>("uploadButton")->click();
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("The leading Lumaslab is offline."));
    EXPECT_TRUE(writes().empty());
}

// The group's schedule: read from every member, written to every member behind the progress dialog, and
// the final text counts only the members that took it.
TEST_F(GroupPanelTest, ScheduleIsReadFromAndWrittenToEveryMember)
{
    const std::string group = storeGroup(RecordGroup, {"LXA", "LXB", "LXC"});
    const ScheduleItem entry = SpringEntry();
    // Two members hold the entry, one holds nothing: the members disagree.
    for (const char* sn : {"LXA", "LXB"}) {
        // Written straight to the displays, bypassing the panel, so the panel's read finds two
        // members with the entry and one with none.
        CTerminalInterfaceEx device(&m_devices[QString::fromLatin1(sn)]);
        ASSERT_TRUE(device.SetSchedule({entry}));
    }
    show(group);

    QString notice;
    QString finalText;
    // Starts at 99 so a dialog that never ran cannot pass the size checks.
    std::size_t entries = 99;
    std::function<void(CEditScheduleDlg&)> inEditor;
    onDialog = [&](QDialog& shown) {
        // Writing a schedule is shown behind a progress dialog, which is run to its end here;
        // every other dialog must be the schedule editor.
        if (auto* progress = qobject_cast<CProgressBarDlg*>(&shown))
            return runToTheEnd(*progress, finalText);
        auto* editor = qobject_cast<CEditScheduleDlg*>(&shown);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return int(QDialog::Rejected);
        // The editor loads the members' schedules after it opens; reading its list any earlier
        // would see nothing.
        EXPECT_TRUE(WaitUntil([&] { return editor->loaded(); }, 15000));
        const auto* stack = editor->findChild<QStackedWidget*>(QStringLiteral("listStack"));
        notice = stack->currentWidget() == editor->findChild<QWidget*>(QStringLiteral("noticePage"))
            ? editor->findChild<QLabel*>(QStringLiteral("noticeLabel"))->text()
            : QString();
        entries = editor->schedule().size();
        // A later part of the test sets this hook to press buttons once the editor is loaded.
        if (inEditor)
            inEditor(*editor);
        return int(QDialog::Rejected);
    };
    child<QPushButton>("scheduleButton")->click();
    EXPECT_EQ(notice, QStringLiteral("The schedules across the devices in this group are inconsistent."));
    // When members disagree the editor starts with an empty list rather than picking one member's
    // entries.
    EXPECT_EQ(entries, 0u);

    // "Set Schedule" writes the (empty) list to every member; one member refuses and is named.
    ASSERT_TRUE(m_sim->setFaults(
        QStringLiteral("192.168.77.11"), R"({"status":503,"paths":["/api/lanschedule"],"methods":["PUT"]})"));
    m_sim->clearRequests();
    inEditor = [](CEditScheduleDlg& editor) {
        editor.findChild<QPushButton*>(QStringLiteral("setScheduleButton"))->click();
    };
    child<QPushButton>("scheduleButton")->click();
    EXPECT_TRUE(finalText.contains(QStringLiteral("Middle"))) << finalText.toStdString();
    EXPECT_FALSE(finalText.contains(QStringLiteral("Program Scheduled on 3 devices Successfully")));
    std::map<std::string, int> writesTo;
    for (const SimRequest& request : m_sim->httpRequests()) {
        if (request.method == u"PUT" && request.path == u"/api/lanschedule")
            ++writesTo[request.display.toStdString()];
    }
    // One write per display, the refusing one included: a refusal is not retried.
    EXPECT_EQ(writesTo, (std::map<std::string, int>{{"192.168.77.10", 1}, {"192.168.77.11", 1}, {"192.168.77.12", 1}}));

    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.11"), "{}"));
    // The hook still presses "Set Schedule", so the empty list is written to all three again, now
    // without a fault.
    child<QPushButton>("scheduleButton")->click();
    EXPECT_EQ(finalText, QStringLiteral("Program Scheduled on 3 devices Successfully"));
    inEditor = {};
    child<QPushButton>("scheduleButton")->click();
    // With the hook cleared the editor just opens, and every member now holds the empty list
    // written above.
    EXPECT_EQ(notice, QStringLiteral("There is no program scheduled on the devices in this group."));

    // A cascade whose leading display is offline declines.
    const std::string cascade = storeGroup(RecordCascade, {"LXA", "LXB"});
    // The cascade's first member is marked offline, so scheduling declines before opening the
    // editor.
    m_devices[QStringLiteral("LXA")].missingHeartBeatCount = 3;
    show(cascade);
    m_prompts.clear();
    child<QPushButton>("scheduleButton")->click();
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("The leading Lumaslab is offline."));
}

// A member whose schedule could not be read is not taken for one with no entries: the group's list is the
// one the others told, "Set Schedule" writes it to them only, and the silent member keeps its own entries.
TEST_F(GroupPanelTest, ScheduleOfAMemberThatWasNotReadIsNeverOverwritten)
{
    const std::string group = storeGroup(RecordGroup, {"LXA", "LXB", "LXC"});
    const ScheduleItem entry = SpringEntry();
    for (const char* sn : {"LXA", "LXB", "LXC"}) {
        CTerminalInterfaceEx device(&m_devices[QString::fromLatin1(sn)]);
        ASSERT_TRUE(device.SetSchedule({entry}));
    }
    // Requests to the schedule read path on the third display fail, whatever the method, while its
    // writes would still succeed.
    ASSERT_TRUE(
        m_sim->setFaults(QStringLiteral("192.168.77.12"), R"({"status":503,"paths":["/api/lanschedule.json"]})"));
    show(group);

    std::size_t entries = 99;
    bool settable = false;
    QString finalText;
    onDialog = [&](QDialog& shown) {
        if (auto* progress = qobject_cast<CProgressBarDlg*>(&shown))
            return runToTheEnd(*progress, finalText);
        auto* editor = qobject_cast<CEditScheduleDlg*>(&shown);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return int(QDialog::Rejected);
        EXPECT_TRUE(WaitUntil([&] { return editor->loaded(); }, 15000));
        entries = editor->schedule().size();
        auto* set = editor->findChild<QPushButton*>(QStringLiteral("setScheduleButton"));
        settable = set->isEnabled();
        if (settable)
            set->click();
        return int(QDialog::Rejected);
    };
    m_sim->clearRequests();
    child<QPushButton>("scheduleButton")->click();
    // The two readable members agree on one entry, and the unread member does not turn the group's
    // list into an inconsistent or empty one.
    EXPECT_EQ(entries, 1u) << "the answering members' entry, not an empty list";
    ASSERT_TRUE(settable);
    std::map<std::string, int> writesTo;
    for (const SimRequest& request : m_sim->httpRequests()) {
        if (request.method == u"PUT" && request.path == u"/api/lanschedule")
            ++writesTo[request.display.toStdString()];
    }
    // Only the members that were read get the write; the third is left out.
    EXPECT_EQ(writesTo, (std::map<std::string, int>{{"192.168.77.10", 1}, {"192.168.77.11", 1}}));
    EXPECT_TRUE(finalText.contains(QStringLiteral("its schedule could not be read, so it was left as it was")))
        << finalText.toStdString();
    // The simulator's stored schedule for the third display still holds its single entry.
    EXPECT_EQ(
        m_sim->display(QStringLiteral("192.168.77.12")).value(u"schedule")[u"contentsSchedule"].toArray().size(), 1);
}

TEST_F(GroupPanelTest, GroupPanelScreenshot)
{
    // Runs only when a picture folder is configured; otherwise the test is skipped rather than
    // failed.
    if (DialogPictureFolder().isEmpty())
        GTEST_SKIP() << "set LUMASLAB_SCREENSHOT_DIR to take the picture";
    const std::string group = storeGroup(RecordGroup, {"LXA", "LXB", "LXC"});
    show(group);
    m_panel->resize(600, 500);
    m_panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.get()));
    // An unset hold variable reads as 0, leaving the 300 ms pause for the window to paint.
    QTest::qWait(qEnvironmentVariableIntValue("LUMASLAB_SCREENSHOT_HOLD_MS") + 300);
    const QString path = QDir(DialogPictureFolder()).filePath(QStringLiteral("group-panel.png"));
    // The grab is of the panel widget alone, at the 600 by 500 size set above.
    EXPECT_TRUE(m_panel->grab().save(path)) << path.toStdString();
}

} // namespace
