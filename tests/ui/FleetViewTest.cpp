#include "DialogPicture.h"
#include "ScriptedPrompts.h"

#include "DisplayNetwork.h"
#include "TestClock.h"
#include "TestEnv.h"
#include "comm/DeviceQueue.h"
#include "devices/DeviceTables.h"
#include "fleet/CFleetDlg.h"
#include "fleet/FleetTableModel.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

namespace {

// Three displays: a bright one in the window, a dim one in the lobby, and one at the back that answers
// nothing.
const char* const kFleet = R"({"displays":[
    {"ip":"192.168.77.10","sn":"LXF1","name":"Window","model":"LX-C1","brightness":90,"colorTemperature":6500,
     "programs":[{"name":"Spring Sale"}],"playing":"Spring Sale"},
    {"ip":"192.168.77.11","sn":"LXF2","name":"Lobby","model":"LX-A1","brightness":30,"colorTemperature":5000,
     "inputMode":"hdmi"},
    {"ip":"192.168.77.12","sn":"LXF3","name":"Back","model":"LX-C1","brightness":60,
     "faults":{"status":503}}]})";

QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

class FleetViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        m_network = std::make_unique<DisplayNetwork>(
            QStringList{QStringLiteral("192.168.77.10/24"), QStringLiteral("192.168.77.11/24"),
                QStringLiteral("192.168.77.12/24")},
            kFleet);
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        for (const auto& [sn, name, ip] : {std::tuple{"LXF1", "Window", "192.168.77.10"},
                 std::tuple{"LXF2", "Lobby", "192.168.77.11"}, std::tuple{"LXF3", "Back", "192.168.77.12"}}) {
            DeviceItem& record = m_records[QString::fromLatin1(sn)];
            record.sn = sn;
            record.name = name;
            record.ip = ip;
            record.model = "LX-C1";
        }
        m_labels["LXF1"]
            = {QStringLiteral("Front, street side"), {QStringLiteral("window"), QStringLiteral("ground, \"new\"")}};
        m_labels["LXF2"] = {QStringLiteral("Lobby"), {QStringLiteral("Window")}};
        // Fast, so that the test need not wait; the spread is the same.
        m_view = std::make_unique<CFleetDlg>(nullptr, m_prompts, m_clock,
            FleetSources{m_records, m_queues, {}, [] { return std::vector<std::string>{"192.168.77.50"}; },
                [this] { return m_labels; }},
            500);
    }

    // The texts of a column in the order shown.
    QStringList column(int column) const
    {
        QStringList texts;
        const FleetFilterModel& shown = m_view->filter();
        for (int row = 0; row < shown.rowCount(); ++row)
            texts << shown.index(row, column).data().toString();
        return texts;
    }
    bool allRead() const
    {
        const auto& rows = m_view->model().rows();
        return std::count_if(rows.begin(), rows.end(), [](const FleetRow& row) { return row.readAt.isValid(); }) == 2
            && std::any_of(rows.begin(), rows.end(), [](const FleetRow& row) {
                   return row.sn == "LXF3" && row.state == FleetState::NotAnswering && !row.brightness;
               });
    }

    std::unique_ptr<DisplayNetwork> m_network;
    ScriptedPrompts m_prompts;
    TestClock m_clock{OrdinaryMorning(), TestClock::Flow::Runs};
    DeviceTable m_records;
    DeviceQueues m_queues;
    std::map<std::string, DisplayLabels> m_labels;
    std::unique_ptr<CFleetDlg> m_view;
};

TEST_F(FleetViewTest, RowsShowWhatEachDisplayToldAndSortAndFilter)
{
    ASSERT_TRUE(WaitUntil([&] { return allRead(); }, 20000));
    // Sorted by name: the remembered address no display answered at has no name and comes first.
    EXPECT_EQ(column(FleetTableModel::Name), Texts({"", "Back", "Lobby", "Window"}));
    EXPECT_EQ(
        column(FleetTableModel::Address), Texts({"192.168.77.50", "192.168.77.12", "192.168.77.11", "192.168.77.10"}));
    EXPECT_EQ(column(FleetTableModel::Status), Texts({"Not answering", "Not answering", "Online", "Online"}));
    EXPECT_EQ(column(FleetTableModel::Brightness), Texts({"", "", "30 %", "90 %"})) << "nothing stale or made up";
    EXPECT_EQ(column(FleetTableModel::Input), Texts({"", "", "HDMI", "Internal media"}));
    EXPECT_EQ(column(FleetTableModel::Playing), Texts({"", "", "", "Spring Sale"}));
    EXPECT_EQ(column(FleetTableModel::Tags), Texts({"", "", "Window", "window, ground, \"new\""}));

    // Numbers sort as numbers, what is not known last.
    m_view->findChild<QTableView*>(QStringLiteral("fleetTable"))
        ->sortByColumn(FleetTableModel::Brightness, Qt::DescendingOrder);
    EXPECT_EQ(column(FleetTableModel::Name).mid(0, 2), Texts({"Window", "Lobby"}));

    m_view->findChild<QLineEdit*>(QStringLiteral("filterEdit"))->setText(QStringLiteral("street"));
    EXPECT_EQ(column(FleetTableModel::Name), Texts({"Window"})) << "by location";
    m_view->findChild<QLineEdit*>(QStringLiteral("filterEdit"))->setText(QStringLiteral("77.1"));
    EXPECT_EQ(column(FleetTableModel::Name).size(), 3) << "by address";
    m_view->findChild<QLineEdit*>(QStringLiteral("filterEdit"))->clear();
    auto* tags = m_view->findChild<QComboBox*>(QStringLiteral("tagCombo"));
    EXPECT_EQ(tags->count(), 3) << "All tags, one 'window' in any case, the other";
    tags->setCurrentIndex(tags->findText(QStringLiteral("window"), Qt::MatchFixedString));
    EXPECT_EQ(column(FleetTableModel::Name), Texts({"Window", "Lobby"}));
}

TEST_F(FleetViewTest, ExportWritesTheRowsShownAndNothingWhereItCannot)
{
    ASSERT_TRUE(WaitUntil([&] { return allRead(); }, 20000));
    QTemporaryDir folder;
    m_view->findChild<QLineEdit*>(QStringLiteral("filterEdit"))->setText(QStringLiteral("window"));
    const QString csv = folder.filePath(QStringLiteral("fleet.csv"));
    m_prompts.chooseNext({csv});
    m_view->findChild<QAction*>(QStringLiteral("exportAction"))->trigger();
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("name,location,tags,model,sn,address,status")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Lobby,Lobby,Window,")) << "the rows shown, in their order";
    EXPECT_TRUE(bytes.contains("\r\nWindow,\"Front, street side\",\"window\nground, \"\"new\"\"\",LX-C1,LXF1,"))
        << bytes.toStdString();

    m_prompts.chooseNext({folder.filePath(QStringLiteral("missing/fleet.json"))});
    m_view->findChild<QAction*>(QStringLiteral("exportAction"))->trigger();
    EXPECT_FALSE(m_prompts.lastText().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("missing"))));
}

// The columns shown, their order, widths and sort come back the next time the view opens.
TEST_F(FleetViewTest, ColumnsAreRememberedForTheNextView)
{
    auto* header = m_view->findChild<QTableView*>(QStringLiteral("fleetTable"))->horizontalHeader();
    header->setSectionHidden(FleetTableModel::Model, true);
    header->resizeSection(FleetTableModel::Name, 211);
    header->moveSection(header->visualIndex(FleetTableModel::Address), 0);
    header->setSortIndicator(FleetTableModel::Address, Qt::DescendingOrder);
    m_view.reset();
    m_view = std::make_unique<CFleetDlg>(nullptr, m_prompts, m_clock, FleetSources{m_records, m_queues, {}, {}, {}});
    header = m_view->findChild<QTableView*>(QStringLiteral("fleetTable"))->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(FleetTableModel::Model));
    EXPECT_EQ(header->sectionSize(FleetTableModel::Name), 211);
    EXPECT_EQ(header->logicalIndex(0), FleetTableModel::Address);
    EXPECT_EQ(column(FleetTableModel::Address), Texts({"192.168.77.12", "192.168.77.11", "192.168.77.10"}));
}

// A display's first refresh shows in its row as soon as it has ended, with its time, long before the view's
// own read comes round; the values a refresh that did not answer leaves in the record never show.
TEST_F(FleetViewTest, ARefreshShowsInItsRowAtOnce)
{
    m_view.reset();
    DeviceItem& lobby = m_records[QStringLiteral("LXF2")];
    lobby.brightness = 30;
    lobby.inputMode = 2;
    lobby.statusReadAt = m_clock.now();
    DeviceItem& back = m_records[QStringLiteral("LXF3")];
    back.brightness = 60;
    // One display read every five seconds: only the first row's within this test.
    m_view = std::make_unique<CFleetDlg>(nullptr, m_prompts, m_clock, FleetSources{m_records, m_queues, {}, {}, {}}, 1);
    const auto text = [&](const char* sn, int column) {
        return m_view->model().index(m_view->model().rowOf(sn), column).data().toString();
    };
    EXPECT_EQ(text("LXF2", FleetTableModel::Brightness), QStringLiteral("30 %"));
    EXPECT_EQ(text("LXF2", FleetTableModel::Input), QStringLiteral("HDMI"));
    EXPECT_EQ(text("LXF2", FleetTableModel::ColorTemperature), QString());
    EXPECT_EQ(text("LXF2", FleetTableModel::ClockOffset), QStringLiteral("unknown"));
    EXPECT_EQ(text("LXF2", FleetTableModel::ReadAt), lobby.statusReadAt.toString(QStringLiteral("HH:mm:ss")));
    EXPECT_EQ(text("LXF3", FleetTableModel::Brightness), QString());
    EXPECT_EQ(text("LXF3", FleetTableModel::Status), QStringLiteral("Not answering"));

    back.statusReadAt = m_clock.now();
    back.clockOffsetSeconds = 5;
    m_view->displayRefreshed(QStringLiteral("LXF3"));
    EXPECT_EQ(text("LXF3", FleetTableModel::Brightness), QStringLiteral("60 %"));
    EXPECT_EQ(text("LXF3", FleetTableModel::ClockOffset), QStringLiteral("+5 s"));
    EXPECT_EQ(text("LXF3", FleetTableModel::Status), QStringLiteral("Online"));
}

} // namespace

namespace {

TEST_F(FleetViewTest, Screenshot)
{
    if (DialogPictureFolder().isEmpty())
        GTEST_SKIP() << "set LUMASLAB_SCREENSHOT_DIR to take the picture";
    ASSERT_TRUE(WaitUntil([&] { return allRead(); }, 20000));
    m_view->resize(1180, 300);
    m_view->findChild<QTableView*>(QStringLiteral("fleetTable"))->resizeColumnsToContents();
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    QTest::qWait(qEnvironmentVariableIntValue("LUMASLAB_SCREENSHOT_HOLD_MS") + 300);
    const QString path = QDir(DialogPictureFolder()).filePath(QStringLiteral("fleet-overview.png"));
    EXPECT_TRUE(m_view->grab().save(path)) << path.toStdString();
}

} // namespace
