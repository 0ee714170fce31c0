/*
 * Drives the fleet view against three simulated displays on the test's own network, plus one
 * remembered address where nobody answers, and checks what its rows show, how they sort, filter
 * and export, and what its bulk actions send to each display. SetUp points the data folder at a
 * temporary directory, builds the network and a record per display, then calls makeView. makeView
 * wires the view's sources to the fixture's labels, its scripted dialogs and its list of opened
 * displays. Most tests first wait through allRead for the view's own reads to end. They then act
 * through named actions and read back what each display received through writesByDisplay.
 */
#include "DialogPicture.h"
#include "ScriptedPrompts.h"

#include "DisplayNetwork.h"
#include "TestClock.h"
#include "TestEnv.h"
#include "comm/DeviceQueue.h"
#include "devices/DeviceTables.h"
#include "devices/DisplayLabels.h"
#include "fleet/CFleetDlg.h"
#include "fleet/FleetTableModel.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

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

// Turns UTF-8 literals into a QStringList, so that the expected column texts can be written
// inline.
QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// Fixture holding three displays, scripted prompts, a running test clock, and the records, queues
// and labels the view reaches through its sources.
class FleetViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        ASSERT_TRUE(m_data.isValid());
        // Anything written under the user's data folder goes to this test's temporary directory.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        m_network = std::make_unique<DisplayNetwork>(
            QStringList{QStringLiteral("192.168.77.10/24"), QStringLiteral("192.168.77.11/24"),
                QStringLiteral("192.168.77.12/24")},
            kFleet);
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        // Each record starts with only a serial, name, address and the same model; values such as
        // brightness and input have to come from the view's reads.
        for (const auto& [sn, name, ip] : {std::tuple{"LXF1", "Window", "192.168.77.10"},
                 std::tuple{"LXF2", "Lobby", "192.168.77.11"}, std::tuple{"LXF3", "Back", "192.168.77.12"}}) {
            DeviceItem& record = m_records[QString::fromLatin1(sn)];
            record.sn = sn;
            record.name = name;
            record.ip = ip;
            record.model = "LX-C1";
        }
        // The first location and one tag hold a comma, and that tag also holds quotes, which the
        // export test expects to see quoted. The second display's tag differs from the first's
        // only in case, and the tag combo counts the two as one.
        m_labels["LXF1"]
            = {QStringLiteral("Front, street side"), {QStringLiteral("window"), QStringLiteral("ground, \"new\"")}};
        m_labels["LXF2"] = {QStringLiteral("Lobby"), {QStringLiteral("Window")}};
        makeView();
    }

    void makeView()
    {
        FleetSources sources(m_records, m_queues);
        // An address with no record behind it; it shows as a row with no name.
        sources.rememberedAddresses = [] { return std::vector<std::string>{"192.168.77.50"}; };
        sources.labels = [this] { return m_labels; };
        // With no script set, every dialog the view runs counts as rejected, which cancels the
        // action that opened it.
        sources.runDialog = [this](QDialog& dialog) { return m_dialogs ? m_dialogs(dialog) : int(QDialog::Rejected); };
        sources.open = [this](const std::string& sn) { m_opened.push_back(sn); };
        // Fast, so that the test need not wait; the spread is the same.
        m_view.reset();
        m_view = std::make_unique<CFleetDlg>(nullptr, m_prompts, m_clock, std::move(sources), 500);
    }
    QTableView& table() const { return *m_view->findChild<QTableView*>(QStringLiteral("fleetTable")); }
    void trigger(const char* action) const { m_view->findChild<QAction*>(QString::fromLatin1(action))->trigger(); }
    // Chooses the rows of these displays, as Ctrl+click would.
    void choose(std::initializer_list<const char*> sns) const
    {
        // Rows are looked up in the model's own order and mapped through the filter to the table's
        // order, since sorting and filtering make the two differ. A row the filter hides maps to
        // an invalid index and is not selected.
        table().clearSelection();
        for (const char* sn : sns) {
            const QModelIndex source = m_view->model().index(m_view->model().rowOf(sn), 0);
            table().selectionModel()->select(
                m_view->filter().mapFromSource(source), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Reads the Result column straight from the model, so the current sort and filter do not
    // matter.
    QString result(const char* sn) const
    {
        return m_view->model().index(m_view->model().rowOf(sn), FleetTableModel::Result).data().toString();
    }
    // Tests take a text ending in a full stop, such as "Play Program: all 2 done.", to mean the
    // action has ended.
    QString progress() const { return m_view->findChild<QLabel*>(QStringLiteral("progressLabel"))->text(); }
    // The requests each display got, "METHOD path body", for the methods that change something.
    std::map<QString, std::vector<std::string>> writesByDisplay()
    {
        std::map<QString, std::vector<std::string>> writes;
        // takeHttpRequests empties the simulator's log, so each call sees only what arrived since
        // the last one; GET requests, which are the view's reads, are left out.
        for (const SimRequest& request : m_network->sim().takeHttpRequests()) {
            if (request.method != u"GET")
                writes[request.display].push_back(RequestLine(request));
        }
        return writes;
    }

    // The texts of a column in the order shown.
    QStringList column(int column) const
    {
        QStringList texts;
        const FleetFilterModel& shown = m_view->filter();
        // Walks the filter model, so the texts come in the order and selection the table shows.
        for (int row = 0; row < shown.rowCount(); ++row)
            texts << shown.index(row, column).data().toString();
        return texts;
    }
    // True once exactly two rows carry a read time, namely the two answering displays, and the
    // faulty third display is marked not answering with no brightness. The remembered address
    // never gets a read time.
    bool allRead() const
    {
        const auto& rows = m_view->model().rows();
        return std::count_if(rows.begin(), rows.end(), [](const FleetRow& row) { return row.readAt.isValid(); }) == 2
            && std::any_of(rows.begin(), rows.end(), [](const FleetRow& row) {
                   return row.sn == "LXF3" && row.state == FleetState::NotAnswering && !row.brightness;
               });
    }

    QTemporaryDir m_data;
    std::unique_ptr<DisplayNetwork> m_network;
    ScriptedPrompts m_prompts;
    // The clock runs on its own, so the view's timed reads go ahead without the test moving it.
    TestClock m_clock{OrdinaryMorning(), TestClock::Flow::Runs};
    DeviceTable m_records;
    DeviceQueues m_queues;
    std::map<std::string, DisplayLabels> m_labels;
    // Plays the user's part for each dialog the view runs: it may fill the dialog in, and returns
    // the dialog's result code.
    std::function<int(QDialog&)> m_dialogs;
    std::vector<std::string> m_opened;
    std::unique_ptr<CFleetDlg> m_view;
};

TEST_F(FleetViewTest, RowsShowWhatEachDisplayToldAndSortAndFilter)
{
    // Every expectation below assumes the reads have ended, because until then columns would still
    // be empty.
    ASSERT_TRUE(WaitUntil([&] { return allRead(); }, 20000));
    // Sorted by name: the remembered address no display answered at has no name and comes first.
    EXPECT_EQ(column(FleetTableModel::Name), Texts({"", "Back", "Lobby", "Window"}));
    EXPECT_EQ(
        column(FleetTableModel::Address), Texts({"192.168.77.50", "192.168.77.12", "192.168.77.11", "192.168.77.10"}));
    // Both the faulty display and the remembered address show as not answering.
    EXPECT_EQ(column(FleetTableModel::Status), Texts({"Not answering", "Not answering", "Online", "Online"}));
    EXPECT_EQ(column(FleetTableModel::Brightness), Texts({"", "", "30 %", "90 %"})) << "nothing stale or made up";
    EXPECT_EQ(column(FleetTableModel::Input), Texts({"", "", "HDMI", "Internal media"}));
    EXPECT_EQ(column(FleetTableModel::Playing), Texts({"", "", "", "Spring Sale"}));
    // Tags are joined with ", " and keep their quotes as typed.
    EXPECT_EQ(column(FleetTableModel::Tags), Texts({"", "", "Window", "window, ground, \"new\""}));

    // Numbers sort as numbers, what is not known last.
    m_view->findChild<QTableView*>(QStringLiteral("fleetTable"))
        ->sortByColumn(FleetTableModel::Brightness, Qt::DescendingOrder);
    // Window at 90 and Lobby at 30 lead, and the rows with no brightness follow.
    EXPECT_EQ(column(FleetTableModel::Name).mid(0, 2), Texts({"Window", "Lobby"}));

    // Only the first display's location contains "street".
    m_view->findChild<QLineEdit*>(QStringLiteral("filterEdit"))->setText(QStringLiteral("street"));
    EXPECT_EQ(column(FleetTableModel::Name), Texts({"Window"})) << "by location";
    // This text matches the three displays' addresses but not the remembered one.
    m_view->findChild<QLineEdit*>(QStringLiteral("filterEdit"))->setText(QStringLiteral("77.1"));
    EXPECT_EQ(column(FleetTableModel::Name).size(), 3) << "by address";
    m_view->findChild<QLineEdit*>(QStringLiteral("filterEdit"))->clear();
    auto* tags = m_view->findChild<QComboBox*>(QStringLiteral("tagCombo"));
    EXPECT_EQ(tags->count(), 3) << "All tags, one 'window' in any case, the other";
    // MatchFixedString ignores case, so "window" finds the one entry that covers both spellings;
    // Window and Lobby both carry it.
    tags->setCurrentIndex(tags->findText(QStringLiteral("window"), Qt::MatchFixedString));
    EXPECT_EQ(column(FleetTableModel::Name), Texts({"Window", "Lobby"}));
}

TEST_F(FleetViewTest, ExportWritesTheRowsShownAndNothingWhereItCannot)
{
    ASSERT_TRUE(WaitUntil([&] { return allRead(); }, 20000));
    QTemporaryDir folder;
    // "window" keeps Window and Lobby; the filter ignores case.
    m_view->findChild<QLineEdit*>(QStringLiteral("filterEdit"))->setText(QStringLiteral("window"));
    const QString csv = folder.filePath(QStringLiteral("fleet.csv"));
    // The next file prompt answers with this path.
    m_prompts.chooseNext({csv});
    m_view->findChild<QAction*>(QStringLiteral("exportAction"))->trigger();
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Lines end in CRLF, so each split line keeps a trailing '\r', which startsWith does not care
    // about.
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("name,location,tags,model,sn,address,status")) << lines[0].toStdString();
    // Lobby comes before Window because the rows are sorted by name.
    EXPECT_TRUE(lines[1].startsWith("Lobby,Lobby,Window,")) << "the rows shown, in their order";
    // Fields that hold a comma, a quote or a line break are quoted and their inner quotes doubled;
    // the two tags are joined by a bare '\n' inside one quoted field.
    EXPECT_TRUE(bytes.contains("\r\nWindow,\"Front, street side\",\"window\nground, \"\"new\"\"\",LX-C1,LXF1,"))
        << bytes.toStdString();

    // A file in a folder that does not exist: the view must report this through a prompt and must
    // not create the folder.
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
    // The header is changed and the view rebuilt, so what is checked below must have been kept
    // from the first view.
    m_view.reset();
    // No remembered-address source is given, so only the three displays' rows exist.
    m_view = std::make_unique<CFleetDlg>(nullptr, m_prompts, m_clock, FleetSources(m_records, m_queues));
    header = m_view->findChild<QTableView*>(QStringLiteral("fleetTable"))->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(FleetTableModel::Model));
    EXPECT_EQ(header->sectionSize(FleetTableModel::Name), 211);
    EXPECT_EQ(header->logicalIndex(0), FleetTableModel::Address);
    // Descending by address gives Back, Lobby, Window.
    EXPECT_EQ(column(FleetTableModel::Address), Texts({"192.168.77.12", "192.168.77.11", "192.168.77.10"}));
}

// Ctrl+A chooses every row; a brightness goes to each display side by side, and each row says what its
// display made of it: the one that refuses is named, the one known only by its labels is sent nothing.
TEST_F(FleetViewTest, BrightnessToTheSelectionSaysWhatEachDisplayMadeOfIt)
{
    // A display known only by its labels has no record, so its row cannot be reached.
    m_labels["LXF9"] = {QStringLiteral("Store room"), {}};
    // Rebuilt so that the labels source returns the added display.
    makeView();
    ASSERT_TRUE(WaitUntil([&] { return allRead(); }, 20000));
    // Drops the reads logged so far, so only the action's writes remain.
    ASSERT_TRUE(m_network->sim().clearRequests());
    table().setFocus();
    QTest::keyClick(&table(), Qt::Key_A, Qt::ControlModifier);
    m_dialogs = [&](QDialog& dialog) {
        dynamic_cast<QInputDialog&>(dialog).setIntValue(40);
        return int(QDialog::Accepted);
    };
    trigger("brightnessAction");
    // The row turns Busy as soon as the action starts, before any display has answered.
    EXPECT_EQ(m_view->model().index(m_view->model().rowOf("LXF1"), FleetTableModel::Status).data().toString(),
        QStringLiteral("Busy"));
    ASSERT_TRUE(WaitUntil([&] { return progress().endsWith(u'.'); }, 20000)) << progress().toStdString();
    // Two done, Window and Lobby. Two failed: the faulty display refused and the labels-only
    // display is not online.
    EXPECT_EQ(progress(), QStringLiteral("Set Brightness: 2 of 4 done, 2 failed."));
    EXPECT_EQ(m_view->model().index(m_view->model().rowOf("LXF1"), FleetTableModel::Status).data().toString(),
        QStringLiteral("Online"));
    EXPECT_EQ(result("LXF1"), QStringLiteral("Done"));
    EXPECT_EQ(result("LXF2"), QStringLiteral("Done"));
    EXPECT_EQ(result("LXF3"), QStringLiteral("Refused"));
    EXPECT_EQ(result("LXF9"), QStringLiteral("Not online"));
    const auto writes = writesByDisplay();
    // Each of the three displays got exactly one write carrying 40, including the one that refused
    // it.
    for (const char* address : {"192.168.77.10", "192.168.77.11", "192.168.77.12"}) {
        const auto got = writes.find(QString::fromLatin1(address));
        ASSERT_NE(got, writes.end()) << address;
        ASSERT_EQ(got->second.size(), 1u) << address;
        EXPECT_NE(got->second.front().find("set-brightness"), std::string::npos) << got->second.front();
        EXPECT_NE(got->second.front().find("40"), std::string::npos) << got->second.front();
    }
    EXPECT_EQ(writes.size(), 3u) << "nothing to the remembered address nobody answers at";
}

// Play offers only what every chosen display holds, and plays it on each.
TEST_F(FleetViewTest, PlayOffersOnlyTheProgramsEveryChosenDisplayHolds)
{
    // Window holds Spring Sale and Menu, Lobby holds Lunch and Spring Sale; Spring Sale is the
    // only program both hold.
    ASSERT_TRUE(m_network->sim().setState(
        QStringLiteral("192.168.77.10"), R"({"programs":[{"name":"Spring Sale"},{"name":"Menu"}],"playing":"Menu"})"));
    ASSERT_TRUE(m_network->sim().setState(
        QStringLiteral("192.168.77.11"), R"({"programs":[{"name":"Lunch"},{"name":"Spring Sale"}]})"));
    ASSERT_TRUE(WaitUntil([&] { return allRead(); }, 20000));
    ASSERT_TRUE(m_network->sim().clearRequests());
    choose({"LXF1", "LXF2"});
    QStringList offered;
    // Records what the combo offers and accepts with its current item, which is the only one
    // offered.
    m_dialogs = [&](QDialog& dialog) {
        auto& input = dynamic_cast<QInputDialog&>(dialog);
        offered = input.comboBoxItems();
        return int(QDialog::Accepted);
    };
    trigger("playAction");
    ASSERT_TRUE(WaitUntil([&] { return progress().endsWith(u'.'); }, 20000)) << progress().toStdString();
    EXPECT_EQ(offered, QStringList{QStringLiteral("Spring Sale")});
    EXPECT_EQ(progress(), QStringLiteral("Play Program: all 2 done."));
    const auto writes = writesByDisplay();
    // Only the two chosen displays got a write, one each, naming the program.
    ASSERT_EQ(writes.size(), 2u);
    for (const auto& [address, lines] : writes) {
        ASSERT_EQ(lines.size(), 1u) << address.toStdString();
        EXPECT_NE(lines.front().find("Spring Sale"), std::string::npos) << lines.front();
    }

    // Nothing in common among those that answered: said, and nothing is played.
    ASSERT_TRUE(m_network->sim().setState(QStringLiteral("192.168.77.11"), R"({"programs":[{"name":"Lunch"}]})"));
    ASSERT_TRUE(m_network->sim().clearRequests());
    choose({"LXF1", "LXF2", "LXF3"});
    // Left empty, so any dialog would be rejected; the message checked below has to come from the
    // view finding nothing in common.
    m_dialogs = {};
    trigger("playAction");
    ASSERT_TRUE(WaitUntil([&] { return progress().endsWith(u'.'); }, 20000)) << progress().toStdString();
    EXPECT_EQ(result("LXF3"), QStringLiteral("Refused")) << "it refuses to give its program list";
    EXPECT_TRUE(m_prompts.lastText().contains(QStringLiteral("nothing was played")))
        << m_prompts.lastText().toStdString();
    EXPECT_TRUE(writesByDisplay().empty());
}

// Tags of several displays at once: the ones all carry are edited, the others kept; the store and the tag
// filter follow.
TEST_F(FleetViewTest, EditTagsChangesWhatAllCarryAndKeepsTheRest)
{
    // Stores the labels directly; ChangeDisplayLabels returns an empty text when it succeeds.
    ASSERT_TRUE(
        ChangeDisplayLabels("LXF1", {{QStringLiteral("window"), QStringLiteral("ground")}, {}, QStringLiteral("Front")})
            .isEmpty());
    ASSERT_TRUE(ChangeDisplayLabels("LXF2", {{QStringLiteral("Window")}, {}, QStringLiteral("Lobby")}).isEmpty());
    // Reloaded so that the view's labels source returns what was stored.
    m_labels = LoadDisplayLabels();
    makeView();
    choose({"LXF1", "LXF2"});
    QString shown;
    m_dialogs = [&](QDialog& dialog) {
        shown = dialog.findChild<QPlainTextEdit*>(QStringLiteral("tagsEdit"))->toPlainText();
        // Spaces around a tag and blank lines are dropped, which leaves the single tag "sale".
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("tagsEdit"))->setPlainText(QStringLiteral(" sale \n\n"));
        // accept may refuse to close the dialog, so the dialog's result, not a fixed code, tells
        // the view whether it was accepted.
        QMetaObject::invokeMethod(&dialog, "accept");
        return dialog.result();
    };
    trigger("editTagsAction");
    // The shared tag is shown as Lobby spells it, because Lobby sorts first by name.
    EXPECT_EQ(shown, QStringLiteral("Window")) << "as the first chosen (Lobby, by name) spells it";
    const auto labels = LoadDisplayLabels();
    // "window", which both carried, is replaced by "sale"; "ground", which only Window carried, is
    // kept, and each location stays as it was.
    EXPECT_EQ(labels.at("LXF1"),
        (DisplayLabels{QStringLiteral("Front"), {QStringLiteral("ground"), QStringLiteral("sale")}}));
    EXPECT_EQ(labels.at("LXF2"), (DisplayLabels{QStringLiteral("Lobby"), {QStringLiteral("sale")}}))
        << "the locations differed and none was typed";
    EXPECT_EQ(progress(), QStringLiteral("Edit Tags: all 2 done."));
    auto* tags = m_view->findChild<QComboBox*>(QStringLiteral("tagCombo"));
    EXPECT_EQ(tags->findText(QStringLiteral("window")), -1);
    // Greater than zero because index 0 is the entry for all tags.
    EXPECT_GT(tags->findText(QStringLiteral("sale")), 0);

    // A tag the store would not take: said, the dialog stays, nothing written.
    choose({"LXF2"});
    m_dialogs = [&](QDialog& dialog) {
        // A single 65-character tag, which the store rejects; the message names its line.
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("tagsEdit"))->setPlainText(QString(65, u'x'));
        QMetaObject::invokeMethod(&dialog, "accept");
        return dialog.result();
    };
    trigger("editTagsAction");
    EXPECT_TRUE(m_prompts.lastText().startsWith(QStringLiteral("Line 1: "))) << m_prompts.lastText().toStdString();
    EXPECT_EQ(LoadDisplayLabels().at("LXF2").tags, QStringList{QStringLiteral("sale")});
}

// Enter on a row opens its display in the main window.
TEST_F(FleetViewTest, EnterOpensTheDisplay)
{
    choose({"LXF2"});
    // Makes LXF2 the current row, which is the one Return acts on.
    table().setCurrentIndex(m_view->filter().mapFromSource(m_view->model().index(m_view->model().rowOf("LXF2"), 0)));
    table().setFocus();
    QTest::keyClick(&table(), Qt::Key_Return);
    // The open source receives the row's serial.
    EXPECT_EQ(m_opened, std::vector<std::string>{"LXF2"});
}

// A display's first refresh shows in its row as soon as it has ended, with its time, long before the view's
// own read comes round; the values a refresh that did not answer leaves in the record never show.
TEST_F(FleetViewTest, ARefreshShowsInItsRowAtOnce)
{
    // The record changes below are made while no view exists.
    m_view.reset();
    DeviceItem& lobby = m_records[QStringLiteral("LXF2")];
    lobby.brightness = 30;
    lobby.inputMode = 2;
    // The Lobby has a read time, so its stored values show; Back has a value but no read time, so
    // its value must not show.
    lobby.statusReadAt = m_clock.now();
    DeviceItem& back = m_records[QStringLiteral("LXF3")];
    back.brightness = 60;
    // One display read every five seconds: only the first row's within this test.
    m_view = std::make_unique<CFleetDlg>(nullptr, m_prompts, m_clock, FleetSources(m_records, m_queues), 1);
    const auto text = [&](const char* sn, int column) {
        return m_view->model().index(m_view->model().rowOf(sn), column).data().toString();
    };
    EXPECT_EQ(text("LXF2", FleetTableModel::Brightness), QStringLiteral("30 %"));
    EXPECT_EQ(text("LXF2", FleetTableModel::Input), QStringLiteral("HDMI"));
    EXPECT_EQ(text("LXF2", FleetTableModel::ColorTemperature), QString());
    // No clock offset has been read for the Lobby.
    EXPECT_EQ(text("LXF2", FleetTableModel::ClockOffset), QStringLiteral("unknown"));
    EXPECT_EQ(text("LXF2", FleetTableModel::ReadAt), lobby.statusReadAt.toString(QStringLiteral("HH:mm:ss")));
    EXPECT_EQ(text("LXF3", FleetTableModel::Brightness), QString());
    EXPECT_EQ(text("LXF3", FleetTableModel::Status), QStringLiteral("Not answering"));

    // With a read time and an offset set, displayRefreshed updates Back's row at once, without
    // waiting for the view's next read.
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
    // With the results of an action on three rows.
    choose({"LXF1", "LXF2", "LXF3"});
    m_dialogs = [&](QDialog& dialog) {
        dynamic_cast<QInputDialog&>(dialog).setIntValue(70);
        return int(QDialog::Accepted);
    };
    trigger("brightnessAction");
    ASSERT_TRUE(WaitUntil([&] { return progress().endsWith(u'.'); }, 20000));
    // Waits until the model row itself holds the new value, so the picture shows 70 and not the
    // earlier reading.
    ASSERT_TRUE(WaitUntil([&] { return m_view->model().row(m_view->model().rowOf("LXF2")).brightness == 70; }, 20000));
    table().clearSelection();
    // Wide enough for every column to show in the picture.
    m_view->resize(1500, 300);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    // 300 ms for painting, plus however long LUMASLAB_SCREENSHOT_HOLD_MS asks for.
    QTest::qWait(qEnvironmentVariableIntValue("LUMASLAB_SCREENSHOT_HOLD_MS") + 300);
    const QString path = QDir(DialogPictureFolder()).filePath(QStringLiteral("fleet-overview.png"));
    EXPECT_TRUE(m_view->grab().save(path)) << path.toStdString();
}

} // namespace
