#include "DialogPicture.h"
#include "comm/DeviceQueue.h"
#include "comm/DeviceReplies.h"
#include "devices/DeviceInfo.h"
#include "devices/DeviceNotice.h"
#include "groups/CCascadeWizardDlg.h"
#include "groups/CascadeTileRow.h"
#include "groups/GroupCommands.h"
#include "groups/GroupStore.h"
#include "shell/Clock.h"
#include "shell/WindowMessage.h"

#include "DisplayNetwork.h"
#include "NoticeRecorder.h"
#include "ScriptedPrompts.h"
#include "TestEnv.h"

#include <gmock/gmock.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

constexpr int kWidth = 288;
// Three displays of one model; in serial number order Left, Middle, Right. Each has settings of its own that
// the wizard changes: Left plays Menu, Middle nothing and gives HDMI priority, Right plays Promo.
constexpr char kFleet[] = R"({"displays":[
    {"ip":"192.168.77.10","sn":"LX31000342","name":"Left","model":"LX-C1","width":288,"height":972,
     "brightness":80,"colorTemperature":5000,"offsetX":12,"offsetY":7,"inputMode":"dvi",
     "programs":[{"name":"Menu"},{"name":"Promo"}],"playing":"Menu"},
    {"ip":"192.168.77.11","sn":"LX31000517","name":"Middle","model":"LX-C1","width":288,"height":972,
     "brightness":35,"colorTemperature":7200,"inputMode":"hdmi","programs":[{"name":"Promo"}],"playing":""},
    {"ip":"192.168.77.12","sn":"LX31000733","name":"Right","model":"LX-C1","width":288,"height":972,
     "brightness":60,"colorTemperature":6500,"inputMode":"dvi","programs":[{"name":"Promo"}],"playing":"Promo"}]})";
const std::vector<std::string> kSns{"LX31000342", "LX31000517", "LX31000733"};
const std::vector<std::string> kNames{"Left", "Middle", "Right"};
const std::vector<QString> kAddresses{
    QStringLiteral("192.168.77.10"), QStringLiteral("192.168.77.11"), QStringLiteral("192.168.77.12")};

std::string Offset(int x, int y = 0)
{
    return R"(POST /lumaslab_api/api/set-offset {"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + "}";
}
std::string Play(const char* program)
{
    return R"(POST /lumaslab_api/api/set-program {"name":")" + std::string(program) + R"("})";
}
const std::string kDeleteTestPicture = R"(POST /lumaslab_api/api/delete-program {"name":"$SYS$"})";
std::string Brightness(int percent)
{
    return R"(POST /lumaslab_api/api/set-brightness {"percent":)" + std::to_string(percent) + "}";
}
std::string ColourTemperature(int kelvin)
{
    return R"(PUT /api/colortemp {"colortemp":)" + std::to_string(kelvin) + "}";
}
const std::string kSaveColourTemperature = "PUT /api/savebrightnessandcolortemp ";
std::string Upload(const std::string& program)
{
    return "POST /api/program/" + EncodeProgramFileName(kCascadeProgramName) + ".vsn " + program;
}
const std::string kDvi = R"(PUT /api/inputmode {"inputmode":"dvi"})";
const std::string kHdmi = R"(PUT /api/inputmode {"inputmode":"hdmi"})";
const std::string kBrightness = Brightness(50);
const std::vector<std::string> kColourTemperature{ColourTemperature(6500), kSaveColourTemperature};

// What cancelling sends each display to put it back as the fleet has it.
const std::map<QString, std::vector<std::string>> kPutBack{
    {QStringLiteral("192.168.77.10"),
        {Offset(12, 7), kDvi, Play("Menu"), kDeleteTestPicture, Brightness(80), ColourTemperature(5000),
            kSaveColourTemperature}},
    {QStringLiteral("192.168.77.11"),
        {Offset(0), kDvi, kDeleteTestPicture, kHdmi, Brightness(35), ColourTemperature(7200), kSaveColourTemperature}},
    {QStringLiteral("192.168.77.12"),
        {Offset(0), kDvi, Play("Promo"), kDeleteTestPicture, Brightness(60), ColourTemperature(6500),
            kSaveColourTemperature}}};

// What step 0 → 1 sends each display.
std::vector<std::string> Prepared(std::size_t display)
{
    return {kDvi, Offset(0), Upload(CascadeIdentificationProgram(kNames[display], kSns[display])), kBrightness};
}
// What step 1 → 2 sends the display at this rank.
std::vector<std::string> Arranged(int rank, int shift = kCascadeDefaultShift)
{
    std::vector<std::string> lines{
        Offset(rank * (kWidth + shift)), rank == 0 ? Upload(CascadeNumbersProgram()) : kHdmi, kBrightness};
    lines.insert(lines.end(), kColourTemperature.begin(), kColourTemperature.end());
    return lines;
}

// The wizard for the first `count` displays of a simulated fleet on a test network of its own, with its
// own data folder; the window's table holds the displays' live records.
class CascadeWizardTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        ASSERT_TRUE(m_data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        QStringList addresses;
        for (const QString& address : kAddresses)
            addresses << address + QStringLiteral("/24");
        m_network = std::make_unique<DisplayNetwork>(addresses, kFleet);
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        m_sim = &m_network->sim();
    }

    void open(std::size_t count)
    {
        std::vector<DeviceItem> chosen;
        // Handed over in another order than the serial numbers'.
        for (std::size_t i = count; i-- > 0;) {
            DeviceItem record;
            record.sn = kSns[i];
            record.name = kNames[i];
            record.ip = kAddresses[i].toStdString();
            record.model = "LX-C1";
            record.width = kWidth;
            record.height = 972;
            record.canvasWidth = 1920;
            record.canvasHeight = 1080;
            record.max_width = 1920;
            record.max_height = 1080;
            record.connectionType = ConnectionNetwork;
            m_devices[QString::fromStdString(record.sn)] = record;
            chosen.push_back(record);
        }
        m_wizard = std::make_unique<CCascadeWizardDlg>(nullptr, m_prompts, SystemClock(), m_queues, m_devices, chosen);
        m_wizard->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_wizard.get()));
    }

    template <typename T> T* child(const char* name) const
    {
        T* widget = m_wizard->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    CascadeTileRow* tiles() const { return child<CascadeTileRow>("tileRow"); }

    // Presses "Next" and waits for the step after it.
    void next()
    {
        const int step = m_wizard->step();
        QTest::mouseClick(child<QPushButton>("nextButton"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return m_wizard->step() == step + 1; }, 20000)) << "step " << step;
    }
    void back()
    {
        const int step = m_wizard->step();
        QTest::mouseClick(child<QPushButton>("backButton"), Qt::LeftButton);
        ASSERT_EQ(m_wizard->step(), step - 1);
    }
    // Drags the tile sideways by `dx` as the mouse does.
    void drag(int tile, int dx)
    {
        const QPoint from = tiles()->tileRect(tile).center();
        QTest::mousePress(tiles(), Qt::LeftButton, {}, from);
        QTest::mouseMove(tiles(), from + QPoint(dx / 2, 3));
        QTest::mouseMove(tiles(), from + QPoint(dx, 5));
        QTest::mouseRelease(tiles(), Qt::LeftButton, {}, from + QPoint(dx, 5));
    }
    void clickShift(bool up, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(child<QToolButton>(up ? "shiftUpButton" : "shiftDownButton"), Qt::LeftButton);
    }
    // Waits until every display's queue is done.
    void settle()
    {
        for (auto& [sn, record] : m_devices) {
            DeviceQueue& queue = m_queues.of(record);
            ASSERT_TRUE(WaitUntil([&] { return !queue.busy(); }, 20000));
        }
    }
    // The writes each display received since the last call, by display, and forgets them.
    std::map<QString, std::vector<std::string>> sent()
    {
        std::map<QString, std::vector<std::string>> lines;
        for (const SimRequest& request : m_sim->takeHttpRequests()) {
            if (request.method != u"GET")
                lines[request.display].push_back(RequestLine(request));
        }
        return lines;
    }

    // Cancels the way given and waits until the wizard closed, the displays put back.
    void cancel(const char* way)
    {
        if (std::string(way) == "Escape")
            QTest::keyClick(m_wizard.get(), Qt::Key_Escape);
        else
            m_wizard->close();
        ASSERT_TRUE(WaitUntil([&] { return !m_wizard->isVisible(); }, 20000)) << way;
        EXPECT_EQ(m_wizard->result(), QDialog::Rejected);
        settle();
    }
    // What the simulator holds of the settings the wizard changes.
    std::string state(std::size_t display)
    {
        const QJsonObject held = m_sim->display(kAddresses[display]);
        QStringList programs;
        for (const QJsonValue& program : held.value(u"programs").toArray())
            programs << program.toObject().value(u"name").toString();
        return QStringLiteral("offset %1,%2 input %3 brightness %4 colour %5 playing '%6' programs %7")
            .arg(held.value(u"offsetX").toInt())
            .arg(held.value(u"offsetY").toInt())
            .arg(held.value(u"inputMode").toString())
            .arg(held.value(u"brightness").toInt())
            .arg(held.value(u"colorTemperature").toInt())
            .arg(held.value(u"playing").toString(), programs.join(u','))
            .toStdString();
    }

    QTemporaryDir m_data{TestWorkFolder() + QStringLiteral("/data-XXXXXX")};
    std::unique_ptr<DisplayNetwork> m_network;
    DisplaySimulator* m_sim = nullptr;
    ScriptedPrompts m_prompts;
    DeviceTable m_devices;
    DeviceQueues m_queues;
    std::unique_ptr<CCascadeWizardDlg> m_wizard;
};

TEST_F(CascadeWizardTest, StepsSendEachDisplayItsRequestsWithThePauses)
{
    open(3);
    EXPECT_EQ(m_wizard->windowTitle(), QStringLiteral("Cascade Wizard"));
    EXPECT_FALSE(child<QPushButton>("backButton")->isVisible());
    EXPECT_FALSE(child<QPushButton>("finishButton")->isVisible());
    next();
    const QList<SimRequest> prepared = m_sim->httpRequests();
    EXPECT_EQ(sent(),
        (std::map<QString, std::vector<std::string>>{
            {kAddresses[0], Prepared(0)}, {kAddresses[1], Prepared(1)}, {kAddresses[2], Prepared(2)}}));
    // Each display's requests 200 ms apart, whatever the others do meanwhile.
    std::map<QString, QDateTime> last;
    for (const SimRequest& request : prepared) {
        // The reads before the first write go at once.
        if (request.method == u"GET")
            continue;
        if (last.count(request.display) != 0) {
            EXPECT_GE(last[request.display].msecsTo(request.time), kCascadePauseMs - 10) << RequestLine(request);
        }
        last[request.display] = request.time;
    }

    // Untouched tiles keep the serial number order.
    EXPECT_TRUE(child<QPushButton>("backButton")->isVisible());
    next();
    EXPECT_EQ(sent(),
        (std::map<QString, std::vector<std::string>>{
            {kAddresses[0], Arranged(0)}, {kAddresses[1], Arranged(1)}, {kAddresses[2], Arranged(2)}}));
    next();
    EXPECT_EQ(sent(), (std::map<QString, std::vector<std::string>>{{kAddresses[0], {Upload(CascadeBorderProgram())}}}));
    EXPECT_TRUE(child<QPushButton>("finishButton")->isVisible());
    EXPECT_FALSE(child<QPushButton>("nextButton")->isVisible());
}

TEST_F(CascadeWizardTest, DraggedTileLeftOfTheFirstLeadsAndTheShiftMovesTheFollowers)
{
    open(2);
    next();
    sent();
    drag(1, -(CascadeTileRow::kTileWidth + 40));
    const std::vector<int> edges = tiles()->leftEdges();
    ASSERT_LT(edges[1], edges[0]);
    next();
    // The second display by serial number now leads: the numbers; the first follows through HDMI.
    EXPECT_EQ(sent(),
        (std::map<QString, std::vector<std::string>>{{kAddresses[1], Arranged(0)}, {kAddresses[0], Arranged(1)}}));
    next();
    sent();

    auto* shift = child<QLineEdit>("shiftEdit");
    EXPECT_EQ(shift->text(), QStringLiteral("8"));
    clickShift(true, 2);
    EXPECT_EQ(shift->text(), QStringLiteral("10"));
    settle();
    EXPECT_EQ(sent(),
        (std::map<QString, std::vector<std::string>>{
            {kAddresses[1], {Offset(0), Offset(0)}}, {kAddresses[0], {Offset(kWidth + 9), Offset(kWidth + 10)}}}));

    // The arrow keys on the number step it as well.
    shift->setFocus();
    QTest::keyClick(shift, Qt::Key_Down);
    EXPECT_EQ(shift->text(), QStringLiteral("9"));
    settle();
    sent();
}

TEST_F(CascadeWizardTest, ShiftStaysWithinItsRange)
{
    open(2);
    next();
    next();
    next();
    sent();
    auto* shift = child<QLineEdit>("shiftEdit");
    struct Case {
        bool up;
        int clicks;
        const char* shown;
        int lastOffset; // of the follower; -1 when nothing more is sent
    };
    const Case cases[] = {
        {false, 8, "0", kWidth},
        {false, 1, "0", -1},
        {true, 32, "32", kWidth + 32},
        {true, 1, "32", -1},
    };
    for (const Case& c : cases) {
        clickShift(c.up, c.clicks);
        EXPECT_EQ(shift->text(), QString::fromLatin1(c.shown));
        settle();
        std::vector<std::string> follower = sent()[kAddresses[1]];
        if (c.lastOffset < 0) {
            EXPECT_TRUE(follower.empty()) << c.shown;
        } else {
            EXPECT_EQ(follower.size(), static_cast<std::size_t>(c.clicks));
            EXPECT_EQ(follower.back(), Offset(c.lastOffset));
        }
    }
}

TEST_F(CascadeWizardTest, FinishStoresTheCascadeInDraggedOrderAndAnnouncesIt)
{
    const QDateTime created(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(SaveGroup(NewGroupItem(RecordGroup, "Group " + std::to_string(i), created.addSecs(i))));
    NoticeRecorder window;
    open(3);
    next();
    // The last display first, then the first and the second.
    drag(2, -3 * (CascadeTileRow::kTileWidth + 20));
    next();
    // Back to the tiles and on again: the members are taken afresh, not added to.
    back();
    next();
    EXPECT_THAT(m_wizard->cascade().members, testing::SizeIs(3));
    next();
    sent();

    QTest::mouseClick(child<QPushButton>("finishButton"), Qt::LeftButton);
    EXPECT_EQ(m_wizard->result(), QDialog::Accepted);
    const std::map<std::string, GroupItem> stored = LoadGroups();
    ASSERT_EQ(stored.size(), 4U);
    const GroupItem& cascade = stored.at(m_wizard->cascade().sn);
    EXPECT_EQ(cascade.name, "Cascade 4");
    EXPECT_EQ(cascade.type, RecordCascade);
    EXPECT_EQ(cascade.brightness, 50);
    EXPECT_EQ(cascade.priotize_hdmi, 1);
    std::vector<std::string> members;
    for (const DeviceItem& member : cascade.members)
        members.push_back(member.sn);
    EXPECT_THAT(members, ElementsAre(kSns[2], kSns[0], kSns[1]));

    ASSERT_EQ(window.records.size(), 1U);
    EXPECT_EQ(window.records[0].sn, cascade.sn);
    EXPECT_EQ(window.records[0].action, ActionFound);
    EXPECT_EQ(window.records[0].type, RecordCascade);
    // The leader plays its program across the cascade again; no display keeps a test picture, which
    // program management would never show. The rest stays as the wizard set it.
    settle();
    EXPECT_EQ(sent(),
        (std::map<QString, std::vector<std::string>>{{kAddresses[2], {Play("Promo"), kDeleteTestPicture}},
            {kAddresses[0], {kDeleteTestPicture}}, {kAddresses[1], {kDeleteTestPicture}}}));
    EXPECT_EQ(state(2), "offset 0,0 input dvi brightness 50 colour 6500 playing 'Promo' programs Promo");
    EXPECT_EQ(state(0), "offset 296,0 input hdmi brightness 50 colour 6500 playing '' programs Menu,Promo");
    EXPECT_TRUE(m_prompts.shown().empty());
}

TEST_F(CascadeWizardTest, TilesAtOneLeftEdgeKeepBothDisplaysBySerialNumber)
{
    open(2);
    next();
    drag(1, -(tiles()->leftEdges()[1] - tiles()->leftEdges()[0]));
    const std::vector<int> edges = tiles()->leftEdges();
    ASSERT_EQ(edges[0], edges[1]);
    sent();
    next();
    EXPECT_EQ(sent(),
        (std::map<QString, std::vector<std::string>>{{kAddresses[0], Arranged(0)}, {kAddresses[1], Arranged(1)}}));
    std::vector<std::string> members;
    for (const DeviceItem& member : m_wizard->cascade().members)
        members.push_back(member.sn);
    EXPECT_THAT(members, ElementsAre(kSns[0], kSns[1]));
}

TEST_F(CascadeWizardTest, StepRunsWithoutBlockingAndWaitsUnderTheWaitCursor)
{
    open(2);
    struct Seen {
        bool ran = false;
        int step = -1;
        bool nextEnabled = true;
        Qt::CursorShape cursor = Qt::ArrowCursor;
    } seen;
    QTest::mouseClick(child<QPushButton>("nextButton"), Qt::LeftButton);
    QTimer::singleShot(0, m_wizard.get(), [&] {
        seen = {true, m_wizard->step(), child<QPushButton>("nextButton")->isEnabled(), m_wizard->cursor().shape()};
    });
    ASSERT_TRUE(WaitUntil([&] { return m_wizard->step() == 1; }, 20000));
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(seen.step, 0);
    EXPECT_FALSE(seen.nextEnabled);
    EXPECT_EQ(seen.cursor, Qt::WaitCursor);
    EXPECT_TRUE(child<QPushButton>("nextButton")->isEnabled());
    EXPECT_EQ(m_wizard->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CascadeWizardTest, DisplayThatDoesNotAnswerIsNamedAndTheWizardGoesOn)
{
    ASSERT_TRUE(m_sim->setFaults(kAddresses[1], R"({"reset":true})"));
    open(2);
    auto* status = child<QLabel>("statusLabel");
    m_prompts.answerNext(UserPrompts::Answer::Yes);
    next();
    EXPECT_EQ(status->text(), QStringLiteral("Not every display answered: Middle (LX31000517)."));
    ASSERT_TRUE(m_sim->setFaults(kAddresses[1], "{}"));
    next();
    EXPECT_EQ(status->text(), QString());
}

// Cancelling at any step after the first write puts every display back as it was: offset, input, brightness,
// colour temperature and the program it played, the test picture gone. Nothing is stored or announced.
TEST_F(CascadeWizardTest, CancellingPutsEveryDisplayBack)
{
    NoticeRecorder window;
    std::vector<std::string> before;
    for (std::size_t display = 0; display < 3; ++display)
        before.push_back(state(display));
    const std::pair<int, const char*> cases[] = {{1, "Escape"}, {2, "close"}, {3, "Escape"}};
    for (const auto& [step, way] : cases) {
        SCOPED_TRACE(std::string(way) + " at step " + std::to_string(step + 1));
        open(3);
        for (int i = 0; i < step; ++i)
            next();
        settle();
        sent();
        cancel(way);
        EXPECT_EQ(sent(), kPutBack);
        for (std::size_t display = 0; display < 3; ++display)
            EXPECT_EQ(state(display), before[display]) << kNames[display];
        EXPECT_TRUE(m_prompts.shown().empty()) << m_prompts.lastText().toStdString();
    }
    EXPECT_TRUE(LoadGroups().empty());
    EXPECT_TRUE(window.records.empty());

    // Nothing written yet: nothing to put back.
    open(3);
    cancel("Escape");
    EXPECT_TRUE(sent().empty());
}

// A display whose settings cannot be read is named before anything is written; going on, Cancel puts back
// what it could and names the displays it could not.
TEST_F(CascadeWizardTest, DisplaysThatCannotBeReadOrPutBackAreNamed)
{
    ASSERT_TRUE(m_sim->setFaults(kAddresses[1], R"({"status":500,"paths":["/lumaslab_api/api/get-offset"]})"));
    open(3);
    QTest::mouseClick(child<QPushButton>("nextButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !m_prompts.shown().empty(); }, 20000));
    EXPECT_EQ(m_prompts.lastText(),
        QStringLiteral("The settings of Middle (LX31000517) could not be read, so they cannot be put back if the "
                       "wizard is cancelled. Go on anyway?"));
    EXPECT_EQ(m_prompts.shown().back().buttons, UserPrompts::Buttons::YesNo);
    settle();
    EXPECT_EQ(m_wizard->step(), 0);
    EXPECT_TRUE(sent().empty()) << "the user said no: nothing written";
    EXPECT_EQ(child<QLabel>("statusLabel")->text(), QStringLiteral("Nothing was changed on the displays."));

    m_prompts.clear();
    m_prompts.answerNext(UserPrompts::Answer::Yes);
    next();
    settle();
    sent();
    // Right goes silent before the wizard is cancelled.
    ASSERT_TRUE(m_sim->setFaults(kAddresses[2], R"({"reset":true})"));
    cancel("Escape");
    std::map<QString, std::vector<std::string>> putBack = kPutBack;
    putBack[kAddresses[1]].erase(putBack[kAddresses[1]].begin()); // its offset was never read
    EXPECT_EQ(sent(), putBack);
    ASSERT_EQ(m_prompts.shown().size(), 2u);
    EXPECT_EQ(m_prompts.lastText(),
        QStringLiteral("These displays could not be put back as they were: Middle (LX31000517), Right (LX31000733). "
                       "Their offset, input, brightness, colour temperature or program may still be the wizard's."));
    EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Cascade Wizard"));
}

TEST(CascadeTileRowTest, KeyboardMovesTheChosenTilePastItsNeighbour)
{
    CascadeTileRow row;
    row.setTiles({{QStringLiteral("Left"), QStringLiteral("LX1")}, {QStringLiteral("Middle"), QStringLiteral("LX2")},
        {QStringLiteral("Right"), QStringLiteral("LX3")}});
    row.resize(row.sizeHint());
    const std::vector<int> start = row.leftEdges();
    // Right chooses the middle tile; Ctrl+Left puts it first.
    QTest::keyClick(&row, Qt::Key_Right);
    QTest::keyClick(&row, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(row.leftEdges(), (std::vector<int>{start[1], start[0], start[2]}));
    // Ctrl+Right twice takes it to the end.
    QTest::keyClick(&row, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(&row, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(row.leftEdges(), (std::vector<int>{start[0], start[2], start[1]}));
}

// The four steps with three displays, for looking at them and for the README. Runs only when
// LUMASLAB_SCREENSHOT_DIR names the folder to write to (see DialogPicture.h).
class CascadeWizardScreenshotTest : public CascadeWizardTest {
protected:
    void SetUp() override
    {
        if (DialogPictureFolder().isEmpty())
            GTEST_SKIP() << "set LUMASLAB_SCREENSHOT_DIR to take the pictures";
        CascadeWizardTest::SetUp();
    }
};

TEST_F(CascadeWizardScreenshotTest, Steps)
{
    open(3);
    SaveDialogPicture(*m_wizard, "cascade-wizard-1");
    next();
    // The first display stands at the right end.
    drag(0, 3 * (CascadeTileRow::kTileWidth + 12));
    SaveDialogPicture(*m_wizard, "cascade-wizard-2");
    next();
    SaveDialogPicture(*m_wizard, "cascade-wizard-3");
    next();
    clickShift(true, 2);
    SaveDialogPicture(*m_wizard, "cascade-wizard-4");
    settle();
}

} // namespace
