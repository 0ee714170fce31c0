#pragma once

#include <QDialog>

#include <memory>
#include <optional>

class CTerminalInterfaceEx;
class DeviceItem;

namespace Ui {
class CIdentityDlg;
}

// "Identity": makes a display show its own name and serial number, so the user can tell which physical
// display is which. The display keeps showing them until another program is played.
class CIdentityDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CIdentityDlg)

public:
    CIdentityDlg(QWidget* parent, DeviceItem& record, CTerminalInterfaceEx& device);
    ~CIdentityDlg() override;

    // Closing while the display is being set up waits for the identity to be shown: stopping half-way
    // would leave the display on its own content showing nothing.
    void done(int result) override;

private:
    void showIdentity();
    void uploadIdentity();

    std::unique_ptr<Ui::CIdentityDlg> m_ui;
    DeviceItem& m_record;
    CTerminalInterfaceEx& m_device;
    bool m_showing = false;
    std::optional<int> m_closeWith;
};
