#pragma once

#include "shell/DialogRunner.h"
#include "shell/Progress.h"
#include "shell/WindowMessage.h"

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CTerminalInterfaceEx;
class Clock;
class DeviceItem;
class DeviceQueue;
class DeviceQueues;
class DisplayStatus;
class SliderSettle;
class UserPrompts;

namespace Ui {
class CDeviceConfigDlg;
}

// The device panel beside the main window's device list: one display's identity, brightness, input source
// and program, its network summary, and the way into its dialogs. It talks to the display only through
// the display's request queue, so the window never waits on it; what it reads shows up when it comes.
// Runs the factory reset behind the progress dialog.
class CDeviceConfigDlg final : public QWidget, public CProgressBarHandler {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDeviceConfigDlg)

public:
    // The clock is the computer's, for the dialogs that act on the time of day.
    CDeviceConfigDlg(
        QWidget* parent, UserPrompts& prompts, const Clock& clock, DeviceQueues& queues, DialogRunner runDialog = {});
    ~CDeviceConfigDlg() override;

    // Shows the display from its record at once, then reads its brightness, input mode and programs. The
    // record stays the main window's; the panel keeps pointing at it until the next call or clear().
    void showDevice(DeviceItem* record);
    DeviceItem* shownDevice() const { return m_record; }
    // The shown display left: the panel lets go of it (a value still settling is sent first).
    void clear();
    // The window heard of a display: the shown one that answers again is read afresh, when not all was read.
    void displayNoticed(const QString& sn);

    // Receives WM_DEVICE_UPDATED from the refreshes the panel queues.
    const WindowHandle& messageTarget() const { return m_window; }
    // Later sends return at once (the application is closing).
    void stopMessages();

    // The schedule editor for the shown display.
    void openSchedule();

    // The factory reset; the argument is the ResetChoices the user made.
    void SetProgressWindow(WindowHandle window) override;
    void StartTask(void* argument) override;

private Q_SLOTS:
    void openNetworkDialog();
    void openConnectionDetails();
    void openAdvancedSettings();
    void openProgramList();

private:
    std::intptr_t handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t handleDeviceUpdated(unsigned changes, const std::string& sn);
    void setUpHeadings();
    void readDisplay();
    // What the display did not tell is asked again once it answers.
    void displayAnswered(bool answered);
    void showBrightness(int percent);
    void showPrograms();
    void showConnection();
    void showLocation();
    void saveLocation(bool tell = true);
    void sendBrightness(int percent);
    void playProgram(int index);
    void chooseInternalMedia();
    void chooseUsbDrive();
    void switchInputThen(std::function<void(CTerminalInterfaceEx& device)> next);
    void send(std::function<void(CTerminalInterfaceEx& device)> work);
    // The program-list refresh after a dialog that may have changed what the display holds or plays.
    void refreshProgramsAfter(DeviceQueue& queue, int delayMs);
    void setHdmiPriority(bool checked);
    void rename();
    void factoryReset();
    void openIdentity();

    std::unique_ptr<Ui::CDeviceConfigDlg> m_ui;
    UserPrompts& m_prompts;
    const Clock& m_clock;
    DeviceQueues& m_queues;
    DialogRunner m_runDialog;
    DeviceItem* m_record = nullptr;
    DeviceQueue* m_queue = nullptr; // the shown display's
    DisplayStatus* m_status = nullptr;
    bool m_brightnessTouched = false; // moved by the user since the display was shown
    bool m_allRead = false; // brightness, input mode and programs, since the display was shown
    QMetaObject::Connection m_answers; // the shown display's queue
    std::shared_ptr<std::atomic<int>> m_resetOutcome; // a ResetOutcome once the last reset has one
    WindowHandle m_window;
    WindowHandle m_progressWindow;
    SliderSettle* m_brightnessSettle = nullptr;
};
