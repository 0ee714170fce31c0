#pragma once

#include "shell/DialogRunner.h"
#include "shell/Progress.h"
#include "shell/WindowMessage.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CTerminalInterfaceEx;
class DeviceItem;
class SliderSettle;
class UserPrompts;

namespace Ui {
class CDeviceConfigDlg;
}

// The device panel beside the main window's device list: one display's identity, brightness, input source
// and program, its network summary, and the way into its dialogs. It talks to the display through the
// device access object the main window made for it, rebound on every selection. Runs the factory reset
// behind the progress dialog.
class CDeviceConfigDlg final : public QWidget, public CProgressBarHandler {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDeviceConfigDlg)

public:
    CDeviceConfigDlg(QWidget* parent, UserPrompts& prompts, CTerminalInterfaceEx& device, DialogRunner runDialog = {});
    ~CDeviceConfigDlg() override;

    // Loads the display into the panel, reading its brightness, input mode and programs. The record stays
    // the main window's; the panel keeps pointing at it until the next call.
    void showDevice(DeviceItem* record);
    DeviceItem* shownDevice() const { return m_record; }

    // Receives WM_DEVICE_UPDATED from the refreshes the panel queues.
    const WindowHandle& messageTarget() const { return m_window; }
    // Later sends return at once (the application is closing).
    void stopMessages();

    // The factory reset; the argument is the ResetChoices the user made.
    void SetProgressWindow(WindowHandle window) override;
    void StartTask(void* argument) override;

private Q_SLOTS:
    void openNetworkDialog();
    void openConnectionDetails();
    void openAdvancedSettings();

private:
    std::intptr_t handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t handleDeviceUpdated(unsigned changes, const std::string& sn);
    void setUpHeadings();
    void showBrightness(int percent);
    void showPrograms();
    void showConnection();
    void sendBrightness(int percent);
    void playProgram(int index);
    void chooseInternalMedia();
    void chooseUsbDrive();
    void switchInputThen(std::function<void(CTerminalInterfaceEx& device)> next);
    void setHdmiPriority(bool checked);
    void rename();
    void factoryReset();
    void openIdentity();

    std::unique_ptr<Ui::CDeviceConfigDlg> m_ui;
    UserPrompts& m_prompts;
    CTerminalInterfaceEx& m_device;
    DialogRunner m_runDialog;
    DeviceItem* m_record = nullptr;
    WindowHandle m_window;
    WindowHandle m_progressWindow;
    SliderSettle* m_brightnessSettle = nullptr;
};
