#include "DisplayDialogFixture.h"
#include "config/AdvancedSettings.h"
#include "config/CAdvancedSettings.h"
#include "config/CDateTimeDlg.h"
#include "config/COffsetMiniature.h"
#include "config/CSpinArrows.h"

#include <QApplication>
#include <QCheckBox>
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

namespace {

const std::string kSetOffset = "POST /lumaslab_api/api/set-offset ";

class AdvancedSettingsDialogTest : public DisplayDialogTest {
protected:
    // Opens the dialog as the panel does, on a display at x 300, y 100 that keeps its own clock.
    void open(const QString& programText = {})
    {
        setState(R"({"offsetX":300,"offsetY":100})");
        setDisplayClock(QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9)), false);
        ASSERT_TRUE(m_sim->clearRequests());
        m_dialog = std::make_unique<CAdvancedSettings>(nullptr, m_prompts, m_device, m_record, programText);
    }
    template <typename T> T* find(const char* name) const { return child<T>(m_dialog.get(), name); }
    void clickArrow(const char* spin, const char* arrow)
    {
        child<QToolButton>(find<CSpinArrows>(spin), arrow)->click();
    }
    void mouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    std::unique_ptr<CAdvancedSettings> m_dialog;
};

TEST_F(AdvancedSettingsDialogTest, OpensWithTheDisplaysOffsetColourAndClock)
{
    open();
    EXPECT_EQ(received(),
        (std::vector<std::string>{"GET /api/brightnessandcolortemp.json ", "GET /lumaslab_api/api/get-offset ",
            "GET /api/brightnessandcolortemp.json ", "GET /api/rtc.json "}));
    EXPECT_EQ(m_record.offsetX, 300);
    EXPECT_EQ(m_record.offsetY, 100);
    EXPECT_EQ(m_record.colorTemp, 6500);

    EXPECT_EQ(find<QLineEdit>("offsetXEdit")->text(), QStringLiteral("300"));
    EXPECT_EQ(find<QLineEdit>("offsetYEdit")->text(), QStringLiteral("100"));
    EXPECT_EQ(find<QLabel>("offsetXRangeLabel")->text(), QStringLiteral("Range: [0, 1632]"));
    EXPECT_EQ(find<QLabel>("offsetYRangeLabel")->text(), QStringLiteral("Range: [0, 108]"));
    const OffsetMiniature miniature = find<COffsetMiniature>("offsetMiniature")->miniature();
    EXPECT_EQ(miniature.frame.size(), QSize(24, 81));
    EXPECT_EQ(miniature.canvas.size(), QSize(160, 90));
    EXPECT_EQ(miniature.frame.topLeft() - miniature.canvas.topLeft(), QPoint(25, 8)) << "x 300, y 100 of 288 × 972";

    EXPECT_EQ(find<QSlider>("colorTemperatureSlider")->value(), 65);
    EXPECT_EQ(find<QGroupBox>("colorTemperatureGroup")->title(), QStringLiteral("Color Temperature (6500K)"));
    EXPECT_FALSE(find<QCheckBox>("testModeCheck")->isChecked());
    EXPECT_TRUE(find<QRadioButton>("whiteRadio")->isChecked());
    for (const char* radio : {"whiteRadio", "redRadio", "greenRadio", "blueRadio", "rotatingRadio"})
        EXPECT_FALSE(find<QRadioButton>(radio)->isEnabled()) << radio;
    EXPECT_TRUE(find<QPushButton>("agingButton")->isHidden());

    EXPECT_FALSE(find<QCheckBox>("syncClockCheck")->isChecked());
    EXPECT_TRUE(find<QPushButton>("modifyButton")->isEnabled());
    EXPECT_TRUE(find<QLabel>("clockLabel")->text().startsWith(QStringLiteral("Friday, 03/01/2024 08:05:")))
        << find<QLabel>("clockLabel")->text().toStdString();
}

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
        const std::string offset = "{\"x\": " + std::to_string(step.x) + ", \"y\": " + std::to_string(step.y) + "}";
        EXPECT_EQ(writes(), std::vector<std::string>{kSetOffset + offset}) << step.spin << ' ' << step.arrow;
        EXPECT_EQ(find<QLineEdit>("offsetXEdit")->text().toInt(), step.x);
        EXPECT_EQ(find<QLineEdit>("offsetYEdit")->text().toInt(), step.y);
    }
    find<QLineEdit>("offsetXEdit")->setText(QStringLiteral("1632"));
    received();
    clickArrow("offsetXSpin", "upButton");
    EXPECT_EQ(writes(), std::vector<std::string>{kSetOffset + R"({"x": 1632, "y": 80})"}) << "stays at the end";

    m_dialog->reject();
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
    const Case cases[] = {
        {x, "2000", "300", {}}, {x, "-5", "300", {}}, {x, "300", "300", {}},
        {x, "640", "640", {kSetOffset + R"({"x": 640, "y": 100})"}}, {y, "109", "100", {}},
        {y, "108", "108", {kSetOffset + R"({"x": 640, "y": 108})"}},
        {y, "", "", {}}, // emptied on the way to another number
    };
    for (const Case& c : cases) {
        c.edit->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(writes(), c.sent) << c.typed;
    }
    emit y->editingFinished(); // left empty
    EXPECT_EQ(y->text(), QStringLiteral("0"));
    EXPECT_EQ(writes(), std::vector<std::string>{kSetOffset + R"({"x": 640, "y": 0})"});

    m_dialog->show();
    QTest::keyClick(m_dialog.get(), Qt::Key_Return);
    EXPECT_TRUE(m_dialog->isVisible()) << "Enter closes nothing";
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_record.offsetX, 640);
    EXPECT_EQ(m_record.offsetY, 0);
}

TEST_F(AdvancedSettingsDialogTest, DraggingTheCanvasSendsOneOffsetOnRelease)
{
    open();
    m_dialog->show();
    received();
    auto* miniature = find<COffsetMiniature>("offsetMiniature");
    const QPoint start = miniature->miniature().canvas.center();
    mouse(miniature, QEvent::MouseButtonPress, start, Qt::LeftButton);
    mouse(miniature, QEvent::MouseMove, start + QPoint(2, 0), Qt::LeftButton); // 24 pixels left
    mouse(miniature, QEvent::MouseMove, start + QPoint(2, -1), Qt::LeftButton); // 12 pixels down, capped
    EXPECT_EQ(find<QLineEdit>("offsetXEdit")->text(), QStringLiteral("276"));
    EXPECT_EQ(find<QLineEdit>("offsetYEdit")->text(), QStringLiteral("108"));
    EXPECT_TRUE(writes().empty()) << "nothing goes out while dragging";
    mouse(miniature, QEvent::MouseButtonRelease, start + QPoint(2, -1), Qt::NoButton);
    EXPECT_EQ(writes(), std::vector<std::string>{kSetOffset + R"({"x": 276, "y": 108})"});

    // A press beside the canvas drags nothing.
    mouse(miniature, QEvent::MouseButtonPress, QPoint(1, 1), Qt::LeftButton);
    mouse(miniature, QEvent::MouseMove, QPoint(20, 1), Qt::LeftButton);
    mouse(miniature, QEvent::MouseButtonRelease, QPoint(20, 1), Qt::NoButton);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(find<QLineEdit>("offsetXEdit")->text(), QStringLiteral("276"));
}

TEST_F(AdvancedSettingsDialogTest, TestModeShowsTheCheckedPatternAndResumesTheProgram)
{
    const std::string program = R"(POST /lumaslab_api/api/set-program {"name":"Spring Sale"})";
    const std::string white = R"(POST /lumaslab_api/api/set-test-color-program {"color":"white"})";
    const std::string rotating = "POST /lumaslab_api/api/set-test-rotate-color-program {}";
    for (const char* programText : {"", "Spring Sale"}) {
        SCOPED_TRACE(programText);
        open(QString::fromUtf8(programText));
        received();
        auto* testMode = find<QCheckBox>("testModeCheck");
        testMode->click();
        EXPECT_TRUE(find<QRadioButton>("rotatingRadio")->isEnabled());
        EXPECT_EQ(writes(), std::vector<std::string>{white});
        find<QRadioButton>("redRadio")->click();
        EXPECT_EQ(
            writes(), std::vector<std::string>{R"(POST /lumaslab_api/api/set-test-color-program {"color":"red"})"});
        find<QRadioButton>("rotatingRadio")->click();
        EXPECT_EQ(writes(), std::vector<std::string>{rotating});
        testMode->click();
        EXPECT_FALSE(find<QRadioButton>("rotatingRadio")->isEnabled());
        EXPECT_EQ(writes(), *programText ? std::vector<std::string>{program} : std::vector<std::string>{})
            << "an empty program text resumes nothing";
        testMode->click();
        EXPECT_EQ(writes(), std::vector<std::string>{rotating}) << "the pattern checked before";
    }
}

TEST_F(AdvancedSettingsDialogTest, ColourTemperatureGoesOnReleaseAndOnceTheKeysStop)
{
    open();
    received();
    auto* slider = find<QSlider>("colorTemperatureSlider");
    auto* group = find<QGroupBox>("colorTemperatureGroup");
    slider->setSliderDown(true);
    slider->setValue(40);
    EXPECT_EQ(group->title(), QStringLiteral("Color Temperature (4000K)"));
    slider->setValue(65);
    EXPECT_EQ(group->title(), QStringLiteral("Color Temperature (6500K)"));
    EXPECT_TRUE(writes().empty());
    slider->setSliderDown(false);
    EXPECT_EQ(writes(),
        (std::vector<std::string>{R"(PUT /api/colortemp {"colortemp":6500})", "PUT /api/savebrightnessandcolortemp "}));

    // A run of keys and wheel steps is one adjustment: one request pair, with the value it ends at.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(slider, Qt::Key_Right);
    QWheelEvent wheel(QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_EQ(group->title(), QStringLiteral("Color Temperature (7100K)"));
    EXPECT_TRUE(writes().empty()) << "nothing while the steps go on";
    EXPECT_TRUE(WaitUntil([&] { return m_sim->httpRequests().size() >= 2; }, 5000));
    QTest::qWait(400);
    EXPECT_EQ(writes(),
        (std::vector<std::string>{R"(PUT /api/colortemp {"colortemp":7100})", "PUT /api/savebrightnessandcolortemp "}));

    // Closing the dialog while a value settles still sends it.
    QTest::keyClick(slider, Qt::Key_Left);
    m_dialog->reject();
    EXPECT_EQ(writes(),
        (std::vector<std::string>{R"(PUT /api/colortemp {"colortemp":7000})", "PUT /api/savebrightnessandcolortemp "}));
}

TEST_F(AdvancedSettingsDialogTest, SynchronisingTheClockSwitchesAutomaticTimeBothWays)
{
    open();
    received();
    auto* sync = find<QCheckBox>("syncClockCheck");
    auto* modify = find<QPushButton>("modifyButton");
    sync->click();
    EXPECT_FALSE(modify->isEnabled());
    const QList<SimRequest> on = m_sim->httpRequests();
    ASSERT_TRUE(m_sim->clearRequests());
    ASSERT_EQ(on.size(), 1);
    EXPECT_EQ(on[0].method + u' ' + on[0].path, QStringLiteral("PUT /api/rtc"));
    const QByteArray expected = R"({"isautotime":1,"isautotimezone":0,"time":")"
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toUtf8();
    EXPECT_TRUE(on[0].body.startsWith(expected))
        << on[0].body.toStdString() << " (the PC's time, unless the minute just turned)";

    setDisplayClock(QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9)), true);
    setState(R"({"timezone":"+5"})");
    ASSERT_TRUE(m_sim->clearRequests());
    sync->click();
    EXPECT_TRUE(modify->isEnabled());
    const std::vector<std::string> off = received();
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0], "GET /api/rtc.json ");
    EXPECT_TRUE(off[1].starts_with(R"(PUT /api/rtc {"isautotime":0,"isautotimezone":0,"time":"2024-03-01 08:05:)"))
        << off[1] << " (the display's own time; the zone never goes out)";
    EXPECT_TRUE(off[1].ends_with("\"timezone\":0}\n")) << off[1];
}

TEST_F(AdvancedSettingsDialogTest, ClockLabelFollowsTheDisplayEverySecond)
{
    open();
    auto* label = find<QLabel>("clockLabel");
    const QString first = label->text();
    setDisplayClock(QDateTime(QDate(2031, 7, 4), QTime(21, 0, 0)), false);
    EXPECT_TRUE(WaitUntil([&] { return label->text().startsWith(QStringLiteral("Friday, 07/04/2031 09:00:")); }, 5000))
        << first.toStdString() << " → " << label->text().toStdString();
    EXPECT_TRUE(writes().empty());
}

TEST_F(AdvancedSettingsDialogTest, ModifyOpensTheDateAndTimeDialog)
{
    open();
    received();
    bool opened = false;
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
    EXPECT_EQ(received(), std::vector<std::string>{"GET /api/rtc.json "}) << "cancelled: read, never written";
}

TEST_F(AdvancedSettingsDialogTest, RightDoubleClickRevealsAgingModeWhichSendsTheBurnInProgram)
{
    open();
    m_dialog->show();
    received();
    auto* aging = find<QPushButton>("agingButton");
    QTest::mouseDClick(m_dialog.get(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(aging->isHidden()) << "the left button reveals nothing";
    QTest::mouseDClick(m_dialog.get(), Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_FALSE(aging->isHidden());

    aging->click();
    const QList<SimRequest> sent = m_sim->httpRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(RequestLine(sent[0]), R"(POST /lumaslab_api/api/set-brightness {"percent":100})");
    EXPECT_EQ(sent[1].method + u' ' + sent[1].path, QStringLiteral("POST /api/program/Aging.vsn"));
    EXPECT_EQ(sent[1].body.toStdString(), AgingProgramText());
}

TEST_F(AdvancedSettingsDialogTest, SilentDisplayOpensWithTheRecordsOffsetAndNoColour)
{
    setFaults(R"({"status":404})");
    m_record.offsetX = 40;
    m_record.offsetY = 10;
    m_dialog = std::make_unique<CAdvancedSettings>(nullptr, m_prompts, m_device, m_record, QString());
    EXPECT_EQ(find<QLineEdit>("offsetXEdit")->text(), QStringLiteral("40"));
    EXPECT_EQ(find<QLineEdit>("offsetYEdit")->text(), QStringLiteral("10"));
    EXPECT_EQ(find<QSlider>("colorTemperatureSlider")->value(), 20);
    EXPECT_EQ(find<QGroupBox>("colorTemperatureGroup")->title(), QStringLiteral("Color Temperature (0K)"));
    EXPECT_EQ(find<QLabel>("clockLabel")->text(), QStringLiteral("Saturday, 12/30/1899 12:00:00 AM"));
    EXPECT_FALSE(find<QCheckBox>("syncClockCheck")->isChecked());

    received();
    find<QCheckBox>("syncClockCheck")->click();
    find<QCheckBox>("syncClockCheck")->click();
    const std::vector<std::string> sent = received();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].starts_with("PUT /api/rtc {\"isautotime\":1")) << sent[0];
    EXPECT_EQ(sent[1], "GET /api/rtc.json ") << "without the display's time, no time is made up for it";
}

// A display at a 127. address lives in its record and never touches the network.
TEST(SimulatedAdvancedSettingsTest, WorksOnTheRecord)
{
    DeviceItem record;
    record.ip = "127.0.0.3";
    record.width = 288;
    record.height = 972;
    record.offsetX = 600;
    record.offsetY = 20;
    record.colorTemp = 5200;
    CTerminalInterfaceEx device(&record);
    ScriptedPrompts prompts;
    CAdvancedSettings dialog(nullptr, prompts, device, record, QString());
    auto find = [&](const char* name) { return dialog.findChild<QWidget*>(QString::fromLatin1(name)); };

    EXPECT_EQ(static_cast<QLineEdit*>(find("offsetXEdit"))->text(), QStringLiteral("600"));
    EXPECT_EQ(static_cast<QSlider*>(find("colorTemperatureSlider"))->value(), 52);
    EXPECT_TRUE(static_cast<QCheckBox*>(find("syncClockCheck"))->isChecked()) << "follows the PC's clock";
    EXPECT_FALSE(find("modifyButton")->isEnabled());

    static_cast<QToolButton*>(find("offsetXSpin")->findChild<QWidget*>(QStringLiteral("upButton")))->click();
    EXPECT_EQ(record.offsetX, 864);
    auto* slider = static_cast<QSlider*>(find("colorTemperatureSlider"));
    slider->setSliderDown(true);
    slider->setValue(30);
    slider->setSliderDown(false);
    EXPECT_EQ(record.colorTemp, 3000);
}

} // namespace
