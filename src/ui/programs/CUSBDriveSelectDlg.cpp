/*
 * Lets the user pick a removable drive and copies one stored program onto it off the GUI thread.
 * The constructor fills the drive list from the lister. OK checks that the chosen root is still
 * listed, marks the dialog busy and submits ExportProgramToUsb to the task pool through a shared
 * QPromise whose future the watcher follows. When the watcher reports the end, finishExport clears
 * the busy state, reports the outcome, and accepts only on Exported. While busy, reject does
 * nothing and the dialog's controls are disabled, so the copy cannot be cancelled or started
 * twice.
 */
#include "CUSBDriveSelectDlg.h"

#include "programs/UsbExport.h"
#include "shell/ScopedWaitCursor.h"
#include "shell/TaskPool.h"
#include "shell/UserPrompts.h"

#include "ui_CUSBDriveSelectDlg.h"

#include <QFutureWatcher>
#include <QPromise>

#include <algorithm>
#include <optional>

// Owned through m_state for the dialog's whole life; the program name and the lister are moved in,
// so later refreshes and the worker task read these values.
struct CUSBDriveSelectDlg::State {
    State(UserPrompts& prompts, QString programName, RemovableDriveLister listDrives)
        : prompts(prompts),
          programName(std::move(programName)),
          listDrives(std::move(listDrives))
    {
    }

    Ui::CUSBDriveSelectDlg ui;
    UserPrompts& prompts;
    QString programName;
    RemovableDriveLister listDrives;
    // The copy runs on the task pool; the watcher brings its result back here and forgets it when the
    // dialog is gone first.
    QFutureWatcher<UsbExportResult> exportWatcher;
    // Engaged only while busy: setBusy(true) emplaces it and setBusy(false) resets it, so the wait
    // cursor lasts as long as the copy.
    std::optional<ScopedWaitCursor> waitCursor;
    // Read by reject(); true from just before the task is submitted until finishExport runs.
    bool busy = false;
};

// Uses the system's removable drives; the second constructor accepts any other lister.
CUSBDriveSelectDlg::CUSBDriveSelectDlg(QWidget* parent, UserPrompts& prompts, const QString& programName)
    : CUSBDriveSelectDlg(parent, prompts, programName, &ListRemovableDrives)
{
}

CUSBDriveSelectDlg::CUSBDriveSelectDlg(
    QWidget* parent, UserPrompts& prompts, const QString& programName, RemovableDriveLister listDrives)
    : QDialog(parent),
      m_state(std::make_unique<State>(prompts, programName, std::move(listDrives)))
{
    Ui::CUSBDriveSelectDlg& ui = m_state->ui;
    ui.setupUi(this);
    ui.programNameLabel->setText(programName);
    ui.busyPanel->hide();
    connect(ui.refreshButton, &QPushButton::clicked, this, &CUSBDriveSelectDlg::refreshDrives);
    connect(ui.okButton, &QPushButton::clicked, this, &CUSBDriveSelectDlg::startExport);
    // A future that ended with no result is reported as Failed with an empty message, which
    // finishExport turns into its generic text.
    connect(&m_state->exportWatcher, &QFutureWatcher<UsbExportResult>::finished, this, [this] {
        const QFuture<UsbExportResult> future = m_state->exportWatcher.future();
        finishExport(future.resultCount() > 0 ? future.result() : UsbExportResult{UsbExportOutcome::Failed, {}});
    });
    // Fills the combo at once; refreshDrives leaves its index at -1, so nothing starts
    // preselected.
    refreshDrives();
}

CUSBDriveSelectDlg::~CUSBDriveSelectDlg() = default;

void CUSBDriveSelectDlg::reject()
{
    // While the copy runs, Cancel and Escape are swallowed here.
    if (!m_state->busy)
        QDialog::reject();
}

void CUSBDriveSelectDlg::refreshDrives()
{
    QComboBox* combo = m_state->ui.driveCombo;
    combo->clear();
    for (const RemovableDrive& drive : m_state->listDrives())
        combo->addItem(drive.root);
    // No drive counts as chosen until the user picks one, so OK straight after a refresh hits
    // startExport's empty-root warning.
    combo->setCurrentIndex(-1);
}

void CUSBDriveSelectDlg::startExport()
{
    const QComboBox* combo = m_state->ui.driveCombo;
    // Index -1 gives an empty root, handled the same as an item whose text is empty.
    const QString root = combo->currentIndex() < 0 ? QString() : combo->currentText();
    if (root.isEmpty()) {
        m_state->prompts.message(this, QStringLiteral("Lumaslab"), SelectUsbDriveMessage(), UserPrompts::Buttons::Ok,
            UserPrompts::Icon::Warning);
        return;
    }
    // The drive may have been pulled since the list was made; a leftover mount folder is no drive.
    const std::vector<RemovableDrive> drives = m_state->listDrives();
    if (std::none_of(drives.begin(), drives.end(), [&](const RemovableDrive& drive) { return drive.root == root; })) {
        m_state->prompts.message(this, QStringLiteral("Lumaslab"),
            QStringLiteral("The USB drive ") + root + QStringLiteral(" is no longer available."),
            UserPrompts::Buttons::Ok, UserPrompts::Icon::Warning);
        refreshDrives();
        return;
    }
    // Busy before the task is submitted, so Cancel or a second OK cannot get in before the copy
    // starts.
    setBusy(true);
    // Shared: the pool's tasks must be copyable, a promise is not.
    auto promise = std::make_shared<QPromise<UsbExportResult>>();
    // The watcher gets the future before the promise starts and before the task is submitted.
    m_state->exportWatcher.setFuture(promise->future());
    promise->start();
    // The task captures the promise, name and root by value and reads no dialog state.
    SubmitTask([promise, name = m_state->programName, root] {
        promise->addResult(ExportProgramToUsb(name, root));
        promise->finish();
    });
}

void CUSBDriveSelectDlg::finishExport(const UsbExportResult& result)
{
    setBusy(false);
    const bool exported = result.outcome == UsbExportOutcome::Exported;
    // An empty message from the export falls back to a generic line that names the program.
    const QString text = result.message.isEmpty()
        ? QStringLiteral("Program \"") + m_state->programName + QStringLiteral("\" could not be exported.")
        : result.message;
    m_state->prompts.message(this, QStringLiteral("Lumaslab"), text, UserPrompts::Buttons::Ok,
        exported ? UserPrompts::Icon::Information : UserPrompts::Icon::Warning);
    // On failure the dialog stays open with its controls enabled again, so another drive can be
    // tried.
    if (exported)
        accept();
}

void CUSBDriveSelectDlg::setBusy(bool busy)
{
    Ui::CUSBDriveSelectDlg& ui = m_state->ui;
    m_state->busy = busy;
    if (busy)
        m_state->waitCursor.emplace();
    else
        m_state->waitCursor.reset();
    ui.busyPanel->setVisible(busy);
    // Cancel is disabled too; together with reject() this keeps the dialog open until
    // finishExport.
    for (QWidget* control : {static_cast<QWidget*>(ui.driveCombo), static_cast<QWidget*>(ui.refreshButton),
             static_cast<QWidget*>(ui.okButton), static_cast<QWidget*>(ui.cancelButton)})
        control->setEnabled(!busy);
}
