/*
 * Panel for the display currently chosen. showDevice switches the record, its queue, the status
 * binding and the talked connection, shows the record's stored values, and posts a panel read;
 * each answered talk or notice reads again until brightness, input mode and programs have all been
 * answered. Control changes are posted to the shown display's queue. Sub-dialogs run through
 * m_runDialog, and those that can change the programs then queue a refresh. WM_DEVICE_UPDATED
 * messages update the controls only for the shown serial, and a factory reset's outcome decides
 * whether the record is marked lost.
 */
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
#include "devices/DisplayLabels.h"
#include "devices/VirtualDevice.h"
#include "programs/CProgramListDlg.h"
#include "schedules/CEditScheduleDlg.h"
#include "shell/CProgressBarDlg.h"
#include "shell/DisplayStatus.h"
#include "shell/Log.h"
#include "shell/PanelHeadings.h"
#include "shell/SliderSettle.h"
#include "shell/TaskPool.h"
#include "shell/TextUtil.h"
#include "shell/UserPrompts.h"

#include "ui_CDeviceConfigDlg.h"

#include <algorithm>
#include <atomic>

namespace {

// The display takes a moment to switch its input before it accepts what follows.
constexpr int kInputSwitchPauseMs = kInputSettleMs;
// The inputMode value that ticks the HDMI priority check.
constexpr int kHdmiPriorityMode = 2;
// The display takes a moment to list a program it has just been sent.
constexpr int kProgramListRefreshDelayMs = 200;

// What loading a display read; a part without an answer leaves the record as it was.
struct PanelReading {
    std::optional<int> brightness;
    std::optional<int> inputMode;
    std::optional<std::vector<DeviceProgram>> programs;
};

PanelReading ReadPanel(CTerminalInterfaceEx& device)
{
    PanelReading reading;
    int unanswered = device.unansweredExchanges();
    // Compares the count with its baseline and moves the baseline up, so each part is judged only
    // by its own exchanges.
    const auto answered = [&] {
        const bool ok = device.unansweredExchanges() == unanswered;
        unanswered = device.unansweredExchanges();
        return ok;
    };
    int percent = 0;
    if (device.GetBrightness(percent) && answered())
        reading.brightness = percent;
    // Needed when GetBrightness returns false: answered() was skipped by the &&, and the baseline
    // must catch up before the input mode read is judged. For example, a count of 5 that rises to
    // 6 during a failed brightness read would otherwise make the input mode look unanswered.
    answered();
    const int mode = device.GetInputMode();
    if (answered())
        reading.inputMode = mode;
    std::vector<DeviceProgram> programs = device.GetProgramList();
    if (answered())
        reading.programs = std::move(programs);
    return reading;
}

} // namespace

CDeviceConfigDlg::CDeviceConfigDlg(
    QWidget* parent, UserPrompts& prompts, const Clock& clock, DeviceQueues& queues, DialogRunner runDialog)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::CDeviceConfigDlg>()),
      m_prompts(prompts),
      m_clock(clock),
      m_queues(queues),
      m_runDialog(std::move(runDialog))
{
    m_ui->setupUi(this);
    // The controls that show what the display says wait with it.
    m_status = new DisplayStatus(m_ui->statusLabel,
        {m_ui->brightnessSlider, m_ui->programCombo, m_ui->internalMediaRadio, m_ui->usbDriveRadio,
            m_ui->hdmiPriorityCheck},
        this);
    setUpHeadings();
    // The slider's positions are the brightness percentages 0 to 100.
    m_ui->brightnessSlider->setRange(0, 100);
    // Not offered yet: brightness by schedule, connection details, the identity page.
    m_ui->brightnessScheduleCheck->hide();
    m_ui->brightnessScheduleButton->hide();
    m_ui->brightnessScheduleButton->setEnabled(false);
    m_ui->connectionDetailsButton->hide();
    m_ui->identityButton->hide();

    m_brightnessSettle = new SliderSettle(m_ui->brightnessSlider, [this](int percent) { sendBrightness(percent); });
    connect(m_ui->brightnessSlider, &QSlider::valueChanged, this, &CDeviceConfigDlg::showBrightness);
    // Only the user's slider actions set this, so a later read does not move the slider from under
    // them.
    connect(m_ui->brightnessSlider, &QSlider::actionTriggered, this, [this] { m_brightnessTouched = true; });
    connect(m_ui->programCombo, &QComboBox::activated, this, &CDeviceConfigDlg::playProgram);
    connect(m_ui->locationEdit, &QLineEdit::editingFinished, this, [this] { saveLocation(); });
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
    connect(m_ui->uploadButton, &QPushButton::clicked, this, &CDeviceConfigDlg::openProgramList);
    m_ui->scheduleButton->setEnabled(true);
    connect(m_ui->scheduleButton, &QPushButton::clicked, this, &CDeviceConfigDlg::openSchedule);

    // Device update messages reach handleMessage through this target until stopMessages detaches
    // it.
    m_window = MessageTarget::create(this, [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        return handleMessage(message, wParam, lParam);
    });
}

CDeviceConfigDlg::~CDeviceConfigDlg()
{
    // A location still being typed when the window closes is kept too; nobody is left to be told of a
    // refusal.
    saveLocation(false);
    stopMessages();
}

void CDeviceConfigDlg::stopMessages()
{
    m_window->detach();
}

void CDeviceConfigDlg::setUpHeadings()
{
    UseHeadingFont(*this,
        {m_ui->generalHeadingLabel, m_ui->brightnessHeadingLabel, m_ui->inputSourceHeadingLabel,
            m_ui->networkHeadingLabel, m_ui->otherHeadingLabel});
}

void CDeviceConfigDlg::showDevice(DeviceItem* record)
{
    // A null record changes nothing and keeps the display shown so far.
    if (!record)
        return;
    // A value still settling belongs to the display shown so far, as does a location being typed.
    m_brightnessSettle->flush();
    saveLocation();
    m_record = record;
    m_queue = &m_queues.of(*record);
    m_status->bind(m_queue);
    // Only the new queue's talked signal may trigger reads from here on.
    disconnect(m_answers);
    m_answers = connect(m_queue, &DeviceQueue::talked, this, &CDeviceConfigDlg::displayAnswered);
    m_brightnessTouched = false;
    m_allRead = false;
    // The slider moves once the display has told its brightness: a step from the record's value would send
    // a made-up one.
    m_ui->brightnessSlider->setEnabled(false);
    m_ui->internalMediaRadio->setChecked(true);
    m_ui->nameLabel->setText(ToWide(record->name));
    m_ui->serialNumberLabel->setText(ToWide(record->sn));
    m_ui->modelLabel->setText(ToWide(record->model));
    m_ui->resolutionLabel->setText(QStringLiteral("%1 x %2").arg(record->width).arg(record->height));
    showLocation();
    showConnection();
    // What the display last said, until it says more; never another display's values.
    {
        const QSignalBlocker quiet(m_ui->brightnessSlider);
        // Blocked so the stored value reaches neither the settle nor anything else as a move; the
        // label is then set by hand.
        m_ui->brightnessSlider->setValue(record->brightness);
    }
    showBrightness(m_ui->brightnessSlider->value());
    m_ui->hdmiPriorityCheck->setChecked(record->inputMode == kHdmiPriorityMode);
    showPrograms();
    readDisplay();
}

void CDeviceConfigDlg::showLocation()
{
    // Labels are loaded again on each call; clearing the modified flag keeps an untouched location
    // from being saved back.
    const std::map<std::string, DisplayLabels> labels = LoadDisplayLabels();
    const auto found = m_record ? labels.find(m_record->sn) : labels.end();
    m_ui->locationEdit->setText(found == labels.end() ? QString() : found->second.location);
    m_ui->locationEdit->setModified(false);
}

// Kept on this computer with the display's tags; the display itself is not told.
void CDeviceConfigDlg::saveLocation(bool tell)
{
    if (!m_record || !m_ui->locationEdit->isModified())
        return;
    // Cleared first, so a second call (editingFinished and then showDevice, say) saves nothing
    // twice.
    m_ui->locationEdit->setModified(false);
    DisplayLabelsChange change;
    change.location = m_ui->locationEdit->text();
    DisplayLabels now;
    const QString problem = ChangeDisplayLabels(m_record->sn, change, &now);
    if (!tell)
        return;
    // A refused change shows a warning and reloads what is stored; an accepted one shows the
    // location as it was stored.
    if (!problem.isEmpty()) {
        m_prompts.message(
            this, QStringLiteral("Lumaslab"), problem, UserPrompts::Buttons::Ok, UserPrompts::Icon::Warning);
        showLocation();
        return;
    }
    m_ui->locationEdit->setText(now.location);
}

void CDeviceConfigDlg::clear()
{
    m_brightnessSettle->flush();
    saveLocation();
    // After clear, send and the reads do nothing until showDevice picks a display again.
    disconnect(m_answers);
    m_record = nullptr;
    m_queue = nullptr;
    m_status->bind(nullptr);
}

void CDeviceConfigDlg::displayNoticed(const QString& sn)
{
    // A notice counts as an answer only for the shown serial.
    if (m_record && ToWide(m_record->sn) == sn && HeardSinceLastCheck(*m_record))
        displayAnswered(true);
}

void CDeviceConfigDlg::displayAnswered(bool answered)
{
    // Reads stop once all three parts have been answered for this display.
    if (answered && m_queue && !m_allRead)
        readDisplay();
}

void CDeviceConfigDlg::readDisplay()
{
    // Captured so the reply updates the record that was read, even if m_record has changed by
    // then.
    DeviceItem* const record = m_record;
    // Chosen again before the last read went: one read does for both.
    m_queue->post(
        this, ReadPanel,
        [this, record](PanelReading reading, bool) {
            // The record learns what its display said, also when another display is shown by now.
            if (reading.brightness)
                record->brightness = *reading.brightness;
            if (reading.inputMode)
                record->inputMode = *reading.inputMode;
            if (reading.programs)
                record->programs = std::move(*reading.programs);
            if (record != m_record)
                return;
            // Any part left unanswered keeps later answers triggering reads.
            m_allRead = reading.brightness && reading.inputMode && reading.programs;
            // A brightness the user has already moved stays put; the slider is still enabled once
            // the display has told its value.
            if (reading.brightness && !m_brightnessTouched) {
                const QSignalBlocker quiet(m_ui->brightnessSlider);
                m_ui->brightnessSlider->setValue(record->brightness);
                showBrightness(record->brightness);
            }
            if (reading.brightness)
                m_ui->brightnessSlider->setEnabled(true);
            if (reading.inputMode)
                m_ui->hdmiPriorityCheck->setChecked(record->inputMode == kHdmiPriorityMode);
            if (reading.programs)
                showPrograms();
        },
        DeviceQueue::Read("panel", DeviceQueue::Same::Replace));
}

std::intptr_t CDeviceConfigDlg::handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message != WM_DEVICE_UPDATED)
        return 0;
    // lParam carries the serial as a C string; a null one becomes an empty string.
    const auto* sn = reinterpret_cast<const char*>(lParam);
    return handleDeviceUpdated(static_cast<unsigned>(wParam), sn ? std::string(sn) : std::string());
}

std::intptr_t CDeviceConfigDlg::handleDeviceUpdated(unsigned changes, const std::string& sn)
{
    LogDebug(
        "received device update notice, sn: ", sn, ", change flags: 0x", QString::number(changes, 16).toStdString());
    if (!m_record || sn != m_record->sn) {
        LogDebug("update notice is not for current device, skip");
        // -1 tells the sender the notice was not for this panel.
        return -1;
    }
    if (changes & ChangeBrightness) {
        {
            const QSignalBlocker quiet(m_ui->brightnessSlider);
            m_ui->brightnessSlider->setValue(m_record->brightness);
        }
        showBrightness(m_record->brightness);
        m_ui->brightnessSlider->setEnabled(true);
    }
    // A refresh that reads the programs has replaced the record's list, also when only the playing one changed.
    if (changes & (ChangeProgramCount | ChangePlaying))
        showPrograms();
    if (changes & ChangeInputMode)
        m_ui->hdmiPriorityCheck->setChecked(m_record->inputMode == kHdmiPriorityMode);
    // The connection labels are refreshed on every notice for this display, whatever its flags.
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
    // Rebuilding the combo does not call playProgram: it is connected to activated, which Qt emits
    // only for the user's choices.
    combo->clear();
    for (const std::string& name : choices.names)
        combo->addItem(ToWide(name));
    combo->setCurrentIndex(choices.playing);
    // The radios follow what plays, as a fresh load would show them.
    if (choices.usbPlaying)
        m_ui->usbDriveRadio->setChecked(true);
    else
        m_ui->internalMediaRadio->setChecked(true);
    // The USB radio can be chosen only when choices.hasUsbProgram holds.
    m_ui->usbDriveRadio->setEnabled(choices.hasUsbProgram);
}

void CDeviceConfigDlg::showConnection()
{
    m_ui->connectionTypeLabel->setText(
        IsSimulatedAddress(m_record->ip) ? VirtualConnectionText() : ConnectionTypeText(m_record->connectionType));
    m_ui->ipAddressLabel->setText(ToWide(m_record->ip));
}

void CDeviceConfigDlg::send(std::function<void(CTerminalInterfaceEx& device)> work)
{
    // With no display shown, the work is dropped.
    if (m_queue)
        m_queue->post(this, std::move(work));
}

void CDeviceConfigDlg::sendBrightness(int percent)
{
    if (m_queue)
        m_queue->post(
            this, [percent](CTerminalInterfaceEx& device) { device.SetBrightness(percent); },
            DeviceQueue::Setting("brightness"));
}

void CDeviceConfigDlg::playProgram(int index)
{
    // -1 means no item is chosen.
    if (!m_record || index < 0)
        return;
    const std::string name = ToUtf8(m_ui->programCombo->itemText(index));
    send([name](CTerminalInterfaceEx& device) { device.SetProgram(name); });
}

void CDeviceConfigDlg::chooseInternalMedia()
{
    if (!m_record)
        return;
    const int index = m_ui->programCombo->currentIndex();
    // With no program in the combo, only the input is switched.
    if (index < 0) {
        send([](CTerminalInterfaceEx& device) { device.SetDviInput(); });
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

// The display's own queue keeps the pause and the second step with it, whichever display is shown later.
void CDeviceConfigDlg::switchInputThen(std::function<void(CTerminalInterfaceEx& device)> next)
{
    // The DVI switch, the pause and the next step go to the same queue, in that order; callers
    // check m_record first, and m_queue is set whenever m_record is.
    send([](CTerminalInterfaceEx& device) { device.SetDviInput(); });
    m_queue->pause(kInputSwitchPauseMs);
    send(std::move(next));
}

void CDeviceConfigDlg::setHdmiPriority(bool checked)
{
    if (!m_record)
        return;
    if (checked)
        send([](CTerminalInterfaceEx& device) { device.SetHdmiInput(); });
    else
        send([](CTerminalInterfaceEx& device) { device.SetDviInput(); });
}

void CDeviceConfigDlg::rename()
{
    if (!m_record)
        return;
    CDeviceRenameDlg dialog(this, m_prompts, m_ui->nameLabel->text());
    if (RunDialog(m_runDialog, dialog) != QDialog::Accepted)
        return;
    // The new name shows at once, without waiting for the display.
    m_ui->nameLabel->setText(dialog.name());
    // A simulated display keeps the name in its record and tells the main window itself.
    const std::string name = ToUtf8(dialog.name());
    send([name](CTerminalInterfaceEx& device) { device.SetName(name); });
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
    // -1 stands for no outcome stored; StartTask's request stores the real one.
    m_resetOutcome = std::make_shared<std::atomic<int>>(-1);
    {
        CProgressBarDlg progress(this, *this, &choices);
        RunDialog(m_runDialog, progress);
    }
    // The display restarts: its row goes until discovery finds it again. One that refused stays.
    const int outcome = m_resetOutcome->load();
    // No outcome, or NotReset, leaves the row as it is.
    if (outcome < 0 || ResetOutcome(outcome) == ResetOutcome::NotReset)
        return;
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
    // Without a queue or choices, the progress dialog is told at once that it has finished.
    if (!m_queue || !argument) {
        SubmitTask([window] { SendProgress(window, kProgressFinished, {}); });
        return;
    }
    // Copied now, because the pointer refers to factoryReset's local, which the queued work would
    // outlive.
    const ResetChoices choices = *static_cast<const ResetChoices*>(argument);
    // After whatever the display was asked before. The outcome is stored before the closing text is sent,
    // so it is there once the dialog can be closed.
    auto outcome = m_resetOutcome ? m_resetOutcome : std::make_shared<std::atomic<int>>(-1);
    DeviceQueue::Options options;
    // The request is allowed to run on any thread.
    options.anyThread = true;
    m_queue->post(
        this,
        [window, choices, outcome](CTerminalInterfaceEx& device) {
            RunFactoryReset(device, choices, window, [&](ResetOutcome result) { outcome->store(int(result)); });
        },
        options);
}

void CDeviceConfigDlg::openNetworkDialog()
{
    if (!m_record)
        return;
    CNetworkDlg dialog(this, m_prompts, *m_queue);
    RunDialog(m_runDialog, dialog);
}

void CDeviceConfigDlg::openConnectionDetails()
{
    if (!m_record)
        return;
    CConnectionDetails dialog(this, *m_queue);
    RunDialog(m_runDialog, dialog);
}

void CDeviceConfigDlg::openAdvancedSettings()
{
    if (!m_record)
        return;
    // Taken before the dialog runs, so the refresh after it goes to the same display even if
    // another one is shown by then.
    DeviceQueue& queue = *m_queue;
    {
        // The combo's current program is what the display goes back to when test mode ends.
        CAdvancedSettings dialog(this, m_prompts, m_clock, queue, m_ui->programCombo->currentText());
        RunDialog(m_runDialog, dialog);
    }
    // Test patterns change what the display plays.
    refreshProgramsAfter(queue, 0);
}

// Read once the dialog's last requests have gone; the refresh itself runs with the others, not in this
// display's queue.
void CDeviceConfigDlg::refreshProgramsAfter(DeviceQueue& queue, int delayMs)
{
    // Posted after the dialog's own requests, so it runs only once they have gone; the record and
    // window are captured by value.
    DeviceItem* const record = &queue.record();
    const WindowHandle window = m_window;
    queue.post(this, [record, window, delayMs, clock = &m_clock](CTerminalInterfaceEx&) {
        QueueRefreshDevice(record, ChangeProgramCount, window, delayMs, {}, *clock);
    });
}

void CDeviceConfigDlg::openProgramList()
{
    if (!m_record)
        return;
    DeviceQueue& queue = *m_queue;
    QString chosen;
    {
        CProgramListDlg dialog(this, m_prompts, ProgramListMode::Device, &queue, {}, m_runDialog);
        if (RunDialog(m_runDialog, dialog) == QDialog::Accepted)
            chosen = dialog.chosenProgram();
    }
    // A chosen program is played before the refresh reads the programs back.
    if (!chosen.isEmpty()) {
        const std::string name = ToUtf8(chosen);
        queue.post(this, [name](CTerminalInterfaceEx& device) { device.SetProgram(name); });
    }
    // Uploads and deletes change the display's programs.
    refreshProgramsAfter(queue, kProgramListRefreshDelayMs);
}

void CDeviceConfigDlg::openSchedule()
{
    if (!m_record)
        return;
    ScheduleTarget target;
    // The schedule works on the shown display's queue.
    target.display = m_queue;
    CEditScheduleDlg dialog(this, m_prompts, m_clock, std::move(target), m_runDialog);
    RunDialog(m_runDialog, dialog);
}

void CDeviceConfigDlg::openIdentity()
{
    if (!m_record)
        return;
    // Opens on the queue of the display shown now.
    CIdentityDlg dialog(this, *m_queue);
    RunDialog(m_runDialog, dialog);
}
