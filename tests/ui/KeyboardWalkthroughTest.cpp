#include "ScriptedPrompts.h"
#include "devices/DeviceItem.h"
#include "devices/DeviceNotice.h"
#include "devices/VirtualDevice.h"
#include "fleet/CFleetDlg.h"
#include "groups/GroupItem.h"
#include "shell/CWinLumaslabDlg.h"
#include "shell/Clock.h"

#include "DisplayNetwork.h"
#include "TestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <string>

namespace {

constexpr char kFleet[] = R"({"displays":[
    {"ip":"192.168.77.10","sn":"LX31000341","name":"Entrance","model":"LX-C1","width":288,"height":972,"brightness":40},
    {"ip":"192.168.77.11","sn":"LX31000342","name":"Lobby","model":"LX-C1","width":288,"height":972,"brightness":40}]})";

DeviceItem Display(const char* sn, const char* name, const char* ip)
{
    DeviceItem record;
    record.sn = sn;
    record.name = name;
    record.ip = ip;
    record.model = "LX-C1";
    record.width = 288;
    record.height = 972;
    record.max_width = 1920;
    record.max_height = 1080;
    record.connectionType = ConnectionNetwork;
    record.action = ActionFound;
    record.missingHeartBeatCount = 0;
    return record;
}

// A key pressed and released as the window system delivers it, to the window in front: a modal dialog
// while one is open (the test platform does not activate new windows by itself).
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* window = modal ? modal->windowHandle() : QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, key, modifiers);
}

// The main window with two simulated displays listed, driven by key events only. Modal dialogs run their
// own event loop, as they do for the user.
class KeyboardWalkthroughTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        ASSERT_TRUE(m_data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        m_network = std::make_unique<DisplayNetwork>(
            QStringList{QStringLiteral("192.168.77.10/24"), QStringLiteral("192.168.77.11/24")}, kFleet);
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        MainWindowServices services(m_prompts, m_desktop, m_counter, SystemClock());
        services.loadGroups = [] { return std::map<std::string, GroupItem>(); };
        services.queueFirstRefresh = [](DeviceItem&, const WindowHandle&, std::function<void()>) {};
        services.runDialog = [this](QDialog& dialog) {
            m_opened << dialog.windowTitle();
            if (onDialog)
                QTimer::singleShot(300, &dialog, [this] { onDialog(); });
            return dialog.exec();
        };
        m_window = std::make_unique<CWinLumaslabDlg>(services);
        m_window->resize(1000, 700);
        NotifyMainWindow(Display("LX31000341", "Entrance", "192.168.77.10"));
        NotifyMainWindow(Display("LX31000342", "Lobby", "192.168.77.11"));
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Tab until the control has the focus; false when a whole round of Tab never reaches it.
    bool tabTo(QWidget* control)
    {
        for (int i = 0; i < 60 && QApplication::focusWidget() != control; ++i)
            Press(Qt::Key_Tab);
        return QApplication::focusWidget() == control;
    }

    // A control of the device panel (the group panel has some of the same names).
    template <typename T> T* child(const char* name) const
    {
        const auto* panel = m_window->findChild<QWidget*>(QStringLiteral("devicePanel"));
        return panel ? panel->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    std::function<void()> onDialog;
    QStringList m_opened;
    QTemporaryDir m_data{TestWorkFolder() + QStringLiteral("/data-XXXXXX")};
    std::unique_ptr<DisplayNetwork> m_network;
    ScriptedPrompts m_prompts;
    RecordingDesktop m_desktop;
    VirtualDeviceCounter m_counter;
    std::unique_ptr<CWinLumaslabDlg> m_window;
};

TEST_F(KeyboardWalkthroughTest, ChooseADisplayChangeItsBrightnessAndVisitAdvancedSettings)
{
    DisplaySimulator& sim = m_network->sim();
    auto* list = m_window->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
    ASSERT_TRUE(tabTo(list));
    Press(Qt::Key_Home);
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return child<QLabel>("serialNumberLabel")->text() == QStringLiteral("LX31000342"); }));
    // What the panel reads when it shows a display is not what this test is about.
    ASSERT_TRUE(WaitUntil([&] { return sim.httpRequests().size() >= 3; }));
    QTest::qWait(500);
    sim.clearRequests();

    auto* slider = child<QSlider>("brightnessSlider");
    ASSERT_TRUE(tabTo(slider));
    const int before = slider->value();
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    Press(Qt::Key_PageUp);
    const int after = slider->value();
    EXPECT_GT(after, before);
    ASSERT_TRUE(WaitUntil([&] { return !sim.httpRequests().isEmpty(); }, 5000));
    QTest::qWait(800);
    const std::vector<std::string> sent = sim.takeRequestLines();
    ASSERT_EQ(sent.size(), 1u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[0], "POST /lumaslab_api/api/set-brightness {\"percent\":" + std::to_string(after) + "}");

    // The button's mnemonic opens the dialog and Escape closes it.
    onDialog = [] { Press(Qt::Key_Escape); };
    Press(Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return !m_opened.isEmpty(); }, 2000));
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("Advanced Settings")});
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activeModalWidget() == nullptr; }, 3000));
}

// The fleet overview by keys only: open it, choose every row, set their brightness, open one in the window.
TEST_F(KeyboardWalkthroughTest, FleetOverviewChooseAllSetTheirBrightnessAndOpenOne)
{
    DisplaySimulator& sim = m_network->sim();
    Press(Qt::Key_L, Qt::ControlModifier);
    CFleetDlg* fleet = m_window->fleetView();
    ASSERT_NE(fleet, nullptr);
    QApplication::setActiveWindow(fleet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(fleet));
    auto* table = fleet->findChild<QTableView*>(QStringLiteral("fleetTable"));
    ASSERT_TRUE(tabTo(table));
    Press(Qt::Key_A, Qt::ControlModifier);
    sim.clearRequests();

    onDialog = [] {
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_3);
        Press(Qt::Key_5);
        Press(Qt::Key_Return);
    };
    Press(Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return fleet->findChild<QLabel*>(QStringLiteral("progressLabel"))->text()
                == QStringLiteral("Set Brightness: all 2 done.");
        },
        10000));
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("Set Brightness")});
    std::vector<std::string> writes;
    for (const SimRequest& request : sim.takeHttpRequests()) {
        if (request.method == u"POST")
            writes.push_back(request.display.toStdString() + " " + RequestLine(request));
    }
    std::sort(writes.begin(), writes.end());
    EXPECT_EQ(writes,
        (std::vector<std::string>{"192.168.77.10 POST /lumaslab_api/api/set-brightness {\"percent\":35}",
            "192.168.77.11 POST /lumaslab_api/api/set-brightness {\"percent\":35}"}));

    // Return on the current row shows its display in the main window. (The test platform gives the window
    // back its activation only when asked.)
    QApplication::setActiveWindow(fleet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(fleet));
    ASSERT_EQ(QApplication::focusWidget(), table);
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_Return);
    ASSERT_NE(child<QLabel>("serialNumberLabel"), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return child<QLabel>("serialNumberLabel")->text() == QStringLiteral("LX31000341"); }));
}

} // namespace
