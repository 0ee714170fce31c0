#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class UserPrompts;

// "Export to USB Drive": writes one stored program to a removable drive in the layout a display's player
// reads. Ends with OK when the program was written.
class CUSBDriveSelectDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CUSBDriveSelectDlg)

public:
    CUSBDriveSelectDlg(QWidget* parent, UserPrompts& prompts, const QString& programName);
    ~CUSBDriveSelectDlg() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
