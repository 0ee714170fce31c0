#pragma once

#include <QDialog>

#include <memory>

class UserPrompts;
class VirtualDeviceCounter;

namespace Ui {
class CVirtualDeviceDlg;
}

// "Add Virtual Device": makes a simulated display and reports it to the main window as a new display.
class CVirtualDeviceDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CVirtualDeviceDlg)

public:
    CVirtualDeviceDlg(QWidget* parent, UserPrompts& prompts, VirtualDeviceCounter& counter);
    ~CVirtualDeviceDlg() override;

    void accept() override;

private:
    std::unique_ptr<Ui::CVirtualDeviceDlg> m_ui;
    UserPrompts& m_prompts;
    VirtualDeviceCounter& m_counter;
};
