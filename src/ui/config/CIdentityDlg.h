#pragma once

#include <QDialog>

#include <memory>

class DeviceQueue;

namespace Ui {
class CIdentityDlg;
}

// "Identity": makes a display show its own name and serial number, so the user can tell which physical
// display is which. The display keeps showing them until another program is played.
class CIdentityDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CIdentityDlg)

public:
    CIdentityDlg(QWidget* parent, DeviceQueue& queue);
    ~CIdentityDlg() override;

private:
    void showIdentity();

    std::unique_ptr<Ui::CIdentityDlg> m_ui;
    DeviceQueue& m_queue;
};
