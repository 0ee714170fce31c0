#include "CDeviceConfigDlg.h"

#include "CAdvancedSettings.h"
#include "CConnectionDetails.h"
#include "CDeviceRenameDlg.h"
#include "CIdentityDlg.h"
#include "CNetworkDlg.h"
#include "CResetOptionsDlg.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "comm/RefreshDevice.h"
#include "config/DeviceCommands.h"
#include "config/DeviceSettings.h"
#include "devices/DeviceItem.h"
#include "devices/DeviceNotice.h"
#include "shell/CProgressBarDlg.h"
#include "shell/Log.h"
#include "shell/SliderSettle.h"
#include "shell/TaskPool.h"
#include "shell/TextUtil.h"

#include "ui_CDeviceConfigDlg.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

namespace {

// The display takes a moment to switch its input before it accepts what follows.
constexpr int kInputSwitchPauseMs = kInputSettleMs;
constexpr int kHdmiPriorityMode = 2;

class WaitCursor final {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

CDeviceConfigDlg::CDeviceConfigDlg(
    QWidget* parent, UserPrompts& prompts, CTerminalInterfaceEx& device, DialogRunner runDialog)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::CDeviceConfigDlg>()),
      m_prompts(prompts),
      m_device(device),
      m_runDialog(std::move(runDialog))
{
    m_ui->setupUi(this);
    setUpHeadings();
    m_ui->brightnessSlider->setRange(0, 100);
    // Not offered yet: brightness by schedule, connection details, the identity page.
    m_ui->brightnessScheduleCheck->hide();
    m_ui->brightnessScheduleButton->hide();
    m_ui->brightnessScheduleButton->setEnabled(false);
    m_ui->connectionDetailsButton->hide();
    m_ui->identityButton->hide();

    m_brightnessSettle = new SliderSettle(m_ui->brightnessSlider, [this](int percent) { sendBrightness(percent); });
    connect(m_ui->brightnessSlider, &QSlider::valueChanged, this, &CDeviceConfigDlg::showBrightness);
    connect(m_ui->programCombo, &QComboBox::activated, this, &CDeviceConfigDlg::playProgram);
    connect(m_ui->internalMediaRadio, &QRadioButton::clicked, this, &CDeviceConfigDlg::chooseInternalMedia);
    connect(m_ui->usbDriveRadio, &QRadioButton::clicked, this, &CDeviceConfigDlg::chooseUsbDrive);
    connect(m_ui->hdmiPriorityCheck, &QCheckBox::clicked, this, &CDeviceConfigDlg::setHdmiPriority);
    connect(m_ui->brightnessScheduleCheck, &QCheckBox::toggled, m_ui->brightnessScheduleButton, &QWidget::setEnabled);
    connect(m_ui->renameButton, &QToolButton::clicked, this, &CDeviceConfigDlg::rename);
    connect(m_ui->factoryResetButton, &QPushButton::clicked, this, &CDeviceConfigDlg::factoryReset);
    connect(m_ui->identityButton, &QPushButton::clicked, this, &CDeviceConfigDlg::openIdentity);
    connect(m_ui->modifyNetworkButton, &QPushButton::clicked, this, &CDeviceConfigDlg::openNetworkDialog);
    connect(m_ui->connectionDetailsButton, &QPushButton::clicked, this, &CDeviceConfigDlg::openConnectionDetails);
    connect(m_ui->advancedSettingsButton, &QPushButton::clicked, this, &CDeviceConfigDlg::openAdvancedSettings);

    m_window = MessageTarget::create(this, [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        return handleMessage(message, wParam, lParam);
    });
}

CDeviceConfigDlg::~CDeviceConfigDlg()
{
    stopMessages();
}

void CDeviceConfigDlg::stopMessages()
{
    m_window->detach();
}

void CDeviceConfigDlg::setUpHeadings()
{
    // The interface font, a little larger and semi-bold: a heading face of its own is not found everywhere.
    QFont heading = font();
    if (heading.pointSizeF() > 0)
        heading.setPointSizeF(heading.pointSizeF() * 1.1);
    else
        heading.setPixelSize(std::max(13, heading.pixelSize()));
    heading.setWeight(QFont::DemiBold);
    for (QLabel* label : {m_ui->generalHeadingLabel, m_ui->brightnessHeadingLabel, m_ui->inputSourceHeadingLabel,
             m_ui->networkHeadingLabel, m_ui->otherHeadingLabel})
        label->setFont(heading);
}

void CDeviceConfigDlg::showDevice(DeviceItem* record)
{
    if (!record)
        return;
    WaitCursor wait;
    // A value still settling belongs to the display shown so far.
    m_brightnessSettle->flush();
    m_record = record;
    m_device.SetDevice(record);
    m_ui->internalMediaRadio->setChecked(true);
    m_ui->nameLabel->setText(ToWide(record->name));
    m_ui->serialNumberLabel->setText(ToWide(record->sn));
    m_ui->modelLabel->setText(ToWide(record->model));
    m_ui->resolutionLabel->setText(QStringLiteral("%1 x %2").arg(record->width).arg(record->height));
    showConnection();

    // Without an answer the slider shows what the display last said, never another display's value.
    int percent = record->brightness;
    if (m_device.GetBrightness(percent))
        record->brightness = percent;
    m_ui->brightnessSlider->setValue(record->brightness);
    showBrightness(m_ui->brightnessSlider->value());

    record->inputMode = m_device.GetInputMode();
    m_ui->hdmiPriorityCheck->setChecked(record->inputMode == kHdmiPriorityMode);
    record->programs = m_device.GetProgramList();
    showPrograms();
}

std::intptr_t CDeviceConfigDlg::handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message != WM_DEVICE_UPDATED)
        return 0;
    const auto* sn = reinterpret_cast<const char*>(lParam);
    return handleDeviceUpdated(static_cast<unsigned>(wParam), sn ? std::string(sn) : std::string());
}

std::intptr_t CDeviceConfigDlg::handleDeviceUpdated(unsigned changes, const std::string& sn)
{
    LogDebug(
        "received device update notice, sn: ", sn, ", change flags: 0x", QString::number(changes, 16).toStdString());
    if (!m_record || sn != m_record->sn) {
        LogDebug("update notice is not for current device, skip");
        return -1;
    }
    if (changes & ChangeBrightness)
        m_ui->brightnessSlider->setValue(m_record->brightness);
    // A refresh that reads the programs has replaced the record's list, also when only the playing one changed.
    if (changes & (ChangeProgramCount | ChangePlaying))
        showPrograms();
    if (changes & ChangeInputMode)
        m_ui->hdmiPriorityCheck->setChecked(m_record->inputMode == kHdmiPriorityMode);
    showConnection();
    return 0;
}

void CDeviceConfigDlg::showBrightness(int percent)
{
    m_ui->brightnessPercentLabel->setText(QStringLiteral("(%1%)").arg(percent));
}

void CDeviceConfigDlg::showPrograms()
{
    const ProgramChoices choices = ChooseProgramEntries(m_record->programs);
    QComboBox* combo = m_ui->programCombo;
    combo->clear();
    for (const std::string& name : choices.names)
        combo->addItem(ToWide(name));
    combo->setCurrentIndex(choices.playing);
    // The radios follow what plays, as a fresh load would show them.
    if (choices.usbPlaying)
        m_ui->usbDriveRadio->setChecked(true);
    else
        m_ui->internalMediaRadio->setChecked(true);
    m_ui->usbDriveRadio->setEnabled(choices.hasUsbProgram);
}

void CDeviceConfigDlg::showConnection()
{
    m_ui->connectionTypeLabel->setText(ConnectionTypeText(m_record->connectionType));
    m_ui->ipAddressLabel->setText(ToWide(m_record->ip));
}

void CDeviceConfigDlg::sendBrightness(int percent)
{
    if (m_record)
        m_device.SetBrightness(percent);
}

void CDeviceConfigDlg::playProgram(int index)
{
    if (m_record && index >= 0)
        m_device.SetProgram(ToUtf8(m_ui->programCombo->itemText(index)));
}

void CDeviceConfigDlg::chooseInternalMedia()
{
    if (!m_record)
        return;
    const int index = m_ui->programCombo->currentIndex();
    if (index < 0) {
        m_device.SetDviInput();
        return;
    }
    const std::string name = ToUtf8(m_ui->programCombo->itemText(index));
    switchInputThen([name](CTerminalInterfaceEx& device) { device.SetProgram(name); });
}

void CDeviceConfigDlg::chooseUsbDrive()
{
    if (m_record)
        switchInputThen([](CTerminalInterfaceEx& device) { device.ActivateUsbSource(); });
}

// The pause runs on a timer so the window keeps painting. Should the user pick another display meanwhile,
// the second step still goes to the display the first one went to.
void CDeviceConfigDlg::switchInputThen(std::function<void(CTerminalInterfaceEx& device)> next)
{
    m_device.SetDviInput();
    DeviceItem* const record = m_record;
    QTimer::singleShot(kInputSwitchPauseMs, this, [this, record, next = std::move(next)] {
        if (record == m_record)
            return next(m_device);
        CTerminalInterfaceEx earlier(record);
        next(earlier);
    });
}

void CDeviceConfigDlg::setHdmiPriority(bool checked)
{
    if (!m_record)
        return;
    if (checked)
        m_device.SetHdmiInput();
    else
        m_device.SetDviInput();
}

void CDeviceConfigDlg::rename()
{
    if (!m_record)
        return;
    CDeviceRenameDlg dialog(this, m_prompts, m_ui->nameLabel->text());
    if (RunDialog(m_runDialog, dialog) != QDialog::Accepted)
        return;
    m_ui->nameLabel->setText(dialog.name());
    // A simulated display keeps the name in its record and tells the main window itself.
    m_device.SetName(ToUtf8(dialog.name()));
}

void CDeviceConfigDlg::factoryReset()
{
    DeviceItem* const record = m_record;
    if (!record)
        return;
    CResetOptionsDlg options(this);
    if (RunDialog(m_runDialog, options) != QDialog::Accepted)
        return;
    ResetChoices choices = options.choices();
    {
        CProgressBarDlg progress(this, *this, &choices);
        RunDialog(m_runDialog, progress);
    }
    // The display restarts: its row goes until discovery finds it again.
    record->action = ActionLost;
    NotifyMainWindow(*record);
}

void CDeviceConfigDlg::SetProgressWindow(WindowHandle window)
{
    m_progressWindow = std::move(window);
}

void CDeviceConfigDlg::StartTask(void* argument)
{
    const WindowHandle window = m_progressWindow;
    if (!m_record || !argument) {
        SubmitTask([window] { SendProgress(window, kProgressFinished, {}); });
        return;
    }
    const ResetChoices choices = *static_cast<const ResetChoices*>(argument);
    // The worker gets a copy taken here: the record itself belongs to this thread.
    auto copy = std::make_shared<const DeviceItem>(*m_record);
    SubmitTask([window, choices, copy] {
        DeviceItem record = *copy;
        CTerminalInterfaceEx device(&record);
        RunFactoryReset(device, choices, window);
    });
}

void CDeviceConfigDlg::openNetworkDialog()
{
    if (!m_record)
        return;
    CNetworkDlg dialog(this, m_prompts, m_device);
    RunDialog(m_runDialog, dialog);
}

void CDeviceConfigDlg::openConnectionDetails()
{
    if (!m_record)
        return;
    CConnectionDetails dialog(this, m_device);
    RunDialog(m_runDialog, dialog);
}

void CDeviceConfigDlg::openAdvancedSettings()
{
    if (!m_record)
        return;
    {
        DeviceQueue queue(*m_record);
        CAdvancedSettings dialog(this, m_prompts, queue, m_ui->programCombo->currentText());
        RunDialog(m_runDialog, dialog);
    }
    // Test patterns change what the display plays: read its programs again.
    QueueRefreshDevice(m_record, ChangeProgramCount, m_window, 0);
}

void CDeviceConfigDlg::openIdentity()
{
    if (!m_record)
        return;
    CIdentityDlg dialog(this, *m_record, m_device);
    RunDialog(m_runDialog, dialog);
}
