#pragma once

#include "comm/DeviceProgram.h"
#include "devices/DeviceItem.h"
#include "shell/DialogRunner.h"
#include "shell/Progress.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CProgramEditDlg;
struct ProgramEditInputs;
class DeviceQueue;
class DisplayStatus;
class QMenu;
class QPoint;
class QTreeWidgetItem;
class UserPrompts;
struct ProgramListRow;

namespace Ui {
class CProgramListDlg;
}

enum class ProgramListMode {
    Plain, // the stored programs, nothing is uploaded
    Device, // also the display's own programs, "Upload and Play" to it
    Group, // "Upload and Play" to every member, one after the other
};

// "Programs": the stored programs, to create, edit, delete, import and export, and in device or group mode
// to upload one. The display's requests go through its queue; an upload runs off the GUI thread behind the
// progress dialog. Ends with OK once "Upload and Play" got the program everywhere: chosenProgram() is
// then the one to play.
class CProgramListDlg final : public QDialog, public CProgressBarHandler {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CProgramListDlg)

public:
    // `queue` is the display's in device mode (its record gives the new program's target size), `members`
    // the group's displays in group mode.
    CProgramListDlg(QWidget* parent, UserPrompts& prompts, ProgramListMode mode, DeviceQueue* queue = nullptr,
        std::vector<DeviceItem> members = {}, DialogRunner runDialog = {});
    ~CProgramListDlg() override;

    QString chosenProgram() const { return m_chosenProgram; }
    // Group mode: each member the last upload was sent to, by serial number, and whether it answered every
    // request.
    std::vector<std::pair<std::string, bool>> memberAnswers() const;
    // The canvas "Add New" starts with, instead of the display's own panel: a cascade's whole picture.
    void setNewProgramCanvas(int width, int height);

    // The upload of the program named by the last upload; the argument is not used.
    void SetProgressWindow(WindowHandle window) override;
    void StartTask(void* argument) override;

private:
    struct Outcome;

    void setUpColumns();
    void setUpMenus();
    void refill();
    void showRows(const std::vector<ProgramListRow>& rows);
    void askDisplayPrograms();
    QTreeWidgetItem* selectedRow() const;
    void rowClicked(QTreeWidgetItem* item, int column);
    void selectionChanged();
    void showContextMenu(const QPoint& point);
    void edit();
    void remove();
    void exportProgram();
    void exportToUsb();
    void import();
    void addNew();
    void uploadAndPlay();
    // Runs the upload behind the progress dialog; true when the program arrived everywhere.
    bool upload(const QString& name);
    // Shows the saved program, and uploads it when the editor ended through "Save and Upload".
    void openEditor(ProgramEditInputs inputs);
    void afterEditor(const CProgramEditDlg& editor);
    void selectRow(const QString& name);
    void message(const QString& text, const QString& caption = QStringLiteral("Lumaslab"));

    std::unique_ptr<Ui::CProgramListDlg> m_ui;
    UserPrompts& m_prompts;
    ProgramListMode m_mode;
    DeviceQueue* m_queue;
    std::vector<DeviceItem> m_members;
    DialogRunner m_runDialog;
    DisplayStatus* m_status = nullptr;
    QMenu* m_programMenu = nullptr;
    QMenu* m_importMenu = nullptr;
    std::vector<DeviceProgram> m_devicePrograms; // the display's last answer
    bool m_deviceAnswered = false;
    int m_canvasWidth = 0; // 0: one panel of the display
    int m_canvasHeight = 0;
    QString m_chosenProgram;
    QString m_uploadProgram;
    WindowHandle m_progressWindow;
    std::shared_ptr<Outcome> m_outcome;
};
