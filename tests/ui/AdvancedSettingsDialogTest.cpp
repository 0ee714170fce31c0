/*
 * Tests the advanced-settings dialog against a simulated display: how it reads the offset, colour
 * temperature and clock when it opens, and which writes each control sends. Every test builds the
 * dialog through create or open on the fixture's request queue and record, drives its widgets,
 * then compares the request lines the display got. sent and sentRequests first wait for the queue
 * to settle, so each check sees only what the last action wrote. Several tests change the
 * display's faults part way through to check that a slow or silent display never brings back
 * invented values, never keeps a backlog of reads and never has unread values written back. The
 * last test runs the same dialog on a 127. address, where it works on the record alone.
 */
#include "DisplayDialogFixture.h"
#include "TestClock.h"
#include "config/AdvancedSettings.h"
#include "config/CAdvancedSettings.h"
#include "config/CDateTimeDlg.h"
#include "config/COffsetMiniature.h"
#include "config/CSpinArrows.h"
#include "shell/DisplayStatus.h"
#include "shell/SliderSettle.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Request lines are the method, path and body with a space between, so a bodiless request ends
// with a space.
const std::string kSetOffset = "POST /lumaslab_api/api/set-offset ";
const std::string kReadClock = "GET /api/rtc.json ";
// The order in which the dialog reads when it opens: colour, offset, colour again, then the clock.
const std::vector<std::string> kOpeningReads = {"GET /api/brightnessandcolortemp.json ",
    "GET /lumaslab_api/api/get-offset ", "GET /api/brightnessandcolortemp.json ", kReadClock};

// The write for one colour temperature; 7000 gives PUT /api/colortemp {"colortemp":7000}.
std::string ColourTemperatureLine(int kelvin)
{
    return R"(PUT /api/colortemp {"colortemp":)" + std::to_string(kelvin) + "}";
}
const std::string kSaveColourTemperature = "PUT /api/savebrightnessandcolortemp ";

class AdvancedSettingsDialogTest : public DisplayDialogTest {
protected:
    // Opens the dialog as the panel does, on a display at x 300, y 100 that keeps its own clock, and lets
    // it read what it shows.
    void open(const QString& programText = {})
    {
        // The display has its offset at x 300, y 100 and keeps its own clock, so the sync box
        // opens unchecked.
        setState(R"({"offsetX":300,"offsetY":100})");
        setDisplayClock(QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9)), false);
        // Clearing the requests here means later checks see only what the dialog itself sent.
        ASSERT_TRUE(m_sim->clearRequests());
        create(programText);
        ASSERT_TRUE(settle());
    }
    void create(const QString& programText = {})
    {
        m_dialog = std::make_unique<CAdvancedSettings>(nullptr, m_prompts, m_clock, *m_queue, programText);
    }
    // The writes the display got once the queue is done; the clock's reads left out.
    std::vector<std::string> sent()
    {
        // Waits for the queue before reading, so writes still queued are counted with this action.
        EXPECT_TRUE(settle());
        return writes();
    }
    QList<SimRequest> sentRequests()
    {
        EXPECT_TRUE(settle());
        QList<SimRequest> requests = m_sim->takeHttpRequests();
        // GETs are dropped so only the writes remain.
        requests.removeIf([](const SimRequest& request) { return request.method == u"GET"; });
        return requests;
    }
    template <typename T> T* find(const char* name) const { return child<T>(m_dialog.get(), name); }
    void clickArrow(const char* spin, const char* arrow)
    {
        child<QToolButton>(find<CSpinArrows>(spin), arrow)->click();
    }
    void mouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButtons held)
    {
        // A move carries no button of its own, only the held ones; a press or release carries the
        // left button.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    // Every text the dialog shows, for what must never be among them.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const QLabel* label : m_dialog->findChildren<QLabel*>())
            texts << label->text();
        for (const QGroupBox* group : m_dialog->findChildren<QGroupBox*>())
            texts << group->title();
        return texts;
    }
    // Neither marker may appear in any label or group title: not the year 1899, and not a
    // zero-kelvin colour title.
    void expectNoValueMadeUp() const
    {
        for (const QString& text : shownTexts()) {
            EXPECT_FALSE(text.contains(QStringLiteral("1899"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("(0K)"))) << text.toStdString();
        }
    }

    // The computer's time in the clock-sync test comes from this clock.
    TestClock m_clock{OrdinaryMorning()};
    std::unique_ptr<CAdvancedSettings> m_dialog;
};

// Until the display's answers are in, every control that shows a display value is disabled and
// shows no value.
TEST_F(AdvancedSettingsDialogTest, OpensWithTheDisplaysOffsetColourAndClock)
{
    setState(R"({"offsetX":300,"offsetY":100})");
    setDisplayClock(QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9)), false);
    ASSERT_TRUE(m_sim->clearRequests());
    create();
    // Until the display has told them, its values are not shown and cannot be changed.
    EXPECT_FALSE(find<QSlider>("colorTemperatureSlider")->isEnabled());
    EXPECT_EQ(find<QGroupBox>("colorTemperatureGroup")->title(), QStringLiteral("Color Temperature"));
    EXPECT_FALSE(find<QCheckBox>("syncClockCheck")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("modifyButton")->isEnabled());
    EXPECT_FALSE(find<QGroupBox>("offsetGroup")->isEnabled());
    EXPECT_TRUE(find<QLabel>("clockLabel")->text().isEmpty());
    ASSERT_TRUE(settle());

    EXPECT_EQ(received(), kOpeningReads);
    EXPECT_EQ(m_record.offsetX, 300);
    EXPECT_EQ(m_record.offsetY, 100);
    EXPECT_EQ(m_record.colorTemp, 6500);

    EXPECT_TRUE(find<QGroupBox>("offsetGroup")->isEnabled());
    EXPECT_EQ(find<QLineEdit>("offsetXEdit")->text(), QStringLiteral("300"));
    EXPECT_EQ(find<QLineEdit>("offsetYEdit")->text(), QStringLiteral("100"));
    // The ranges are the canvas less the panel: 1920−288 = 1632 across and 1080−972 = 108 down.
    EXPECT_EQ(find<QLabel>("offsetXRangeLabel")->text(), QStringLiteral("Range: [0, 1632]"));
    EXPECT_EQ(find<QLabel>("offsetYRangeLabel")->text(), QStringLiteral("Range: [0, 108]"));
    const OffsetMiniature miniature = find<COffsetMiniature>("offsetMiniature")->miniature();
    EXPECT_EQ(miniature.frame.size(), QSize(24, 81));
    EXPECT_EQ(miniature.canvas.size(), QSize(160, 90));
    // The miniature is at 1/12 scale: 288/12 = 24, 972/12 = 81, 300/12 = 25 and 100/12 rounds down
    // to 8.
    EXPECT_EQ(miniature.frame.topLeft() - miniature.canvas.topLeft(), QPoint(25, 8)) << "x 300, y 100 of 288 × 972";

    EXPECT_TRUE(find<QSlider>("colorTemperatureSlider")->isEnabled());
    // The slider counts hundreds of kelvin, so 6500 K is 65.
    EXPECT_EQ(find<QSlider>("colorTemperatureSlider")->value(), 65);
    EXPECT_EQ(find<QGroupBox>("colorTemperatureGroup")->title(), QStringLiteral("Color Temperature (6500K)"));
    EXPECT_FALSE(find<QCheckBox>("testModeCheck")->isChecked());
    EXPECT_TRUE(find<QRadioButton>("whiteRadio")->isChecked());
    // The pattern choices stay disabled until test mode is checked.
    for (const char* radio : {"whiteRadio", "redRadio", "greenRadio", "blueRadio", "rotatingRadio"})
        EXPECT_FALSE(find<QRadioButton>(radio)->isEnabled()) << radio;
    EXPECT_TRUE(find<QPushButton>("agingButton")->isHidden());

    EXPECT_TRUE(find<QCheckBox>("syncClockCheck")->isEnabled());
    EXPECT_FALSE(find<QCheckBox>("syncClockCheck")->isChecked());
    EXPECT_TRUE(find<QPushButton>("modifyButton")->isEnabled());
    EXPECT_TRUE(find<QLabel>("clockLabel")->text().startsWith(QStringLiteral("Friday, 03/01/2024 08:05:")))
        << find<QLabel>("clockLabel")->text().toStdString();
    EXPECT_TRUE(find<QLabel>("statusLabel")->isHidden());
}

// A display that takes its time holds nothing up: the window goes on, says it waits, and the display
// still gets the same reads in the same order.
TEST_F(AdvancedSettingsDialogTest, SlowDisplayNeverHoldsTheWindowAndGetsTheSameReads)
{
    // Every answer comes 2 seconds late, yet the dialog must appear within 1 second.
    setFaults(R"({"delayMs":2000})");
    ASSERT_TRUE(m_sim->clearRequests());
    QElapsedTimer clock;
    clock.start();
    create();
    EXPECT_LT(clock.elapsed(), 1000) << "the dialog is there at once";
    bool eventRan = false;
    bool eventRanFirst = false;
    // A zero-delay event posted now must run while the title still lacks a value, which shows the
    // window kept handling events while the reads waited.
    QTimer::singleShot(0, [&] {
        eventRan = true;
        eventRanFirst = find<QGroupBox>("colorTemperatureGroup")->title() == QStringLiteral("Color Temperature");
    });
    auto* status = find<QLabel>("statusLabel");
    EXPECT_TRUE(WaitUntil([&] { return status->text() == DisplayStatus::WaitingText(); }, 3000))
        << status->text().toStdString();
    EXPECT_TRUE(status->isVisibleTo(m_dialog.get()));
    EXPECT_TRUE(eventRan);
    EXPECT_TRUE(eventRanFirst) << "an event posted after opening ran before the display's answer";

    // The long settle lets all four delayed opening reads finish.
    ASSERT_TRUE(settle(20000));
    EXPECT_EQ(received(), kOpeningReads);
    EXPECT_EQ(find<QGroupBox>("colorTemperatureGroup")->title(), QStringLiteral("Color Temperature (6500K)"));
    // Its clock is still read every second and still answered late: a slow display, not a silent one.
    EXPECT_NE(status->text(), DisplayStatus::NoAnswerText());
}

// The clock is read every second, but never again while a read is still waiting for its answer: a slow
// display gets no backlog of reads, and none arrive in a burst once it is quick again.
TEST_F(AdvancedSettingsDialogTest, ClockReadsNeverPileUpOnASlowDisplay)
{
    // Each slow clock read takes 2.5 s; over 5.5 s at most 5500/2500 + 1 = 3 reads may be sent,
    // one at a time.
    open();
    ASSERT_TRUE(m_sim->clearRequests());
    constexpr int kDelayMs = 2500;
    setFaults(QByteArray(R"({"delayMs":)") + QByteArray::number(kDelayMs) + "}");
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(5500);
    const qint64 slowMs = clock.elapsed();
    const int slowReads = int(m_sim->httpRequests().size());
    EXPECT_LE(slowReads, slowMs / kDelayMs + 1);
    // Once the display is quick again, a further 4 seconds must bring clock reads at least 500 ms
    // apart, not a burst of the ones held back.
    setFaults("{}");
    QTest::qWait(4000);

    const QList<SimRequest> requests = m_sim->takeHttpRequests();
    ASSERT_GE(requests.size(), 3);
    for (qsizetype i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(RequestLine(requests[i]), kReadClock);
        if (i > 0) {
            EXPECT_GE(requests[i - 1].time.msecsTo(requests[i].time), 500) << "read " << i << " came in a burst";
        }
    }
}

// After closing, the colour values still settling are sent, each with its save, and the clock is
// read no more.
TEST_F(AdvancedSettingsDialogTest, ClosedDialogReadsNoMoreButSendsTheColourStillSettling)
{
    open();
    // A 1-second delay per answer keeps the colour writes in flight when the dialog closes.
    setFaults(R"({"delayMs":1000})");
    ASSERT_TRUE(m_sim->clearRequests());
    auto* slider = find<QSlider>("colorTemperatureSlider");
    slider->setSliderDown(true);
    // The slider is moved while held and then released, which sends 70, that is 7000 K.
    slider->setValue(70);
    slider->setSliderDown(false);
    ASSERT_TRUE(WaitUntil([&] {
        const QList<SimRequest> requests = m_sim->httpRequests();
        return std::any_of(requests.begin(), requests.end(),
            [](const SimRequest& request) { return RequestLine(request) == ColourTemperatureLine(7000); });
    }));
    // The colour takes the display two answers: meanwhile the clock asks again, and waits its turn.
    QTest::qWait(1100);
    // The Left key leaves 69, 6900 K, still settling when reject runs.
    QTest::keyClick(slider, Qt::Key_Left);
    m_dialog->reject();
    ASSERT_TRUE(settle());
    QTest::qWait(1500);

    std::vector<std::string> lines = received();
    const auto first = std::find(lines.begin(), lines.end(), ColourTemperatureLine(7000));
    ASSERT_NE(first, lines.end());
    // From the first 7000 K write to the end, only the two colour pairs may follow; a clock read
    // among them would fail this check.
    EXPECT_EQ(std::vector<std::string>(first, lines.end()),
        (std::vector<std::string>{
            ColourTemperatureLine(7000), kSaveColourTemperature, ColourTemperatureLine(6900), kSaveColourTemperature}))
        << "no clock read after closing";
}

TEST_F(AdvancedSettingsDialogTest, SilentDisplayShowsNoMadeUpValuesAndSaysItDoesNotAnswer)
{
    // Every request fails with 503, so nothing is read and the record's offset and colour must not
    // be shown in their place.
    setFaults(R"({"status":503})");
    m_record.offsetX = 40;
    m_record.offsetY = 10;
    m_record.colorTemp = 5000;
    create();
    ASSERT_TRUE(settle());
    EXPECT_EQ(m_record.colorTemp, 5000) << "kept, as nothing was read";
    EXPECT_TRUE(find<QLineEdit>("offsetXEdit")->text().isEmpty()) << "not the record's offset";
    EXPECT_TRUE(find<QLineEdit>("offsetYEdit")->text().isEmpty());
    EXPECT_FALSE(find<QGroupBox>("offsetGroup")->isEnabled());
    EXPECT_FALSE(find<QSlider>("colorTemperatureSlider")->isEnabled());
    EXPECT_EQ(find<QGroupBox>("colorTemperatureGroup")->title(), QStringLiteral("Color Temperature"));
    EXPECT_EQ(find<QLabel>("clockLabel")->text(), QStringLiteral("Unknown"));
    EXPECT_FALSE(find<QCheckBox>("syncClockCheck")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("modifyButton")->isEnabled());
    EXPECT_EQ(find<QLabel>("statusLabel")->text(), DisplayStatus::NoAnswerText());
    EXPECT_TRUE(find<QLabel>("statusLabel")->isVisibleTo(m_dialog.get()));
    expectNoValueMadeUp();

    // Once it answers again its clock shows, and the clock's controls with it.
    setDisplayClock(QDateTime(QDate(2031, 7, 4), QTime(21, 0, 0)), true);
    setFaults("{}");
    EXPECT_TRUE(WaitUntil([&] { return find<QCheckBox>("syncClockCheck")->isEnabled(); }, 5000));
    EXPECT_TRUE(find<QCheckBox>("syncClockCheck")->isChecked());
    EXPECT_TRUE(find<QLabel>("clockLabel")->text().startsWith(QStringLiteral("Friday, 07/04/2031 09:00:")));
    EXPECT_TRUE(WaitUntil([&] { return find<QLabel>("statusLabel")->isHidden(); }, 3000));
    // Coming back to life causes no writes.
    EXPECT_TRUE(sent().empty());
}

// A display too slow to answer in time, then silent, then answering again: an offset it never told is
// neither shown nor sent back, and what it did not tell is read once it answers.
TEST_F(AdvancedSettingsDialogTest, UnreadValuesAreNeverSentAndAreReadOnceTheDisplayAnswers)
{
    // The record holds an older offset of 12, 7 while the display has 15, 9: only the display's
    // values may show or be sent.
    setState(R"({"offsetX":15,"offsetY":9,"colorTemperature":7200})");
    setDisplayClock(QDateTime::currentDateTime(), false);
    m_record.offsetX = 12; // what the last opening read
    m_record.offsetY = 7;
    // Slower than a read may take; the clock still answers in time.
    setFaults(R"({"delayMs":3500,"paths":["/lumaslab_api/api/get-offset","/api/brightnessandcolortemp.json"]})");
    create();
    auto* status = find<QLabel>("statusLabel");
    // Waits for the clock label so the delayed reads have had time to fail.
    ASSERT_TRUE(WaitUntil([&] { return find<QLabel>("clockLabel")->text() != QString(); }, 15000));
    EXPECT_FALSE(find<QGroupBox>("offsetGroup")->isEnabled());
    EXPECT_TRUE(find<QLineEdit>("offsetYEdit")->text().isEmpty());
    EXPECT_FALSE(find<QSlider>("colorTemperatureSlider")->isEnabled());

    // Silent: still nothing to change.
    setFaults(R"({"status":503})");
    QTest::qWait(1500);
    EXPECT_FALSE(find<QGroupBox>("offsetGroup")->isEnabled());
    EXPECT_EQ(status->text(), DisplayStatus::NoAnswerText());

    // On recovery the offset and colour are read again and the status label hides.
    setFaults("{}");
    ASSERT_TRUE(WaitUntil([&] { return find<QGroupBox>("offsetGroup")->isEnabled(); }, 5000));
    EXPECT_EQ(find<QLineEdit>("offsetXEdit")->text(), QStringLiteral("15"));
    EXPECT_EQ(find<QLineEdit>("offsetYEdit")->text(), QStringLiteral("9"));
    EXPECT_TRUE(WaitUntil([&] { return find<QSlider>("colorTemperatureSlider")->isEnabled(); }, 3000));
    EXPECT_EQ(find<QGroupBox>("colorTemperatureGroup")->title(), QStringLiteral("Color Temperature (7200K)"));
    EXPECT_TRUE(WaitUntil([&] { return status->isHidden(); }, 4000)) << status->text().toStdString();

    auto* y = find<QLineEdit>("offsetYEdit");
    y->setText(QStringLiteral("8"));
    Q_EMIT y->editingFinished();
    // The write pairs the typed Y with the X the display told, 15, not the record's 12.
    EXPECT_EQ(sent(), std::vector<std::string>{kSetOffset + R"({"x": 15, "y": 8})"}) << "the X the display told";
    m_dialog->reject();
    EXPECT_EQ(m_record.offsetX, 15);
    EXPECT_EQ(m_record.offsetY, 8);
}

// Each arrow steps to the next multiple of its axis step, clamped to the range; the X step is the
// panel width of 288.
TEST_F(AdvancedSettingsDialogTest, ArrowsStepTheOffsetAndSendItAtOnce)
{
    open();
    received();
    struct Step {
        const char* spin;
        const char* arrow;
        int x;
        int y;
    };
    // X from 300: up to 576, down to 288, then 0, where another down stays. Y steps by 16: 112 is
    // past 108 so up stops at 108, then down goes to 96 and 80.
    const Step steps[] = {
        {"offsetXSpin", "upButton", 576, 100}, // from 300 to the next panel width above
        {"offsetXSpin", "downButton", 288, 100},
        {"offsetXSpin", "downButton", 0, 100},
        {"offsetXSpin", "downButton", 0, 100},
        {"offsetYSpin", "upButton", 0, 108}, // from 100: 112 is past the end
        {"offsetYSpin", "downButton", 0, 96},
        {"offsetYSpin", "downButton", 0, 80},
    };
    for (const Step& step : steps) {
        clickArrow(step.spin, step.arrow);
        EXPECT_EQ(find<QLineEdit>("offsetXEdit")->text().toInt(), step.x);
        EXPECT_EQ(find<QLineEdit>("offsetYEdit")->text().toInt(), step.y);
        const std::string offset = "{\"x\": " + std::to_string(step.x) + ", \"y\": " + std::to_string(step.y) + "}";
        EXPECT_EQ(sent(), std::vector<std::string>{kSetOffset + offset}) << step.spin << ' ' << step.arrow;
    }
    // A number still being typed is where the arrow steps from.
    find<QLineEdit>("offsetXEdit")->setText(QStringLiteral("1600"));
    clickArrow("offsetXSpin", "upButton");
    EXPECT_EQ(sent(), std::vector<std::string>{kSetOffset + R"({"x": 1632, "y": 80})"}) << "one request, at the end";
    clickArrow("offsetXSpin", "upButton");
    EXPECT_EQ(sent(), std::vector<std::string>{kSetOffset + R"({"x": 1632, "y": 80})"}) << "stays at the end";

    m_dialog->reject();
    // The record holds the last offset after closing.
    EXPECT_EQ(m_record.offsetX, 1632) << "closing keeps the offset in the record";
    EXPECT_EQ(m_record.offsetY, 80);
}

TEST_F(AdvancedSettingsDialogTest, TypedOffsetsAreTakenOnlyWithinTheRange)
{
    open();
    received();
    auto* x = find<QLineEdit>("offsetXEdit");
    auto* y = find<QLineEdit>("offsetYEdit");
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* shown;
        std::vector<std::string> sent;
    };
    // Each typed text taken as Enter or leaving the edit takes it.
    const Case cases[] = {
        {x, "2000", "300", {}}, {x, "-5", "300", {}}, {x, "300", "300", {}},
        {x, "640", "640", {kSetOffset + R"({"x": 640, "y": 100})"}}, {y, "109", "100", {}},
        {y, "108", "108", {kSetOffset + R"({"x": 640, "y": 108})"}},
        {y, "", "0", {kSetOffset + R"({"x": 640, "y": 0})"}}, // left empty
    };
    for (const Case& c : cases) {
        c.edit->setText(QString::fromLatin1(c.typed));
        emit c.edit->editingFinished();
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(sent(), c.sent) << c.typed;
    }

    // Return must not close the dialog; Escape closes it and still takes the Y typed just before.
    m_dialog->show();
    QTest::keyClick(m_dialog.get(), Qt::Key_Return);
    EXPECT_TRUE(m_dialog->isVisible()) << "Enter closes nothing";
    // A number typed just before closing is still taken.
    y->setText(QStringLiteral("48"));
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_record.offsetX, 640);
    EXPECT_EQ(m_record.offsetY, 48);
    EXPECT_EQ(sent(), std::vector<std::string>{kSetOffset + R"({"x": 640, "y": 48})"});
}

// Typing a number sends the number once it is typed, not each of its first digits; a number out of range
// sends nothing and the edit gets the offset back.
TEST_F(AdvancedSettingsDialogTest, TypedOffsetGoesOnceTypingStops)
{
    open();
    m_dialog->show();
    received();
    auto* x = find<QLineEdit>("offsetXEdit");
    // The first case is out of range and must leave the edit at its earlier text after the settle;
    // the second sends one write.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"2000", {}},
        {"1000", {kSetOffset + R"({"x": 1000, "y": 100})"}},
    };
    for (const auto& [typed, expected] : cases) {
        const QString before = x->text();
        x->setFocus();
        x->selectAll();
        QTest::keyClicks(x, QString::fromLatin1(typed));
        EXPECT_EQ(x->text(), QString::fromLatin1(typed));
        // Nothing goes out between keystrokes: "1000" sends no write for "1", "10" or "100".
        EXPECT_TRUE(sent().empty()) << typed << ": nothing while typing";
        QTest::qWait(1000);
        EXPECT_EQ(x->text(), expected.empty() ? before : QString::fromLatin1(typed)) << typed;
        EXPECT_EQ(sent(), expected) << typed;
    }
}

// Assistive technology sets values through the accessibility interfaces; each adjustment goes once, after
// the same settle time as typing or keys.
TEST_F(AdvancedSettingsDialogTest, ValuesSetThroughAccessibilityReachTheDisplayOnce)
{
    open();
    m_dialog->show();
    received();
    QAccessibleInterface* offset = QAccessible::queryAccessibleInterface(find<QLineEdit>("offsetXEdit"));
    ASSERT_NE(offset, nullptr);
    // A value set through accessibility waits to settle like typing, then sends one write.
    offset->setText(QAccessible::Value, QStringLiteral("1000"));
    EXPECT_TRUE(sent().empty()) << "nothing before the value settles";
    QTest::qWait(1000);
    EXPECT_EQ(sent(), (std::vector<std::string>{kSetOffset + R"({"x": 1000, "y": 100})"}));

    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(find<QSlider>("colorTemperatureSlider"));
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(slider->valueInterface(), nullptr);
    // 40 on the slider becomes 4000 K in the title at once, but it is sent only after
    // kSliderSettleMs.
    slider->valueInterface()->setCurrentValue(40);
    EXPECT_EQ(find<QGroupBox>("colorTemperatureGroup")->title(), QStringLiteral("Color Temperature (4000K)"));
    QTest::qWait(kSliderSettleMs + 200);
    EXPECT_EQ(sent(), (std::vector<std::string>{ColourTemperatureLine(4000), kSaveColourTemperature}));
}

TEST_F(AdvancedSettingsDialogTest, DraggingTheCanvasSendsOneOffsetOnRelease)
{
    open();
    m_dialog->show();
    received();
    auto* miniature = find<COffsetMiniature>("offsetMiniature");
    // Drags start at the canvas centre, so the press lands on the canvas.
    const QPoint start = miniature->miniature().canvas.center();
    mouse(miniature, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Moving 2 miniature pixels right takes X from 300 to 276, 2 × 12 the other way; 1 pixel up
    // adds 12 to Y, and 112 is capped at 108.
    mouse(miniature, QEvent::MouseMove, start + QPoint(2, 0), Qt::LeftButton); // 24 pixels left
    mouse(miniature, QEvent::MouseMove, start + QPoint(2, -1), Qt::LeftButton); // 12 pixels down, capped
    EXPECT_EQ(find<QLineEdit>("offsetXEdit")->text(), QStringLiteral("276"));
    EXPECT_EQ(find<QLineEdit>("offsetYEdit")->text(), QStringLiteral("108"));
    EXPECT_TRUE(sent().empty()) << "nothing goes out while dragging";
    // The single write goes out on release.
    mouse(miniature, QEvent::MouseButtonRelease, start + QPoint(2, -1), Qt::NoButton);
    EXPECT_EQ(sent(), std::vector<std::string>{kSetOffset + R"({"x": 276, "y": 108})"});

    // A press beside the canvas drags nothing.
    mouse(miniature, QEvent::MouseButtonPress, QPoint(1, 1), Qt::LeftButton);
    mouse(miniature, QEvent::MouseMove, QPoint(20, 1), Qt::LeftButton);
    mouse(miniature, QEvent::MouseButtonRelease, QPoint(20, 1), Qt::NoButton);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(find<QLineEdit>("offsetXEdit")->text(), QStringLiteral("276"));
}

TEST_F(AdvancedSettingsDialogTest, TestModeShowsTheCheckedPatternAndResumesTheProgram)
{
    const std::string program = R"(POST /lumaslab_api/api/set-program {"name":"Spring Sale"})";
    const std::string white = R"(POST /lumaslab_api/api/set-test-color-program {"color":"white"})";
    const std::string rotating = "POST /lumaslab_api/api/set-test-rotate-color-program {}";
    // Runs once with no program text and once with one, to check what leaving test mode resumes.
    for (const char* programText : {"", "Spring Sale"}) {
        SCOPED_TRACE(programText);
        // open recreates the dialog for each round.
        open(QString::fromUtf8(programText));
        received();
        auto* testMode = find<QCheckBox>("testModeCheck");
        testMode->click();
        EXPECT_TRUE(find<QRadioButton>("rotatingRadio")->isEnabled());
        // Checking test mode sends the checked white pattern.
        EXPECT_EQ(sent(), std::vector<std::string>{white});
        find<QRadioButton>("redRadio")->click();
        EXPECT_EQ(sent(), std::vector<std::string>{R"(POST /lumaslab_api/api/set-test-color-program {"color":"red"})"});
        find<QRadioButton>("rotatingRadio")->click();
        EXPECT_EQ(sent(), std::vector<std::string>{rotating});
        testMode->click();
        EXPECT_FALSE(find<QRadioButton>("rotatingRadio")->isEnabled());
        // Leaving test mode resumes the named program, and sends nothing when the text is empty.
        EXPECT_EQ(sent(), *programText ? std::vector<std::string>{program} : std::vector<std::string>{})
            << "an empty program text resumes nothing";
        testMode->click();
        // Checking again sends the pattern last checked, rotating, not white.
        EXPECT_EQ(sent(), std::vector<std::string>{rotating}) << "the pattern checked before";
    }
}

TEST_F(AdvancedSettingsDialogTest, ColourTemperatureGoesOnReleaseAndOnceTheKeysStop)
{
    open();
    received();
    auto* slider = find<QSlider>("colorTemperatureSlider");
    auto* group = find<QGroupBox>("colorTemperatureGroup");
    slider->setSliderDown(true);
    // While the slider is held, the title follows each value but nothing is sent.
    slider->setValue(40);
    EXPECT_EQ(group->title(), QStringLiteral("Color Temperature (4000K)"));
    slider->setValue(65);
    EXPECT_EQ(group->title(), QStringLiteral("Color Temperature (6500K)"));
    EXPECT_TRUE(sent().empty());
    slider->setSliderDown(false);
    // Release sends the final value, then a save.
    EXPECT_EQ(sent(), (std::vector<std::string>{ColourTemperatureLine(6500), kSaveColourTemperature}));

    // A run of keys and wheel steps is one adjustment: one request pair, with the value it ends at.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(slider, Qt::Key_Right);
    // One wheel notch of 120 moves 3 steps; three Right keys from 65 give 68 and the wheel gives
    // 71, that is 7100 K.
    QWheelEvent wheel(QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_EQ(group->title(), QStringLiteral("Color Temperature (7100K)"));
    EXPECT_TRUE(sent().empty()) << "nothing while the steps go on";
    QTest::qWait(kSliderSettleMs + 200);
    EXPECT_EQ(sent(), (std::vector<std::string>{ColourTemperatureLine(7100), kSaveColourTemperature}));

    // Closing the dialog while a value settles still sends it.
    QTest::keyClick(slider, Qt::Key_Left);
    // The Left key leaves 70, 7000 K, still settling; closing sends it.
    m_dialog->reject();
    EXPECT_EQ(sent(), (std::vector<std::string>{ColourTemperatureLine(7000), kSaveColourTemperature}));
}

TEST_F(AdvancedSettingsDialogTest, SynchronisingTheClockSwitchesAutomaticTimeBothWays)
{
    open();
    received();
    auto* sync = find<QCheckBox>("syncClockCheck");
    auto* modify = find<QPushButton>("modifyButton");
    // Checking sync turns on automatic time and sends the computer's time from m_clock.
    sync->click();
    EXPECT_FALSE(modify->isEnabled());
    EXPECT_EQ(sent(),
        std::vector<std::string>{
            R"(PUT /api/rtc {"isautotime":1,"isautotimezone":0,"time":"2024-02-20 10:00:00","timezone":0})"
            "\n"})
        << "the computer's time";

    setDisplayClock(QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9)), true);
    // The display's zone is +5, but unchecking must still send zone 0 with the display's own time.
    setState(R"({"timezone":"+5"})");
    ASSERT_TRUE(m_sim->clearRequests());
    sync->click();
    EXPECT_TRUE(modify->isEnabled());
    const std::vector<std::string> off = sent();
    ASSERT_EQ(off.size(), 1u);
    EXPECT_TRUE(off[0].starts_with(R"(PUT /api/rtc {"isautotime":0,"isautotimezone":0,"time":"2024-03-01 08:05:)"))
        << off[0] << " (the display's own time; the zone never goes out)";
    EXPECT_TRUE(off[0].ends_with("\"timezone\":0}\n")) << off[0];

    // Without the display's time, no time is made up for it.
    sync->click();
    EXPECT_EQ(sent().size(), 1u);
    setFaults(R"({"status":503,"paths":["/api/rtc.json"]})");
    sync->click();
    EXPECT_TRUE(sent().empty());
}

TEST_F(AdvancedSettingsDialogTest, ClockLabelFollowsTheDisplayEverySecond)
{
    open();
    auto* label = find<QLabel>("clockLabel");
    const QString first = label->text();
    setDisplayClock(QDateTime(QDate(2031, 7, 4), QTime(21, 0, 0)), false);
    // The clock is read again every second, so within 5 s the label shows the new time, in 12-hour
    // form.
    EXPECT_TRUE(WaitUntil([&] { return label->text().startsWith(QStringLiteral("Friday, 07/04/2031 09:00:")); }, 5000))
        << first.toStdString() << " → " << label->text().toStdString();
    // A reply without a readable time shows no time at all.
    setFaults(R"({"reply":"{\"time\":\"soon\"}","paths":["/api/rtc.json"]})");
    EXPECT_TRUE(WaitUntil([&] { return label->text() == QStringLiteral("Unknown"); }, 5000))
        << label->text().toStdString();
    EXPECT_TRUE(sent().empty());
}

TEST_F(AdvancedSettingsDialogTest, ModifyOpensTheDateAndTimeDialog)
{
    open();
    received();
    bool opened = false;
    // Runs inside the modal loop that modify starts; it cancels the date and time dialog, or
    // closes any other modal so the test cannot hang.
    QTimer::singleShot(0, [&] {
        auto* dateTime = qobject_cast<CDateTimeDlg*>(QApplication::activeModalWidget());
        opened = dateTime != nullptr;
        if (dateTime)
            child<QPushButton>(dateTime, "cancelButton")->click();
        else if (QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close();
    });
    find<QPushButton>("modifyButton")->click();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(sent().empty()) << "cancelled: nothing written";
}

TEST_F(AdvancedSettingsDialogTest, RightDoubleClickRevealsAgingModeWhichSendsTheBurnInProgram)
{
    open();
    m_dialog->show();
    received();
    auto* aging = find<QPushButton>("agingButton");
    // A left double click must not reveal aging mode; a right double click does.
    QTest::mouseDClick(m_dialog.get(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(aging->isHidden()) << "the left button reveals nothing";
    QTest::mouseDClick(m_dialog.get(), Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_FALSE(aging->isHidden());

    aging->click();
    // Aging sends full brightness first, then the burn-in program as a file.
    const QList<SimRequest> sent = sentRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(RequestLine(sent[0]), R"(POST /lumaslab_api/api/set-brightness {"percent":100})");
    EXPECT_EQ(sent[1].method + u' ' + sent[1].path, QStringLiteral("POST /api/program/Aging.vsn"));
    EXPECT_EQ(sent[1].body.toStdString(), AgingProgramText());
}

// A display at a 127. address lives in its record and never touches the network.
TEST(SimulatedAdvancedSettingsTest, WorksOnTheRecord)
{
    // The 127. address makes the queue work on this record without any network.
    DeviceItem record;
    record.ip = "127.0.0.3";
    record.width = 288;
    record.height = 972;
    record.offsetX = 600;
    record.offsetY = 20;
    record.colorTemp = 5200;
    DeviceQueue queue(record);
    ScriptedPrompts prompts;
    CAdvancedSettings dialog(nullptr, prompts, SystemClock(), queue, QString());
    auto find = [&](const char* name) { return dialog.findChild<QWidget*>(QString::fromLatin1(name)); };
    auto idle = [&] { return WaitUntil([&] { return !queue.busy(); }); };
    ASSERT_TRUE(idle());

    EXPECT_EQ(static_cast<QLineEdit*>(find("offsetXEdit"))->text(), QStringLiteral("600"));
    // 5200 K shows as 52.
    EXPECT_EQ(static_cast<QSlider*>(find("colorTemperatureSlider"))->value(), 52);
    // With no display clock, sync shows the computer's clock and modify stays disabled.
    EXPECT_TRUE(static_cast<QCheckBox*>(find("syncClockCheck"))->isChecked()) << "follows the PC's clock";
    EXPECT_FALSE(find("modifyButton")->isEnabled());

    static_cast<QToolButton*>(find("offsetXSpin")->findChild<QWidget*>(QStringLiteral("upButton")))->click();
    ASSERT_TRUE(idle());
    // Up from 600 goes to the next multiple of 288, 864.
    EXPECT_EQ(record.offsetX, 864);
    auto* slider = static_cast<QSlider*>(find("colorTemperatureSlider"));
    slider->setSliderDown(true);
    slider->setValue(30);
    slider->setSliderDown(false);
    ASSERT_TRUE(idle());
    // 30 on the slider is stored as 3000 K.
    EXPECT_EQ(record.colorTemp, 3000);
}

} // namespace
