#include "CAdvancedSettings.h"

#include "CDateTimeDlg.h"
#include "comm/CTerminalInterfaceEx.h"
#include "config/DisplayClock.h"
#include "devices/DeviceItem.h"
#include "schedules/AutomationDate.h"
#include "shell/Log.h"
#include "shell/ScopedWaitCursor.h"
#include "shell/SliderSettle.h"

#include "ui_CAdvancedSettings.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

constexpr int kClockIntervalMs = 1000;

} // namespace

// Nothing here asks the user anything; the prompts are taken like every device dialog's.
CAdvancedSettings::CAdvancedSettings(
    QWidget* parent, UserPrompts&, CTerminalInterfaceEx& device, DeviceItem& record, const QString& programText)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CAdvancedSettings>()),
      m_device(device),
      m_record(record),
      m_programText(programText)
{
    m_ui->setupUi(this);
    m_ui->patternGroup->setId(m_ui->whiteRadio, int(TestPattern::White));
    m_ui->patternGroup->setId(m_ui->redRadio, int(TestPattern::Red));
    m_ui->patternGroup->setId(m_ui->greenRadio, int(TestPattern::Green));
    m_ui->patternGroup->setId(m_ui->blueRadio, int(TestPattern::Blue));
    m_ui->patternGroup->setId(m_ui->rotatingRadio, int(TestPattern::Rotating));
    // Digits only, as the offsets are never negative.
    static const QRegularExpression digits(QStringLiteral("[0-9]{0,9}"));
    for (QLineEdit* edit : {m_ui->offsetXEdit, m_ui->offsetYEdit})
        edit->setValidator(new QRegularExpressionValidator(digits, edit));

    {
        const ScopedWaitCursor wait;
        m_device.GetColorTemperature(m_record.colorTemp);
        loadOffset();
        loadColorTemperature();
        m_ui->whiteRadio->setChecked(true);
        m_ui->testModeCheck->setChecked(false);
        for (QAbstractButton* radio : m_ui->patternGroup->buttons())
            radio->setEnabled(false);
        m_clockTimer.start(kClockIntervalMs);
        loadClock();
    }

    connect(m_ui->offsetXEdit, &QLineEdit::textChanged, this, [this] { offsetTyped(m_ui->offsetXEdit, true); });
    connect(m_ui->offsetYEdit, &QLineEdit::textChanged, this, [this] { offsetTyped(m_ui->offsetYEdit, false); });
    connect(m_ui->offsetXEdit, &QLineEdit::editingFinished, this, [this] { offsetEditFinished(m_ui->offsetXEdit); });
    connect(m_ui->offsetYEdit, &QLineEdit::editingFinished, this, [this] { offsetEditFinished(m_ui->offsetYEdit); });
    connect(m_ui->offsetXSpin, &CSpinArrows::steppedUp, this,
        [this] { changeOffset(StepOffsetX(m_area, m_x, OffsetStep::Up), m_y); });
    connect(m_ui->offsetXSpin, &CSpinArrows::steppedDown, this,
        [this] { changeOffset(StepOffsetX(m_area, m_x, OffsetStep::Down), m_y); });
    connect(m_ui->offsetYSpin, &CSpinArrows::steppedUp, this,
        [this] { changeOffset(m_x, StepOffsetY(m_area, m_y, OffsetStep::Up)); });
    connect(m_ui->offsetYSpin, &CSpinArrows::steppedDown, this,
        [this] { changeOffset(m_x, StepOffsetY(m_area, m_y, OffsetStep::Down)); });
    connect(m_ui->offsetMiniature, &COffsetMiniature::offsetDragged, this, [this](int x, int y) {
        m_x = x;
        m_y = y;
        showOffset();
    });
    connect(m_ui->offsetMiniature, &COffsetMiniature::dragFinished, this, [this] { changeOffset(m_x, m_y); });

    connect(m_ui->testModeCheck, &QCheckBox::clicked, this, &CAdvancedSettings::testModeClicked);
    connect(m_ui->patternGroup, &QButtonGroup::idClicked, this,
        [this](int id) { ShowTestPattern(m_device, TestPattern(id)); });
    connect(m_ui->agingButton, &QPushButton::clicked, this, [this] {
        const ScopedWaitCursor wait;
        SendAgingProgram(m_device);
    });

    connect(m_ui->colorTemperatureSlider, &QSlider::valueChanged, this, &CAdvancedSettings::colorTemperatureMoved);
    m_colorTemperatureSettle
        = new SliderSettle(m_ui->colorTemperatureSlider, [this](int position) { sendColorTemperature(position); });

    connect(m_ui->syncClockCheck, &QCheckBox::clicked, this, &CAdvancedSettings::syncClockClicked);
    connect(m_ui->modifyButton, &QPushButton::clicked, this, &CAdvancedSettings::modifyClock);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] { showDisplayClock(m_device.GetRtc()); });
}

CAdvancedSettings::~CAdvancedSettings() = default;

void CAdvancedSettings::accept()
{
    // Enter leaves the dialog open; it is closed only the way "Close" closes it.
}

void CAdvancedSettings::reject()
{
    m_clockTimer.stop();
    m_colorTemperatureSettle->flush();
    m_record.offsetX = m_x;
    m_record.offsetY = m_y;
    QDialog::reject();
}

void CAdvancedSettings::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        m_ui->agingButton->show();
    else
        QDialog::mouseDoubleClickEvent(event);
}

void CAdvancedSettings::loadOffset()
{
    m_device.GetOffset(m_record.offsetX, m_record.offsetY);
    m_x = m_record.offsetX;
    m_y = m_record.offsetY;
    m_area = OffsetAreaOf(m_record);
    m_ui->offsetXRangeLabel->setText(OffsetRangeText(m_area.maxX()));
    m_ui->offsetYRangeLabel->setText(OffsetRangeText(m_area.maxY()));
    m_ui->offsetMiniature->setArea(m_area);
    showOffset();
}

void CAdvancedSettings::loadColorTemperature()
{
    // Read again for the slider; a display that does not answer shows 0 K.
    int kelvin = 0;
    m_device.GetColorTemperature(kelvin);
    const QSignalBlocker quiet(m_ui->colorTemperatureSlider);
    m_ui->colorTemperatureSlider->setValue(ColorTemperaturePosition(kelvin));
    m_ui->colorTemperatureGroup->setTitle(ColorTemperatureTitle(kelvin));
}

void CAdvancedSettings::loadClock()
{
    const std::string reply = m_device.GetRtc();
    const DisplayClock clock = ReadDisplayClock(reply);
    m_ui->syncClockCheck->setChecked(clock.automatic);
    m_ui->modifyButton->setEnabled(!clock.automatic);
    // The same reply gives the label its first time, a second before the timer does.
    showDisplayClock(reply);
}

void CAdvancedSettings::changeOffset(int x, int y)
{
    m_x = x;
    m_y = y;
    showOffset();
    m_device.SetOffset(m_x, m_y);
}

void CAdvancedSettings::showOffset()
{
    // The edits then hold the current values, which their change handler leaves alone.
    m_ui->offsetXEdit->setText(QString::number(m_x));
    m_ui->offsetYEdit->setText(QString::number(m_y));
    m_ui->offsetMiniature->setOffset(m_x, m_y);
}

void CAdvancedSettings::offsetTyped(QLineEdit* edit, bool horizontal)
{
    const int current = horizontal ? m_x : m_y;
    const TypedOffset typed = ReadTypedOffset(edit->text(), current, horizontal ? m_area.maxX() : m_area.maxY());
    switch (typed.kind) {
    case TypedOffset::Kind::Unchanged:
        return;
    case TypedOffset::Kind::Refused:
        edit->setText(QString::number(current));
        return;
    case TypedOffset::Kind::Taken:
        if (horizontal)
            changeOffset(typed.value, m_y);
        else
            changeOffset(m_x, typed.value);
        return;
    }
}

void CAdvancedSettings::offsetEditFinished(QLineEdit* edit)
{
    if (edit->text().isEmpty())
        edit->setText(QStringLiteral("0"));
}

void CAdvancedSettings::testModeClicked(bool checked)
{
    for (QAbstractButton* radio : m_ui->patternGroup->buttons())
        radio->setEnabled(checked);
    if (checked)
        ShowTestPattern(m_device, checkedPattern());
    else if (!m_programText.isEmpty())
        m_device.SetProgram(m_programText.toStdString());
}

TestPattern CAdvancedSettings::checkedPattern() const
{
    const int id = m_ui->patternGroup->checkedId();
    return id < 0 ? TestPattern::White : TestPattern(id);
}

void CAdvancedSettings::colorTemperatureMoved(int position)
{
    m_ui->colorTemperatureGroup->setTitle(ColorTemperatureTitle(ColorTemperatureKelvin(position)));
}

void CAdvancedSettings::sendColorTemperature(int position)
{
    const ScopedWaitCursor wait;
    m_device.SetColorTemperature(ColorTemperatureKelvin(position));
}

void CAdvancedSettings::syncClockClicked(bool checked)
{
    m_ui->modifyButton->setEnabled(!checked);
    if (checked) {
        m_device.SetRtc(LocalTimeText(), PcTimezoneHours(), 0, 1);
        return;
    }
    // Only automatic time goes off: the display keeps its own time.
    const DisplayClock clock = ReadDisplayClock(m_device.GetRtc());
    if (clock.time.empty()) {
        LogErr("the display did not tell its time; automatic time stays as it is");
        return;
    }
    m_device.SetRtc(clock.time, clock.timezone, 0, 0);
}

void CAdvancedSettings::showDisplayClock(const std::string& reply)
{
    m_ui->clockLabel->setText(DisplayClockLabel(DisplayClockTime(ReadDisplayClock(reply).time)));
}

void CAdvancedSettings::modifyClock()
{
    CDateTimeDlg dialog(this, m_device);
    dialog.exec();
}
