/*
 * Tests the main window's device list as notices about displays and groups arrive, checking the
 * rows, the panel shown, the first refresh each display gets and the fleet overview that follows
 * the window. Notices come in through NotifyMainWindow or a raw window message. The window is
 * built from MainWindowServices, holding scripted prompts, a recording desktop and hooks the
 * fixtures replace. loadGroups decides which groups the window reads, queueFirstRefresh records
 * each refresh and may hold it open, and runDialog lets a test answer modal dialogs in place of a
 * user. One case reruns a test of this binary in child processes on configured offscreen screens,
 * and the commands fixture uses the real group store and a fixed clock.
 */
#include "ScriptedPrompts.h"
#include "config/CDeviceConfigDlg.h"
#include "devices/DeviceNotice.h"
#include "devices/VirtualDevice.h"
#include "fleet/CFleetDlg.h"
#include "fleet/FleetTableModel.h"
#include "groups/CCascadeWizardDlg.h"
#include "groups/GroupItem.h"
#include "groups/GroupStore.h"
#include "shell/CWinLumaslabDlg.h"
#include "shell/Clock.h"

#include "ChildProcess.h"
#include "DialogPicture.h"
#include "TestClock.h"
#include "TestEnv.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QKeySequence>
#include <QLineEdit>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <future>

namespace {

// A found display with a fresh heartbeat count. Callers change action, missingHeartBeatCount or ip
// to turn it into a lost, silent or differently addressed notice.
DeviceInfo Display(const std::string& sn, const std::string& name, const std::string& model = "LX-C1")
{
    DeviceInfo record;
    record.sn = sn;
    record.name = name;
    record.model = model;
    // A simulated address: activating the row loads the device panel, which must not reach out.
    record.ip = "127.0.0.10";
    record.action = ActionFound;
    record.missingHeartBeatCount = 0;
    return record;
}

// A group notice whose members carry only their serial numbers. The model "Group" is what its row
// shows in the model column.
GroupItem Group(const std::string& sn, const std::string& name, const std::vector<std::string>& members, int action)
{
    GroupItem group;
    group.sn = sn;
    group.name = name;
    group.model = "Group";
    group.type = RecordGroup;
    group.action = action;
    for (const std::string& member : members) {
        DeviceItem record;
        record.sn = member;
        group.members.push_back(record);
    }
    return group;
}

class MainWindowTest : public testing::Test {
protected:
    // The window is created last, after the services are set up. Its refresh hook reads m_window
    // only when a refresh is queued, which happens after the window exists.
    MainWindowTest()
    {
        MainWindowServices services(m_prompts, m_desktop, m_counter, SystemClock());
        // Copies m_groups at each call, so a test changes what the window sees as stored groups by
        // editing m_groups before sending the notice.
        services.loadGroups = [this] { return m_groups; };
        services.queueFirstRefresh
            = [this](DeviceItem& record, const WindowHandle& window, std::function<void()> finished) {
                  m_refreshed.push_back(record.sn);
                  // Every refresh must be aimed at the window's own message target.
                  EXPECT_EQ(window, m_window->messageTarget());
                  // Finishing at once lets the next queued refresh start. Otherwise the callback
                  // is kept so a test can end refreshes in an order of its choosing.
                  if (m_finishRefreshes)
                      finished();
                  else
                      m_unfinished.push_back(std::move(finished));
              };
        m_window = std::make_unique<CWinLumaslabDlg>(services);
        m_list = m_window->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
    }

    // The rows as "name|model|sn".
    QStringList rows() const
    {
        QStringList result;
        for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = m_list->topLevelItem(row);
            // Columns 0, 1 and 2 hold name, model and serial number.
            result << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
        }
        return result;
    }

    ScriptedPrompts m_prompts;
    RecordingDesktop m_desktop;
    VirtualDeviceCounter m_counter;
    std::map<std::string, GroupItem> m_groups;
    std::vector<std::string> m_refreshed;
    bool m_finishRefreshes = true; // else they wait in m_unfinished
    std::vector<std::function<void()>> m_unfinished;
    // Members are destroyed in reverse order, so the window goes before the prompts, desktop and
    // counter it was given.
    std::unique_ptr<CWinLumaslabDlg> m_window;
    QTreeWidget* m_list = nullptr;
};

TEST_F(MainWindowTest, NoticesForOneSerialGiveOneRowAndOneFirstRefresh)
{
    NotifyMainWindow(Display("LX1", "Lobby"));
    // The second notice comes from another thread, as discovery's do.
    std::future<void> sent = std::async(std::launch::async, [] { NotifyMainWindow(Display("LX1", "Lobby east")); });
    // WaitUntil keeps the event loop turning while the other thread's notice is handled, and stops
    // once that thread has returned.
    ASSERT_TRUE(WaitUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    NotifyMainWindow(Display("LX2", "Window", "LX-A1"));
    // Two notices for LX1 give a single row that carries the later name.
    EXPECT_EQ(rows(), QStringList({QStringLiteral("Lobby east|LX-C1|LX1"), QStringLiteral("Window|LX-A1|LX2")}));
    // Both at one address: the second refresh waits for the first to end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_refreshed.size() == 2; }, 2000));
    EXPECT_EQ(m_refreshed, (std::vector<std::string>{"LX1", "LX2"}));
    // The test expects a canvas width of 1920 for a notice that sets none.
    EXPECT_EQ(m_window->devices().at(QStringLiteral("LX1")).canvasWidth, 1920);
}

TEST_F(MainWindowTest, InvalidNoticesChangeNothing)
{
    // Each text is sent raw as a device notice: one is not JSON, one has an empty serial, one has
    // no serial and one has a number as its serial. The pointer travels in the message's last
    // argument.
    for (const char* text : {"not json", R"({"sn":""})", R"({"name":"x"})", R"({"sn":12})"})
        SendWindowMessage(m_window->messageTarget(), WM_DEVICE_NOTICE, 1, reinterpret_cast<std::intptr_t>(text));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(m_window->devices().empty());
}

TEST_F(MainWindowTest, GroupHidesItsMembersAndDissolvingReleasesThem)
{
    NotifyMainWindow(Display("LX1", "A"));
    NotifyMainWindow(Display("LX2", "B"));
    NotifyMainWindow(Display("LX3", "C"));
    DeviceInfo lost = Display("LX3", "C");
    lost.missingHeartBeatCount = 3;
    // Silent three times, LX3 keeps its row here but must not be listed again when its group
    // releases it.
    NotifyMainWindow(lost); // listed, but too long silent to come back later

    m_groups["G1"] = Group("G1", "Shop", {"LX1", "LX3"}, ActionFound);
    // The group's members LX1 and LX3 lose their rows, and the group takes a row of its own.
    NotifyMainWindow(m_groups["G1"]);
    EXPECT_EQ(rows(), QStringList({QStringLiteral("B|LX-C1|LX2"), QStringLiteral("Shop|Group|G1")}));
    // A fresh notice from a grouped display still gives no row.
    NotifyMainWindow(Display("LX1", "A again"));
    EXPECT_EQ(rows().size(), 2) << "a grouped display gets no row";

    // The groups are emptied before the loss notice, so the window reads no stored group when it
    // releases the members.
    m_groups.clear();
    NotifyMainWindow(Group("G1", "Shop", {"LX1", "LX3"}, ActionLost));
    // Only LX1 returns; LX3 stays unlisted because of its heartbeat count.
    EXPECT_EQ(rows(), QStringList({QStringLiteral("B|LX-C1|LX2"), QStringLiteral("A again|LX-C1|LX1")}));
    EXPECT_EQ(m_window->visiblePanel(), CWinLumaslabDlg::Panel::StartScreen);
}

TEST_F(MainWindowTest, ThreeChecksWithoutNoticeRemoveADisplayButNotAGroup)
{
    NotifyMainWindow(Display("LX1", "A"));
    NotifyMainWindow(Group("G1", "Shop", {}, ActionFound));
    // Each check without a notice in between counts one missed heartbeat. Two leave the row, and
    // the third removes it.
    m_window->checkHeartbeats();
    m_window->checkHeartbeats();
    EXPECT_EQ(rows().size(), 2);
    m_window->checkHeartbeats();
    EXPECT_EQ(rows(), QStringList({QStringLiteral("Shop|Group|G1")}));
    // The record stays in devices(), marked lost; only its row goes.
    EXPECT_EQ(m_window->devices().at(QStringLiteral("LX1")).action, ActionLost);
}

TEST_F(MainWindowTest, ActivatingARowShowsItsPanelOrTheWarning)
{
    NotifyMainWindow(Display("LX1", "Lobby"));
    NotifyMainWindow(Display("SLX0A3F", "Old", "Glowpad"));
    NotifyMainWindow(Group("G1", "Shop", {}, ActionFound));
    DeviceItem* shown = nullptr;
    QString group;
    QObject::connect(m_window.get(), &CWinLumaslabDlg::deviceActivated, [&](DeviceItem* record) { shown = record; });
    QObject::connect(
        m_window.get(), &CWinLumaslabDlg::groupActivated, [&](DeviceTable*, const QString& sn) { group = sn; });

    // Rows are in notice order: LX1, then the Glowpad, then the group.
    Q_EMIT m_list->itemActivated(m_list->topLevelItem(0), 0);
    EXPECT_EQ(m_window->visiblePanel(), CWinLumaslabDlg::Panel::Device);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->sn, "LX1");
    auto* panel = m_window->findChild<CDeviceConfigDlg*>(QStringLiteral("devicePanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->shownDevice(), shown);

    Q_EMIT m_list->itemActivated(m_list->topLevelItem(1), 0);
    // A model the window does not support gets a warning instead of a panel.
    EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("warning"));
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Glowpad is not supported by this version of the software."));
    EXPECT_EQ(m_window->visiblePanel(), CWinLumaslabDlg::Panel::Device) << "the panels stay as they are";

    Q_EMIT m_list->itemActivated(m_list->topLevelItem(2), 0);
    EXPECT_EQ(m_window->visiblePanel(), CWinLumaslabDlg::Panel::Group);
    EXPECT_EQ(group, QStringLiteral("G1"));
}

TEST_F(MainWindowTest, LosingTheSelectedDisplayShowsTheStartScreen)
{
    NotifyMainWindow(Display("LX1", "Lobby"));
    Q_EMIT m_list->itemActivated(m_list->topLevelItem(0), 0);
    DeviceInfo lost = Display("LX1", "Lobby");
    lost.action = ActionLost;
    NotifyMainWindow(lost);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(m_window->visiblePanel(), CWinLumaslabDlg::Panel::StartScreen);
    // Listing it again queues a second first refresh, so m_refreshed reaches two entries.
    NotifyMainWindow(Display("LX1", "Lobby"));
    EXPECT_EQ(rows().size(), 1) << "listed again by a later notice";
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_refreshed.size() == 2; }, 2000));
}

// "View > Fleet Overview" lists the displays the window knows and follows its news of them.
TEST_F(MainWindowTest, FleetOverviewFollowsTheWindowsNews)
{
    NotifyMainWindow(Display("LX1", "Lobby"));
    auto* open = m_window->findChild<QAction*>(QStringLiteral("fleetOverviewAction"));
    // The overview's menu action carries the Ctrl+L shortcut.
    EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    open->trigger();
    ASSERT_NE(m_window->fleetView(), nullptr);
    const FleetTableModel& fleet = m_window->fleetView()->model();
    ASSERT_EQ(fleet.rowOf("LX1"), 0);
    NotifyMainWindow(Display("LX2", "Window"));
    // A later notice for LX1 renames its row in the overview that is already open.
    NotifyMainWindow(Display("LX1", "Lobby east"));
    ASSERT_EQ(fleet.rows().size(), 2u);
    EXPECT_EQ(fleet.row(0).name, "Lobby east");
    DeviceInfo lost = Display("LX2", "Window");
    lost.action = ActionLost;
    NotifyMainWindow(lost);
    EXPECT_EQ(fleet.row(1).state, FleetState::Lost);
    // A lost display keeps its row, and the Status column says since when it has been lost.
    EXPECT_TRUE(fleet.index(1, FleetTableModel::Status).data().toString().startsWith(QStringLiteral("Lost since ")));
    open->trigger();
    EXPECT_EQ(m_window->fleetView()->model().rows().size(), 2u) << "one view, raised again";
}

// The model column holds the widest model listed, as measured by the list's own delegate, and gives the room
// back when that display goes.
TEST_F(MainWindowTest, ModelColumnFitsTheModelsListed)
{
    // Width of a row's model cell as the list's delegate would draw it, using style options taken
    // from the list's own font and metrics.
    const auto needed = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(m_list);
        option.font = m_list->font();
        option.fontMetrics = m_list->fontMetrics();
        return m_list->itemDelegate()->sizeHint(option, m_list->model()->index(row, 1)).width();
    };
    NotifyMainWindow(Display("LX1", "Lobby"));
    // Width of the model column with only the short model listed, the baseline the column must
    // return to.
    const int narrow = m_list->columnWidth(1);
    EXPECT_LE(needed(0), narrow);
    NotifyMainWindow(Display("LX2", "Window", "LX-A1 Outdoor Portrait 1080 x 1920"));
    EXPECT_LE(needed(1), m_list->columnWidth(1));
    EXPECT_GT(m_list->columnWidth(1), narrow);
    DeviceInfo lost = Display("LX2", "Window", "LX-A1 Outdoor Portrait 1080 x 1920");
    lost.action = ActionLost;
    NotifyMainWindow(lost);
    // Once the long model is gone, the column shrinks back to the baseline.
    EXPECT_EQ(m_list->columnWidth(1), narrow);
}

// First refreshes go in turn over the displays' addresses, one at a time per address: rows a single host
// claims (sorted ahead of everything) cannot hold back the refresh of the displays listed after them.
TEST_F(MainWindowTest, FirstRefreshesTakeTurnsOverAddresses)
{
    // Every refresh callback is held in m_unfinished, so each address keeps one refresh open.
    m_finishRefreshes = false;
    for (int i = 0; i < 10; ++i) {
        DeviceInfo claimed = Display("FLOOD" + std::to_string(i), "made up");
        claimed.ip = "127.0.0.66";
        NotifyMainWindow(claimed);
    }
    DeviceInfo lobby = Display("LX1", "Lobby");
    lobby.ip = "127.0.0.11";
    NotifyMainWindow(lobby);
    DeviceInfo hall = Display("LX2", "Hall");
    hall.ip = "127.0.0.12";
    NotifyMainWindow(hall);
    EXPECT_EQ(m_refreshed, (std::vector<std::string>{"FLOOD0", "LX1", "LX2"}));

    // The flooding host's next row is refreshed once its first refresh ended; a row gone from the list
    // meanwhile is skipped.
    DeviceInfo gone = Display("FLOOD1", "made up");
    gone.ip = "127.0.0.66";
    gone.action = ActionLost;
    NotifyMainWindow(gone);
    // Three refreshes are open, one per address. FLOOD0's is the first one kept.
    ASSERT_EQ(m_unfinished.size(), 3u);
    // Ending FLOOD0's refresh frees its address. FLOOD1 has left the list, so FLOOD2 is next.
    m_unfinished.front()();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_refreshed.size() == 4; }, 2000));
    EXPECT_EQ(m_refreshed.back(), "FLOOD2");
}

// The chosen display is followed by serial number: rows that come and go above or below it, and clicks
// below the rows, never change what is highlighted or shown; when it leaves, its panel closes.
TEST_F(MainWindowTest, SelectionFollowsTheDisplayNotTheRow)
{
    // The window is shown so the mouse clicks below land on a real viewport.
    m_window->resize(900, 600);
    m_window->show();
    for (const char* sn : {"LX1", "LX2", "LX3", "LX4", "LX5"})
        NotifyMainWindow(Display(sn, sn));
    auto* panel = m_window->findChild<CDeviceConfigDlg*>(QStringLiteral("devicePanel"));
    ASSERT_NE(panel, nullptr);
    // Rows are LX1 to LX5 in notice order, so row 2 is LX3.
    Q_EMIT m_list->itemClicked(m_list->topLevelItem(2), 0);
    // Checks that the display is the window's choice, fills the device panel, is the current row
    // and is the only selected row.
    const auto shownAndHighlighted = [&](const char* sn) {
        const QTreeWidgetItem* current = m_list->currentItem();
        EXPECT_EQ(m_window->selectedSn(), QString::fromLatin1(sn));
        EXPECT_EQ(m_window->visiblePanel(), CWinLumaslabDlg::Panel::Device);
        ASSERT_NE(panel->shownDevice(), nullptr);
        EXPECT_EQ(panel->shownDevice()->sn, sn);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->text(2).toStdString(), sn);
        EXPECT_TRUE(current->isSelected());
        EXPECT_EQ(m_list->selectedItems().size(), 1);
    };
    const auto leave = [&](const char* sn) {
        DeviceInfo lost = Display(sn, sn);
        lost.action = ActionLost;
        NotifyMainWindow(lost);
    };
    const auto clickBelowTheRows = [&] {
        // Clicks 20 pixels below the last row's rectangle, where there is no item.
        const QRect last = m_list->visualItemRect(m_list->topLevelItem(m_list->topLevelItemCount() - 1));
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(10, last.bottom() + 20));
    };
    shownAndHighlighted("LX3");

    leave("LX1");
    shownAndHighlighted("LX3");
    clickBelowTheRows();
    shownAndHighlighted("LX3");
    leave("LX5");
    shownAndHighlighted("LX3");
    // A group taking other displays leaves the shown one alone.
    m_groups = {{"G1", Group("G1", "Hall", {"LX2", "LX4"}, ActionFound)}};
    NotifyMainWindow(m_groups["G1"]);
    // LX1 and LX5 have left and LX2 and LX4 are now hidden, so only LX3 and the group's row
    // remain.
    EXPECT_EQ(rows().size(), 2) << rows().join(u' ').toStdString();
    shownAndHighlighted("LX3");

    leave("LX3");
    EXPECT_EQ(m_window->visiblePanel(), CWinLumaslabDlg::Panel::StartScreen);
    EXPECT_EQ(panel->shownDevice(), nullptr) << "the panel lets go of a display that left";
    EXPECT_TRUE(m_window->selectedSn().isEmpty());
    EXPECT_TRUE(m_list->selectedItems().isEmpty());
    clickBelowTheRows();
    EXPECT_TRUE(m_list->selectedItems().isEmpty()) << "a click below the rows chooses nothing";
    EXPECT_EQ(m_window->visiblePanel(), CWinLumaslabDlg::Panel::StartScreen);
}

TEST_F(MainWindowTest, WindowTitleAndCommands)
{
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Lumaslab v3.6"));
    auto* schedules = m_window->findChild<QAction*>(QStringLiteral("schedulesAction"));
    ASSERT_NE(schedules, nullptr);
    // The command is enabled with nothing chosen; triggering it only explains what to choose.
    EXPECT_TRUE(schedules->isEnabled());
    schedules->trigger();
    EXPECT_EQ(m_prompts.lastText(),
        QStringLiteral("Choose a display or a group in the device list first: its schedule opens."));
    auto* english = m_window->findChild<QAction*>(QStringLiteral("englishAction"));
    english->trigger();
    EXPECT_TRUE(english->isChecked());
}

// The window opens inside its screen's free area, and its least size leaves room for a title bar on the
// smallest screens it is made for: 1280 × 800 at 100 % and 1920 × 1080 at 200 %, which is 960 × 540.
TEST_F(MainWindowTest, OpensWithinItsScreen)
{
    const QScreen* screen = m_window->screen();
    ASSERT_NE(screen, nullptr);
    // Set by the test that runs this one on a screen of its choosing.
    const QString expected = qEnvironmentVariable("LUMASLAB_TEST_SCREEN");
    if (!expected.isEmpty()) {
        ASSERT_EQ(QStringLiteral("%1x%2").arg(screen->size().width()).arg(screen->size().height()), expected);
    }
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    const QSize frame = m_window->frameGeometry().size();
    const QSize available = screen->availableGeometry().size();
    EXPECT_LE(frame.width(), available.width());
    EXPECT_LE(frame.height(), available.height());

    constexpr int kTitleBar = 40;
    const QSize least = m_window->minimumSizeHint();
    // Worked numbers: 1920 × 1080 at 200 % is 960 × 540 logical pixels. The least height plus a
    // 40-pixel title bar must fit in 540 as well as in 800.
    for (const QSize smallest : {QSize(1280, 800), QSize(960, 540)}) {
        EXPECT_LE(least.width(), smallest.width());
        EXPECT_LE(least.height() + kTitleBar, smallest.height());
    }
}

// The window as it opens, a display's panel shown, to look at on small and scaled screens.
TEST_F(MainWindowTest, Screenshot)
{
    // The picture is taken only when a folder is configured; otherwise the test is skipped.
    if (DialogPictureFolder().isEmpty())
        GTEST_SKIP() << "set LUMASLAB_SCREENSHOT_DIR to take the picture";
    NotifyMainWindow(Display("LX1", "Lobby"));
    NotifyMainWindow(Display("LX2", "Shop window", "LX-A1"));
    NotifyMainWindow(Display("LX3", "Entrance"));
    Q_EMIT m_list->itemActivated(m_list->topLevelItem(0), 0);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    // The hold comes from the environment and adds to a 300 ms pause, giving the window time to
    // finish painting before the grab.
    QTest::qWait(qEnvironmentVariableIntValue("LUMASLAB_SCREENSHOT_HOLD_MS") + 300);
    const QString path = QDir(DialogPictureFolder()).filePath(QStringLiteral("main-window-opened.png"));
    EXPECT_TRUE(m_window->grab().save(path)) << path.toStdString();
}

// The same on screens of their own, in processes of their own: the scale is read when the application starts.
TEST(MainWindowScaleTest, OpensWithinScaledScreens)
{
    struct Case {
        int width, height; // the screen's pixels
        const char* scale;
        const char* logical; // what the window sees
    };
    // Each case pairs a screen size and scale with the logical size the child expects, for example
    // 1920 × 1080 at scale 2 seen as 960 × 540.
    const Case cases[] = {{1280, 800, "1", "1280x800"}, {1920, 1080, "2", "960x540"}};
    QTemporaryDir folder(TestWorkFolder() + QStringLiteral("/screen-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    // Kept so the platform variable can be put back afterwards. isNull tells an unset variable
    // apart from one set to an empty value.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.logical);
        // The offscreen platform reads its one screen's size from this file.
        const QString config = folder.filePath(QStringLiteral("screen-%1.json").arg(QLatin1String(test.scale)));
        ASSERT_TRUE(WriteFile(config,
            QStringLiteral(R"({"screens": [{"name": "only", "width": %1, "height": %2}]})")
                .arg(test.width)
                .arg(test.height)
                .toUtf8()));
        // These variables shape only the child, because the scale is read when an application
        // starts.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
        qputenv("QT_SCALE_FACTOR", test.scale);
        qputenv("LUMASLAB_TEST_SCREEN", test.logical);
        ChildProcess child;
        // Runs this same test binary, filtered to the single screen test.
        const bool started = child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=MainWindowTest.OpensWithinItsScreen")});
        // The variables are restored right after the start, before any ASSERT can return early and
        // leave them set for later tests.
        if (platform.isNull())
            qunsetenv("QT_QPA_PLATFORM");
        else
            qputenv("QT_QPA_PLATFORM", platform);
        qunsetenv("QT_SCALE_FACTOR");
        qunsetenv("LUMASLAB_TEST_SCREEN");
        ASSERT_TRUE(started) << child.error().toStdString();
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.output().toStdString();
        // An exit code of 0 also comes from a filter that matched no test, so the summary line
        // must report one test passed.
        EXPECT_TRUE(child.output().contains("[  PASSED  ] 1 test")) << child.output().toStdString();
    }
}

// The Group and Cascade commands, with the real group store and dialogs run by the test.
class MainWindowCommandsTest : public testing::Test {
protected:
    MainWindowCommandsTest()
    {
        MainWindowServices services(m_prompts, m_desktop, m_counter, m_clock);
        // The real store is used, so a group a command creates can be read back with LoadGroups.
        services.loadGroups = LoadGroups;
        // With no handler set, every dialog counts as cancelled.
        services.runDialog = [this](QDialog& dialog) { return onDialog ? onDialog(dialog) : int(QDialog::Rejected); };
        m_window = std::make_unique<CWinLumaslabDlg>(services);
        m_list = m_window->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
    }

    // Width 320 and the canvas width feed the cascade check: six displays 320 wide need a canvas 6
    // × 320 = 1920 wide.
    void add(const std::string& sn, const std::string& model = "LX-C1", int canvasWidth = 1920)
    {
        DeviceInfo record = Display(sn, "Display " + sn, model);
        record.width = 320;
        record.height = 960;
        record.default_canvas_width = canvasWidth;
        NotifyMainWindow(record);
    }
    void select(const QStringList& sns)
    {
        // Selection is by the serial number in column 2. Rows not named are deselected, and names
        // with no row are ignored.
        m_list->clearSelection();
        for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = m_list->topLevelItem(row);
            item->setSelected(sns.contains(item->text(2)));
        }
    }
    void trigger(const char* action) { m_window->findChild<QAction*>(QString::fromLatin1(action))->trigger(); }
    QStringList models() const
    {
        QStringList result;
        for (int row = 0; row < m_list->topLevelItemCount(); ++row)
            result << m_list->topLevelItem(row)->text(1);
        return result;
    }

    std::function<int(QDialog&)> onDialog;
    ScriptedPrompts m_prompts;
    RecordingDesktop m_desktop;
    VirtualDeviceCounter m_counter;
    // The fixed clock makes the new group's serial number predictable.
    const TestClock m_clock{OrdinaryMorning()};
    std::unique_ptr<CWinLumaslabDlg> m_window;
    QTreeWidget* m_list = nullptr;
};

TEST_F(MainWindowCommandsTest, GroupReplacesTheChosenDisplaysWithOneRow)
{
    for (const char* sn : {"LX1", "LX2", "LX3", "LX4"})
        add(sn);
    select({QStringLiteral("LX2")});
    trigger("groupAction");
    EXPECT_EQ(m_prompts.lastText(),
        QStringLiteral("Please select at least two devices from the device list (hold Ctrl to select multiple "
                       "devices) to make a group."));
    EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Error"));

    // Cancelling the name stores nothing.
    select({QStringLiteral("LX1"), QStringLiteral("LX2"), QStringLiteral("LX3")});
    QString proposed;
    onDialog = [&](QDialog& dialog) {
        // Reads the name the dialog proposes, then cancels.
        proposed = dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"))->text();
        return int(QDialog::Rejected);
    };
    trigger("groupAction");
    EXPECT_EQ(proposed, QStringLiteral("New Group"));
    EXPECT_TRUE(LoadGroups().empty());

    onDialog = [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("Shop"));
        // Accepting the dialog sets its result, which runDialog passes back as if the dialog had
        // been run.
        dialog.accept();
        return dialog.result();
    };
    trigger("groupAction");
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Group created successfully!"));
    const std::map<std::string, GroupItem> stored = LoadGroups();
    ASSERT_EQ(stored.size(), 1u);
    const GroupItem& group = stored.begin()->second;
    // The group's serial is built from the test clock's time.
    EXPECT_EQ(group.sn, "G20240220_10_00_00") << "made from the computer's time";
    EXPECT_EQ(group.name, "Shop");
    ASSERT_EQ(group.members.size(), 3u);
    EXPECT_EQ(group.members[0].sn, "LX1");
    EXPECT_EQ(group.members[2].sn, "LX3");
    // The three chosen displays collapse into one row, leaving LX4 and the group.
    EXPECT_EQ(models(), QStringList({QStringLiteral("LX-C1"), QStringLiteral("Group")}));
    EXPECT_EQ(m_window->visiblePanel(), CWinLumaslabDlg::Panel::StartScreen);

    // Groups among the chosen rows are left out.
    select({QStringLiteral("LX4"), QString::fromStdString(group.sn)});
    trigger("groupAction");
    EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Error"));
}

// The fleet overview shows every display, a group's members too: it makes groups through the window, and
// never of a display that belongs to one already.
TEST_F(MainWindowCommandsTest, FleetOverviewMakesAGroupOfItsChosenRows)
{
    for (const char* sn : {"LX1", "LX2", "LX3", "LX4"})
        add(sn);
    select({QStringLiteral("LX1"), QStringLiteral("LX2")});
    // Accepts with the proposed name, so the first group is named "New Group".
    onDialog = [](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    };
    trigger("groupAction");
    ASSERT_EQ(LoadGroups().size(), 1u);
    trigger("fleetOverviewAction");
    CFleetDlg* fleet = m_window->fleetView();
    ASSERT_NE(fleet, nullptr);
    auto* table = fleet->findChild<QTableView*>(QStringLiteral("fleetTable"));
    // Table rows are chosen through the overview's filter: each serial's source row is mapped to
    // the view's index before it is selected.
    const auto choose = [&](std::initializer_list<const char*> sns) {
        table->clearSelection();
        for (const char* sn : sns) {
            table->selectionModel()->select(
                fleet->filter().mapFromSource(fleet->model().index(fleet->model().rowOf(sn), 0)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    };
    // LX2 already belongs to the first group, so this group is refused and nothing is stored.
    choose({"LX2", "LX3"});
    fleet->findChild<QAction*>(QStringLiteral("makeGroupAction"))->trigger();
    EXPECT_TRUE(m_prompts.lastText().contains(QStringLiteral("belongs to the group \"New Group\" already")))
        << m_prompts.lastText().toStdString();
    EXPECT_EQ(LoadGroups().size(), 1u);

    // Neither LX3 nor LX4 is in a group, so a second group is stored.
    choose({"LX3", "LX4"});
    fleet->findChild<QAction*>(QStringLiteral("makeGroupAction"))->trigger();
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Group created successfully!"));
    EXPECT_EQ(LoadGroups().size(), 2u);
}

TEST_F(MainWindowCommandsTest, CascadeChecksTheChosenDisplays)
{
    for (int i = 1; i <= 7; ++i)
        add("LX" + std::to_string(i));
    add("LXM", "LX-A1");
    add("LXS", "LX-C1", 1600);
    NotifyMainWindow(Group("G1", "Shop", {}, ActionFound));
    bool wizardShown = false;
    onDialog = [&](QDialog& dialog) {
        // Records whether the dialog run is the cascade wizard, then cancels it.
        wizardShown = qobject_cast<CCascadeWizardDlg*>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    };
    struct Case {
        QStringList rows;
        QString caption;
        QString text; // empty: the wizard opens
    };
    const QString atLeastTwo
        = QStringLiteral("Please select at least 2 devices to cascade (hold Ctrl to select multiple devices)");
    // The group row in a selection is never counted, so G1 with LX1 counts as one display. Seven
    // displays exceed the limit of six. The model list follows row order, so LX1 comes before LXM
    // whatever order the test names them in. LXS's 1600-wide canvas is short of 6 × 320 = 1920. In
    // the last case G1 is dropped, leaving six valid displays, so the wizard opens with no prompt.
    const Case cases[] = {
        {{QStringLiteral("G1"), QStringLiteral("LX1")}, QStringLiteral("Lumaslab"), atLeastTwo},
        {{QStringLiteral("LX1"), QStringLiteral("LX2"), QStringLiteral("LX3"), QStringLiteral("LX4"),
             QStringLiteral("LX5"), QStringLiteral("LX6"), QStringLiteral("LX7")},
            QStringLiteral("Lumaslab"),
            QStringLiteral("A cascade supports at most 6 pieces. Please select no more than 6 "
                           "devices to cascade.")},
        {{QStringLiteral("LXM"), QStringLiteral("LX1")}, QStringLiteral("Error"),
            QStringLiteral("To use the cascade wizard, the devices need to be the same model. Your selected devices "
                           "are different models:\n\n\tLX1 : LX-C1\n\tLXM : LX-A1\nPlease select the same models or "
                           "make the cascade by setting the content offset in Advanced Settings manually!\n")},
        {{QStringLiteral("LX1"), QStringLiteral("LX2"), QStringLiteral("LX3"), QStringLiteral("LX4"),
             QStringLiteral("LX5"), QStringLiteral("LXS")},
            QStringLiteral("Error"),
            QStringLiteral(
                "To cascade 6 of 320 x 960 Lumaslabs, all Lumaslabs' canvas resolutions need to be at least "
                "1920 x 960. Your selected devices' resolutions are:\n\n\tLX1 : 1920 x 1080\n\tLX2 : 1920 x "
                "1080\n\tLX3 : 1920 x 1080\n\tLX4 : 1920 x 1080\n\tLX5 : 1920 x 1080\n\tLXS : 1600 x "
                "1080\n\nPlease restore the devices to their factory default state, then restart the cascade "
                "wizard.")},
        {{QStringLiteral("G1"), QStringLiteral("LX1"), QStringLiteral("LX2"), QStringLiteral("LX3"),
             QStringLiteral("LX4"), QStringLiteral("LX5"), QStringLiteral("LX6")},
            {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.join(u' ').toStdString());
        // Prompts and the wizard flag are reset before each case, so each check sees only that
        // case's outcome.
        m_prompts.clear();
        wizardShown = false;
        select(c.rows);
        trigger("cascadeAction");
        if (c.text.isEmpty()) {
            EXPECT_TRUE(m_prompts.shown().empty()) << m_prompts.lastText().toStdString();
            EXPECT_TRUE(wizardShown);
        } else {
            EXPECT_EQ(m_prompts.lastCaption(), c.caption);
            EXPECT_EQ(m_prompts.lastText(), c.text);
            EXPECT_FALSE(wizardShown);
        }
    }
}

} // namespace
