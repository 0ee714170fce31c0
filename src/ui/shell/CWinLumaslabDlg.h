#pragma once

#include "DialogRunner.h"
#include "HelpCommands.h"
#include "comm/DeviceQueue.h"
#include "comm/RefreshRotation.h"
#include "devices/DeviceTables.h"
#include "shell/WindowMessage.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDeviceConfigDlg;
class CFleetDlg;
class Clock;
class CGroupConfigDlg;
class DesktopActions;
class GroupItem;
class QTreeWidgetItem;
class UserPrompts;
class VirtualDeviceCounter;

namespace Ui {
class CWinLumaslabDlg;
}

// What the main window needs from the rest of the application; tests replace the parts that reach out.
struct MainWindowServices {
    MainWindowServices(
        UserPrompts& prompts, DesktopActions& desktop, VirtualDeviceCounter& virtualDevices, const Clock& clock)
        : prompts(prompts),
          desktop(desktop),
          virtualDevices(virtualDevices),
          clock(clock)
    {
    }

    UserPrompts& prompts;
    DesktopActions& desktop;
    VirtualDeviceCounter& virtualDevices;
    const Clock& clock; // the time of day, for the window, its panels and the displays' clocks
    PageFetcher fetchPage; // the update check
    std::function<std::map<std::string, GroupItem>()> loadGroups; // the group store
    // The first refresh of a newly listed display; `finished` is to be called, on any thread, once it ended.
    std::function<void(DeviceItem& record, const WindowHandle& window, std::function<void()> finished)>
        queueFirstRefresh;
    std::function<void()> startDiscovery;
    QString applicationFolder; // where the video converter lives
    DialogRunner runDialog; // how modal dialogs run; empty: exec()
};

// The main window: the device list on the left, the start screen or a device or group panel on the right.
// Records enter only through WM_DEVICE_NOTICE; it is the process's notice target while open.
class CWinLumaslabDlg final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWinLumaslabDlg)

public:
    explicit CWinLumaslabDlg(MainWindowServices services, QWidget* parent = nullptr);
    ~CWinLumaslabDlg() override;

    // Loads the stored groups into the list and starts discovery.
    void start();
    // Stops taking messages: later sends from other threads return at once.
    void stopMessages();

    const DeviceTable& devices() const { return m_devices; }
    const WindowHandle& messageTarget() const { return m_messageTarget; }
    // The 30-second check: displays that sent no notice for three checks leave the list.
    void checkHeartbeats();

    enum class Panel { StartScreen, Device, Group };
    Panel visiblePanel() const;
    // The serial number of the display, group or cascade chosen in the list; empty when none is.
    const QString& selectedSn() const { return m_selectedSn; }
    // The fleet view, once opened.
    CFleetDlg* fleetView() const { return m_fleetView.get(); }

Q_SIGNALS:
    // The device panel is to show this record (a pointer into the device table).
    void deviceActivated(DeviceItem* record);
    // The group panel is to show the group or cascade with this serial number.
    void groupActivated(DeviceTable* table, const QString& sn);
    // A display's record changed: found, updated, or missed by a check so that it no longer counts as online.
    void deviceNoticed(const QString& sn);
    // A display's first refresh has ended, answered or not.
    void displayRefreshed(const QString& sn);

private:
    std::intptr_t handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void handleDeviceNotice(const std::string& text);
    void releaseGroupMembers();
    void rebuildGroupMembership();
    int findRow(const QString& key) const;
    void removeRow(int row);
    // A row's model text came (+1) or went (-1): the model column follows the widest listed.
    void countModel(const QString& model, int change);
    void showSelection();
    void addRow(int index, const QString& key, int recordType);
    // Starts the first refreshes whose turn it is.
    void startFirstRefreshes();
    void activateRow(QTreeWidgetItem* item);
    void showPanel(Panel panel);
    void setUpList();
    void setUpCommands();
    void setUpStartScreen();
    void fitToScreen();
    void setUpDevicePanel();
    // The displays chosen in the list, in list order; groups and cascades among them are left out.
    std::vector<DeviceItem> selectedDisplays() const;
    void makeGroup();
    // A group of these displays, its name asked for over `parent`; refusals are shown there too.
    void makeGroupOf(const std::vector<DeviceItem>& displays, QWidget* parent);
    // Chooses the display (or the group it belongs to) in the list and shows its panel.
    void openDisplay(const std::string& sn);
    void openFleetView();
    void makeCascade();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<Ui::CWinLumaslabDlg> m_ui;
    MainWindowServices m_services;
    DeviceTable m_devices;
    std::map<std::string, std::string> m_groupMembership; // member sn → group sn
    // Kept by serial number: rows that come and go never change what is chosen or shown.
    QString m_selectedSn;
    std::map<QString, int> m_modelCounts; // rows per model text listed
    int m_modelColumnBase = 0;
    WindowHandle m_messageTarget;
    // Every display's request queue; the records above outlive them, and they outlive the panel.
    DeviceQueues m_queues;
    RefreshRotation m_firstRefreshes;
    std::unique_ptr<CDeviceConfigDlg> m_devicePanel;
    std::unique_ptr<CGroupConfigDlg> m_groupPanel;
    // Made when first asked for; goes before the queues and records it reads through.
    std::unique_ptr<CFleetDlg> m_fleetView;
};
