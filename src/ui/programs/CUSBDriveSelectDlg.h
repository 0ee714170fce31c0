#pragma once

#include "shell/RemovableDrives.h"

#include <QDialog>
#include <QString>

#include <memory>

class UserPrompts;
struct UsbExportResult;

// "Export to USB Drive": writes one stored program to a removable drive in the layout a display's player
// reads. Ends with OK when the program was written.
class CUSBDriveSelectDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CUSBDriveSelectDlg)

public:
    CUSBDriveSelectDlg(QWidget* parent, UserPrompts& prompts, const QString& programName);
    // `listDrives` stands in for the system's removable drives.
    CUSBDriveSelectDlg(
        QWidget* parent, UserPrompts& prompts, const QString& programName, RemovableDriveLister listDrives);
    ~CUSBDriveSelectDlg() override;

    // While the files are being written the dialog stays open: the export always ends it or reports.
    void reject() override;

private:
    void refreshDrives();
    void startExport();
    void finishExport(const UsbExportResult& result);
    void setBusy(bool busy);

    struct State;
    std::unique_ptr<State> m_state;
};
