#pragma once

#include <QDialog>

#include <memory>

class UserPrompts;

namespace Ui {
class CNetworkResetDrive;
}

// "Network Setting USB Drive": writes config.txt to a removable drive, which gives a display its
// network when plugged in. Stays open so that several drives can be written in turn.
class CNetworkResetDrive final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CNetworkResetDrive)

public:
    CNetworkResetDrive(QWidget* parent, UserPrompts& prompts);
    ~CNetworkResetDrive() override;

private:
    void refreshDrives();
    void create();

    std::unique_ptr<Ui::CNetworkResetDrive> m_ui;
    UserPrompts& m_prompts;
};
