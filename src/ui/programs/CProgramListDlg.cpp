/*
 * Lists the stored programs, in Device mode merged with the programs a display reports, and lets
 * the user edit, add, delete, export, import and upload them. The constructor fills the list from
 * local storage, then in Device mode asks the display through the DeviceQueue; each answer is kept
 * in m_devicePrograms and the list is rebuilt by refill, which keeps the selected row by name. An
 * upload opens a progress dialog that is handed this object; StartTask then sends the work to a
 * pool task, to the device queue, or straight to a finished message. The worker records its result
 * in a shared Outcome, which upload and memberAnswers read once the progress dialog has closed.
 */
#include "CProgramListDlg.h"

#include "CProgramEditDlg.h"
#include "CUSBDriveSelectDlg.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "comm/ProgramUpload.h"
#include "programs/ProgramList.h"
#include "programs/ProgramStore.h"
#include "shell/CProgressBarDlg.h"
#include "shell/DisplayStatus.h"
#include "shell/ListColumns.h"
#include "shell/Log.h"
#include "shell/TaskPool.h"
#include "shell/TextUtil.h"
#include "shell/UserPrompts.h"

#include "ui_CProgramListDlg.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// The order matches the tree's column indexes; kOnDeviceColumn exists only when the mode is not
// Plain.
enum Column { kNameColumn, kResolutionColumn, kSizeColumn, kActionsColumn, kOnDeviceColumn };

// A row with this resolution is one the display holds and this computer does not: edit refuses it,
// remove skips the local delete, and uploadAndPlay plays it without sending.
const QString kUnknownResolution = QStringLiteral("unknown");

// Called only when some part of a delete failed. For example, (false, true, false) falls through
// to the last text: deleted here, not on the display.
QString ProgramDeleteFailedText(bool onlyOnDisplay, bool deletedHere, bool deletedOnDisplay)
{
    // Nothing was here to delete: only the display's answer counts.
    if (onlyOnDisplay)
        return QStringLiteral("The display did not delete the program.");
    if (!deletedHere && !deletedOnDisplay)
        return QStringLiteral(
            "The program could not be deleted from this computer, and the display did not delete it.");
    if (!deletedHere)
        return QStringLiteral("The program could not be deleted from this computer.");
    return QStringLiteral("The program was deleted from this computer, but the display did not delete it.");
}

// The display's name as the list shows it, its address when it has none.
QString DisplayLabel(const DeviceItem& record)
{
    // Falls back to the address when the record's name is empty.
    return QString::fromStdString(record.name.empty() ? record.ip : record.name);
}

} // namespace

// Written by the upload worker before its last progress message, read once the progress dialog is closed.
struct CProgramListDlg::Outcome {
    // Copied from the worker's report; upload returns this once the progress dialog is gone.
    std::atomic<bool> arrived{false};
    std::mutex lock; // the worker decides while the dialog may ask
    // Each member's address or name paired with whether it answered, as the group upload reports
    // it; read through memberAnswers.
    std::vector<std::pair<std::string, bool>> memberAnswers;
};

// Device mode without a queue becomes Plain, so every Device-mode path below may use m_queue
// without a null check.
CProgramListDlg::CProgramListDlg(QWidget* parent, UserPrompts& prompts, ProgramListMode mode, DeviceQueue* queue,
    std::vector<DeviceItem> members, DialogRunner runDialog)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CProgramListDlg>()),
      m_prompts(prompts),
      m_mode(mode == ProgramListMode::Device && !queue ? ProgramListMode::Plain : mode),
      m_queue(queue),
      m_members(std::move(members)),
      m_runDialog(std::move(runDialog))
{
    m_ui->setupUi(this);
    // In Device mode the status line follows the queue; otherwise it has nothing to report and is
    // hidden.
    m_status = new DisplayStatus(m_ui->statusLabel, {}, this);
    if (m_mode == ProgramListMode::Device)
        m_status->bind(m_queue);
    else
        m_ui->statusLabel->hide();
    setUpColumns();
    setUpMenus();
    // Hidden in Plain mode. Disabled until a row is selected, and selectionChanged keeps it in
    // step with the selection.
    m_ui->uploadButton->setVisible(m_mode != ProgramListMode::Plain);
    m_ui->uploadButton->setEnabled(false);

    QTreeWidget* list = m_ui->programList;
    connect(list, &QTreeWidget::itemClicked, this, &CProgramListDlg::rowClicked);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &CProgramListDlg::selectionChanged);
    connect(list, &QWidget::customContextMenuRequested, this, &CProgramListDlg::showContextMenu);
    connect(m_ui->importButton, &QPushButton::clicked, this, &CProgramListDlg::import);
    connect(m_ui->addNewButton, &QPushButton::clicked, this, &CProgramListDlg::addNew);
    connect(m_ui->uploadButton, &QPushButton::clicked, this, &CProgramListDlg::uploadAndPlay);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // The first fill uses local storage only; the display's programs are merged in when
    // askDisplayPrograms gets an answer.
    refill();
    if (m_mode == ProgramListMode::Device)
        askDisplayPrograms();
}

CProgramListDlg::~CProgramListDlg() = default;

void CProgramListDlg::setNewProgramCanvas(int width, int height)
{
    m_canvasWidth = width;
    m_canvasHeight = height;
}

void CProgramListDlg::setUpColumns()
{
    QTreeWidget* list = m_ui->programList;
    // Whether the display holds a program is kept, not shown.
    const bool device = m_mode != ProgramListMode::Plain;
    // The fifth column stays hidden, but remove reads its "Yes"/"No" text to decide whether the
    // display holds the program.
    list->setColumnCount(device ? 5 : 4);
    list->setColumnWidth(kNameColumn, 180);
    list->setColumnWidth(kResolutionColumn, 80);
    list->setColumnWidth(kSizeColumn, 80);
    list->setColumnWidth(kActionsColumn, 80);
    if (device) {
        list->setColumnWidth(kOnDeviceColumn, 0);
        list->setColumnHidden(kOnDeviceColumn, true);
    }
    list->headerItem()->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    list->headerItem()->setTextAlignment(kActionsColumn, Qt::AlignCenter);
    list->header()->setStretchLastSection(false);
    ScaleListColumnsForDpi(*list, logicalDpiX());
}

void CProgramListDlg::setUpMenus()
{
    m_programMenu = new QMenu(QStringLiteral("ProgramListPopup"), this);
    m_programMenu->setObjectName(QStringLiteral("programMenu"));
    // Each action gets an object name so it can be found by name, and is connected to its member
    // slot.
    const auto add = [this](QMenu* menu, const char* name, const QString& text, void (CProgramListDlg::*slot)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
    };
    add(m_programMenu, "editAction", QStringLiteral("&Edit"), &CProgramListDlg::edit);
    add(m_programMenu, "deleteAction", QStringLiteral("&Delete"), &CProgramListDlg::remove);
    add(m_programMenu, "exportAction", QStringLiteral("E&xport"), &CProgramListDlg::exportProgram);
    add(m_programMenu, "exportUsbAction", QStringLiteral("Export to &USB Drive"), &CProgramListDlg::exportToUsb);
    m_importMenu = new QMenu(QStringLiteral("ProgramMngt"), this);
    m_importMenu->setObjectName(QStringLiteral("importMenu"));
    add(m_importMenu, "importAction", QStringLiteral("&Import"), &CProgramListDlg::import);
}

void CProgramListDlg::refill()
{
    // Until the display has answered, the rows come from local storage alone, so the on-device
    // column cannot be trusted yet.
    const bool withDisplay = m_mode == ProgramListMode::Device && m_deviceAnswered;
    showRows(BuildProgramListRows(LoadPrograms(), withDisplay ? &m_devicePrograms : nullptr));
}

void CProgramListDlg::showRows(const std::vector<ProgramListRow>& rows)
{
    QTreeWidget* list = m_ui->programList;
    // clear() deletes the items, so the selection is remembered by its name and restored after the
    // rebuild.
    const QTreeWidgetItem* selected = selectedRow();
    const QString selectedName = selected ? selected->text(kNameColumn) : QString();
    list->clear();
    QFont actionsFont = list->font();
    actionsFont.setUnderline(true);
    for (const ProgramListRow& row : rows) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(kNameColumn, row.name);
        item->setText(kResolutionColumn, row.resolution);
        item->setText(kSizeColumn, row.sizeText);
        item->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(kActionsColumn, QStringLiteral("Actions"));
        item->setTextAlignment(kActionsColumn, Qt::AlignCenter);
        // Drawn as a link: clicking it opens the row's commands.
        item->setForeground(kActionsColumn, palette().brush(QPalette::Link));
        item->setFont(kActionsColumn, actionsFont);
        if (m_mode != ProgramListMode::Plain)
            item->setText(kOnDeviceColumn, row.onDevice ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    if (!selectedName.isEmpty())
        selectRow(selectedName);
    // Runs even when no row is selected, so the upload button is disabled when the old row is
    // gone.
    selectionChanged();
}

void CProgramListDlg::askDisplayPrograms()
{
    if (m_mode != ProgramListMode::Device)
        return;
    m_queue->post(
        this, [](CTerminalInterfaceEx& device) { return device.GetProgramList(); },
        [this](std::vector<DeviceProgram> programs, bool answered) {
            // A display that does not answer adds no rows; the status line says it does not answer.
            if (!answered)
                return;
            // Only an answered request replaces the cached list; a silent display leaves the
            // earlier list in place.
            m_devicePrograms = std::move(programs);
            m_deviceAnswered = true;
            refill();
        },
        DeviceQueue::Read("program-list", DeviceQueue::Same::Replace));
}

QTreeWidgetItem* CProgramListDlg::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_ui->programList->selectedItems();
    // Only the first selected item counts.
    return selected.isEmpty() ? nullptr : selected.front();
}

void CProgramListDlg::selectRow(const QString& name)
{
    QTreeWidget* list = m_ui->programList;
    // Linear search; with duplicate names the first match wins.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->text(kNameColumn) == name) {
            list->setCurrentItem(item);
            item->setSelected(true);
            return;
        }
    }
}

void CProgramListDlg::rowClicked(QTreeWidgetItem* item, int column)
{
    if (!item)
        return;
    // Selects the clicked row before its menu opens, so the menu's commands act on that row.
    item->setSelected(true);
    selectionChanged();
    if (column == kActionsColumn)
        m_programMenu->popup(QCursor::pos());
}

void CProgramListDlg::selectionChanged()
{
    m_ui->uploadButton->setEnabled(m_mode != ProgramListMode::Plain && selectedRow() != nullptr);
}

void CProgramListDlg::showContextMenu(const QPoint& point)
{
    QTreeWidget* list = m_ui->programList;
    // Clicks on the header or outside the rows are ignored. With a row selected the program menu
    // opens; otherwise only Import is offered.
    if (!list->viewport()->rect().contains(point))
        return;
    QMenu* menu = selectedRow() ? m_programMenu : m_importMenu;
    menu->popup(list->viewport()->mapToGlobal(point));
}

void CProgramListDlg::message(const QString& text, const QString& caption)
{
    m_prompts.message(this, caption, text, UserPrompts::Buttons::Ok, UserPrompts::Icon::Information);
}

void CProgramListDlg::edit()
{
    const QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    const QString resolution = row->text(kResolutionColumn);
    // A program only the display holds has no local files to open in the editor.
    if (resolution == kUnknownResolution) {
        m_prompts.warning(this, QStringLiteral("Lumaslab"), CannotEditDeviceProgramMessage());
        return;
    }
    ProgramEditInputs inputs;
    inputs.name = row->text(kNameColumn);
    inputs.newProgram = false;
    inputs.existingProgram = true;
    // The stored canvas size is read back from the resolution text the row shows.
    ParseResolutionText(resolution, inputs.width, inputs.height);
    openEditor(std::move(inputs));
}

void CProgramListDlg::addNew()
{
    QStringList names;
    QTreeWidget* list = m_ui->programList;
    // The default name is chosen to avoid the names now in the list.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(kNameColumn);
    ProgramEditInputs inputs;
    inputs.name = DefaultNewProgramName(names);
    inputs.newProgram = true;
    openEditor(std::move(inputs));
}

void CProgramListDlg::openEditor(ProgramEditInputs inputs)
{
    inputs.deviceMode = m_mode != ProgramListMode::Plain;
    // Without a queue the display size stays 0.
    if (m_queue) {
        inputs.displayWidth = m_queue->record().width;
        inputs.displayHeight = m_queue->record().height;
    }
    inputs.canvasWidth = m_canvasWidth;
    inputs.canvasHeight = m_canvasHeight;
    CProgramEditDlg editor(this, m_prompts, std::move(inputs), m_runDialog);
    // Anything but OK leaves the list as it was.
    if (RunDialog(m_runDialog, editor) != QDialog::Accepted)
        return;
    afterEditor(editor);
}

void CProgramListDlg::afterEditor(const CProgramEditDlg& editor)
{
    refill();
    // Cleared first because showRows restores the old selection by name, and the edited program
    // may have a new name.
    m_ui->programList->clearSelection();
    selectRow(editor.name());
    // In Plain mode no upload happens, even when one was requested.
    if (!editor.uploadRequested() || m_mode == ProgramListMode::Plain)
        return;
    if (upload(editor.name()))
        message(ProgramUploadedMessage(), QStringLiteral("info"));
}

void CProgramListDlg::remove()
{
    const QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    const QString name = row->text(kNameColumn);
    // For example, in Device mode before the display has answered, the hidden column says "No",
    // yet !m_deviceAnswered still sends the delete to the display.
    const bool onlyOnDisplay = row->text(kResolutionColumn) == kUnknownResolution;
    const bool onDisplay = row->text(kOnDeviceColumn) == u"Yes";
    const bool device = m_mode == ProgramListMode::Device;
    // The display is asked to delete it unless its list says it does not hold it.
    const bool fromDisplay = device && (onDisplay || !m_deviceAnswered);
    if (!m_prompts.askYesNo(this, QStringLiteral("Lumaslab"),
            DeleteProgramQuestion(name, !onlyOnDisplay, fromDisplay ? DisplayLabel(m_queue->record()) : QString())))
        return;
    // A program that only the display holds has nothing here to delete.
    const bool deletedHere = onlyOnDisplay || RemoveProgram(name);
    if (!device) {
        refill();
        // Called as (false, false, true), the failure text becomes "could not be deleted from this
        // computer".
        message(deletedHere ? ProgramDeletedMessage() : ProgramDeleteFailedText(false, false, true));
        return;
    }
    // Refilled at once so the local delete shows before the display answers.
    refill();
    const std::string utf8 = ToUtf8(name);
    m_queue->post(
        this, [utf8](CTerminalInterfaceEx& device) { device.DeleteProgram(utf8); },
        [this, utf8, onlyOnDisplay, deletedHere, onDisplay](bool answered) {
            // The display refuses to delete what it does not hold: that counts only when it held it.
            const bool deletedOnDisplay = answered || !onDisplay;
            if (answered)
                std::erase_if(m_devicePrograms, [&utf8](const DeviceProgram& p) { return p.name == utf8; });
            refill();
            if (deletedHere && deletedOnDisplay) {
                message(ProgramDeletedMessage());
            } else {
                LogErr("deleting the program \"", utf8, "\": ", deletedHere ? "" : "not deleted here; ",
                    deletedOnDisplay ? "" : "the display did not delete it");
                message(ProgramDeleteFailedText(onlyOnDisplay, deletedHere, deletedOnDisplay));
            }
            // Asks again so the cache matches what the display now holds.
            askDisplayPrograms();
        });
}

void CProgramListDlg::exportProgram()
{
    const QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    const QString folder = m_prompts.chooseFolder(this, QStringLiteral("Export"), QString());
    // An empty folder means the user cancelled.
    if (folder.isEmpty())
        return;
    const ExportResult result = ExportProgram(row->text(kNameColumn), folder);
    // On failure the result's own message is replaced with a generic one.
    message(result.exported ? result.message : QStringLiteral("The program could not be exported."));
}

void CProgramListDlg::exportToUsb()
{
    const QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    CUSBDriveSelectDlg dialog(this, m_prompts, row->text(kNameColumn));
    // The USB export dialog does the work; its result is not used here.
    RunDialog(m_runDialog, dialog);
}

void CProgramListDlg::import()
{
    const QString file
        = m_prompts.openFile(this, QStringLiteral("Import"), QString(), QStringLiteral("Program File (*.vsn)"));
    if (file.isEmpty())
        return;
    const ImportResult result = ImportProgramFile(file);
    // The list is rebuilt only on a successful import, but the result's message is shown in every
    // case.
    if (result.outcome == ImportOutcome::Imported)
        refill();
    message(result.message);
}

void CProgramListDlg::uploadAndPlay()
{
    const QTreeWidgetItem* row = selectedRow();
    if (!row || m_mode == ProgramListMode::Plain)
        return;
    const QString name = row->text(kNameColumn);
    // The display already holds it and there is nothing here to send: it is played as it is.
    if (row->text(kResolutionColumn) != kUnknownResolution && !upload(name))
        return;
    // Read by the caller after accept as the program to play.
    m_chosenProgram = name;
    accept();
}

bool CProgramListDlg::upload(const QString& name)
{
    m_uploadProgram = name;
    m_outcome = std::make_shared<Outcome>();
    // Kept locally so this call reads the same Outcome the worker writes, even if m_outcome is
    // replaced.
    const std::shared_ptr<Outcome> outcome = m_outcome;
    {
        // The scope destroys the progress dialog before the display is asked for its list again.
        CProgressBarDlg progress(this, *this, nullptr);
        RunDialog(m_runDialog, progress);
    }
    askDisplayPrograms();
    // True only when the worker reported that the program arrived; false if the task never
    // reported.
    return outcome->arrived.load();
}

std::vector<std::pair<std::string, bool>> CProgramListDlg::memberAnswers() const
{
    // Empty before any upload.
    if (!m_outcome)
        return {};
    // Locked because a worker may still be writing.
    const std::lock_guard<std::mutex> hold(m_outcome->lock);
    return m_outcome->memberAnswers;
}

void CProgramListDlg::SetProgressWindow(WindowHandle window)
{
    m_progressWindow = std::move(window);
}

void CProgramListDlg::StartTask(void*)
{
    // Copied on the GUI thread so the worker does not read members of the dialog; without an
    // upload's Outcome a throwaway one takes the report.
    const WindowHandle window = m_progressWindow;
    const QString name = m_uploadProgram;
    const std::shared_ptr<Outcome> outcome = m_outcome ? m_outcome : std::make_shared<Outcome>();
    // Both fields are written under the lock, so memberAnswers never sees half of a report.
    const auto decided = [outcome](const UploadReport& report) {
        const std::lock_guard<std::mutex> hold(outcome->lock);
        outcome->memberAnswers = report.memberAnswers;
        outcome->arrived = report.arrived;
    };
    if (m_mode == ProgramListMode::Group) {
        // The member list is copied into the task.
        SubmitTask([members = m_members, name, window, decided] { RunGroupUpload(members, name, window, decided); });
        return;
    }
    if (m_mode == ProgramListMode::Device) {
        // In turn with the display's other requests, on the queue's own thread even for a simulated display:
        // the progress dialog waits for messages from it.
        DeviceQueue::Options options;
        options.anyThread = true;
        m_queue->post(
            this,
            [name, window, decided](CTerminalInterfaceEx& device) { RunDisplayUpload(device, name, window, decided); },
            options);
        return;
    }
    // Plain mode sends nothing and only posts the finished message to the progress window.
    SubmitTask([window] { SendProgress(window, kProgressFinished, {}); });
}
