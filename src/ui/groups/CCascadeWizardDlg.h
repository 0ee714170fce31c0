#pragma once

#include "devices/DeviceTables.h"
#include "groups/GroupItem.h"

#include <QDialog>

#include <memory>
#include <vector>

class DeviceQueues;

namespace Ui {
class CCascadeWizardDlg;
}

// "Cascade Wizard": cabling, the displays' order by dragging their tiles, the numbers check and the border
// shift, then the cascade stored and announced. Every request goes through the displays' queues; a step
// waits for its requests before the next is shown, and the dialog never freezes.
class CCascadeWizardDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCascadeWizardDlg)

public:
    // `displays` are copies of the chosen displays' records; requests go to their live records in
    // `devices` (the window's table) through `queues`.
    CCascadeWizardDlg(QWidget* parent, DeviceQueues& queues, DeviceTable& devices, std::vector<DeviceItem> displays);
    ~CCascadeWizardDlg() override;

    // 0 to 3.
    int step() const { return m_step; }
    // The stored cascade once "Finish" was pressed.
    const GroupItem& cascade() const { return m_cascade; }

private:
    std::unique_ptr<Ui::CCascadeWizardDlg> m_ui;
    DeviceQueues& m_queues;
    DeviceTable& m_devices;
    std::vector<DeviceItem> m_displays; // by serial number
    GroupItem m_cascade;
    int m_step = 0;
};
