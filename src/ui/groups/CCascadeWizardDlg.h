#pragma once

#include "devices/DeviceTables.h"
#include "groups/GroupCommands.h"
#include "groups/GroupItem.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Clock;
class DeviceQueues;
class UserPrompts;

namespace Ui {
class CCascadeWizardDlg;
}

// "Cascade Wizard": cabling, the displays' order by dragging their tiles, the numbers check and the border
// shift, then the cascade stored and announced. Every request goes through the displays' queues; a step
// waits for its requests before the next is shown, and the dialog never freezes.
//
// Before its first write the wizard reads what it will change on each display (a display it cannot read is
// named, and nothing is written unless the user goes on). Cancel, Escape or closing at any later step puts
// every display back as it was and names the displays that could not be; "Finish" keeps what it set.
class CCascadeWizardDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCascadeWizardDlg)

public:
    // `displays` are copies of the chosen displays' records; requests go to their live records in
    // `devices` (the window's table) through `queues`. The cascade's serial number is made from the clock's time.
    CCascadeWizardDlg(QWidget* parent, UserPrompts& prompts, const Clock& clock, DeviceQueues& queues,
        DeviceTable& devices,
        std::vector<DeviceItem> displays);
    ~CCascadeWizardDlg() override;

    // 0 to 3.
    int step() const { return m_step; }
    // The stored cascade once "Finish" was pressed.
    const GroupItem& cascade() const { return m_cascade; }

    // Puts the displays back first, then closes; a second one while that goes on closes at once (the
    // displays are still put back).
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStep(int step);
    // Reads every display's restore point, then runs `then` unless the user stops at a display that
    // could not be read.
    void readDisplays(std::function<void()> then);
    void next();
    void back();
    void prepare(); // step 0 → 1
    void arrange(); // step 1 → 2
    void showBorder(); // step 2 → 3
    void stepShift(bool up);
    void finish();

    // The displays' live records in the window's table; null for one the window no longer has.
    DeviceItem* liveRecord(const DeviceItem& display) const;
    // Each display's steps on its queue; `done` gets the displays that did not answer every request, the
    // ones the window no longer has among them.
    void post(std::vector<std::pair<const DeviceItem*, DeviceSteps>> steps,
        std::function<void(std::vector<std::string>)> done);
    // A step's requests; `then` runs once all are done, after the silent displays are named.
    void run(std::vector<std::pair<const DeviceItem*, DeviceSteps>> steps, std::function<void()> then);
    // A step's requests under way: "Next" and "Back" wait for them, under the wait cursor.
    void setRunning(bool running);
    void reportSilent(const std::vector<std::string>& sns);
    // "Middle (LX31000517), Right (LX31000733)".
    QString displayNames(const std::vector<std::string>& sns) const;

    std::unique_ptr<Ui::CCascadeWizardDlg> m_ui;
    UserPrompts& m_prompts;
    const Clock& m_clock;
    DeviceQueues& m_queues;
    DeviceTable& m_devices;
    std::vector<DeviceItem> m_displays; // by serial number
    GroupItem m_cascade;
    int m_step = 0;
    int m_shift;
    bool m_running = false;
    bool m_read = false; // the restore points are read
    bool m_wrote = false; // a write went to the displays
    bool m_restoring = false;
    bool m_cancelled = false; // closed before anything was written
    std::map<std::string, CascadeRestorePoint> m_before; // by serial number
};
