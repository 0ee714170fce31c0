/*
 * Parses the typed text into an error, a single address or a subnet. A single address is saved to
 * the address book and then probed on a detached thread. A subnet is scanned on a detached thread
 * behind a window-modal progress dialog, whose Cancel sets a flag shared with the worker. Workers
 * hold a QPointer to the dialog and post each result to the GUI thread, where it is applied only
 * if the dialog still exists. Displays that are found are reported to the main window either way.
 * Destroying the dialog sets the cancel flag of any scan still running.
 */
#include "CAddDisplayDlg.h"

#include "devices/DeviceNotice.h"
#include "devices/DisplayAddressBook.h"
#include "devices/DisplayAddressInput.h"
#include "shell/BackgroundWorker.h"
#include "shell/TextUtil.h"
#include "shell/UserPrompts.h"

#include "ui_CAddDisplayDlg.h"

#include <QProgressDialog>

#include <thread>

namespace {

// As long as a discovery round gives a display it probes.
constexpr int kProbeTimeoutMs = 3000;

// Work that may wait on displays for seconds: on a thread of its own, never joined, holding only what it
// was given. Its results reach the dialog through the GUI thread, and only while the dialog exists.
void RunDetached(std::function<void()> work)
{
    // The thread may outlive the dialog, which is why callers capture copies and a QPointer rather
    // than this.
    std::thread(std::move(work)).detach();
}

// Reported to the main window as a broadcast answer would be.
void ReportFound(DeviceInfo record)
{
    // Marked as found with no missed heartbeats, as a fresh broadcast answer would be.
    record.action = ActionFound;
    record.missingHeartBeatCount = 0;
    if (record.name.empty())
        record.name = "unknown";
    NotifyMainWindow(record);
}

} // namespace

CAddDisplayDlg::CAddDisplayDlg(QWidget* parent, UserPrompts& prompts, AddressFetcher fetch)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CAddDisplayDlg>()),
      m_prompts(prompts),
      m_fetch(std::move(fetch))
{
    m_ui->setupUi(this);
    connect(m_ui->addButton, &QPushButton::clicked, this, &CAddDisplayDlg::add);
    connect(m_ui->addressEdit, &QLineEdit::returnPressed, this, &CAddDisplayDlg::add);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &CAddDisplayDlg::remove);
    // A current row of -1, as on an empty or cleared list, disables Remove.
    connect(m_ui->addressList, &QListWidget::currentRowChanged, this,
        [this](int row) { m_ui->removeButton->setEnabled(row >= 0); });
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showAddresses();
}

CAddDisplayDlg::~CAddDisplayDlg()
{
    // The worker holds its own share of the flag, so setting it stays valid while the worker runs
    // on after the dialog is gone.
    if (m_cancel)
        *m_cancel = true;
}

void CAddDisplayDlg::showAddresses()
{
    m_ui->addressList->clear();
    for (const std::string& address : LoadDisplayAddresses())
        m_ui->addressList->addItem(QString::fromStdString(address));
    // Recomputed because clear() drops the current row.
    m_ui->removeButton->setEnabled(m_ui->addressList->currentRow() >= 0);
}

void CAddDisplayDlg::setStatus(const QString& text)
{
    m_ui->statusLabel->setText(text);
}

void CAddDisplayDlg::add()
{
    const DisplayAddressInput input
        = ParseDisplayAddressInput(ToUtf8(m_ui->addressEdit->text()), SystemInterfaceAddresses());
    switch (input.kind) {
    case DisplayAddressInput::Kind::Invalid:
        m_prompts.error(this, QStringLiteral("Error"), QString::fromStdString(input.error));
        return;
    case DisplayAddressInput::Kind::Address:
        // The address is saved before probing, so it stays remembered even when nothing answers,
        // as the no-answer status says.
        if (!RememberDisplayAddresses({input.text()})) {
            m_prompts.error(this, QStringLiteral("Error"), QStringLiteral("The address could not be saved."));
            return;
        }
        m_ui->addressEdit->clear();
        showAddresses();
        probe(input.text());
        return;
    case DisplayAddressInput::Kind::Subnet:
        m_ui->addressEdit->clear();
        // The subnet itself is not saved. Only the hosts that answer are saved, in the step posted
        // at the end of the scan.
        scan(input.text(), SubnetHostAddresses(input.address, input.prefix));
        return;
    }
}

void CAddDisplayDlg::remove()
{
    const QListWidgetItem* item = m_ui->addressList->currentItem();
    if (!item)
        return;
    const QString address = item->text();
    // The list is reloaded from the book either way, so it shows what is actually stored.
    if (!ForgetDisplayAddress(ToUtf8(address)))
        m_prompts.error(this, QStringLiteral("Error"), QStringLiteral("The address could not be removed."));
    showAddresses();
    setStatus(address + QStringLiteral(" is no longer asked."));
}

void CAddDisplayDlg::probe(const std::string& address)
{
    setStatus(QStringLiteral("Asking ") + QString::fromStdString(address) + QStringLiteral("..."));
    // The pointer becomes null when the dialog is destroyed, and the posted step checks it before
    // touching the dialog.
    const QPointer<CAddDisplayDlg> self(this);
    // Takes copies of the fetcher and the address, so the thread uses nothing owned by the dialog.
    RunDetached([self, fetch = m_fetch, address] {
        DeviceInfo record;
        const bool found = ProbeAddress(fetch, address, kProbeTimeoutMs, record);
        if (found)
            ReportFound(record);
        const QString where = QString::fromStdString(address);
        const QString sn = QString::fromStdString(record.sn);
        QString text;
        if (!found)
            text = QStringLiteral(
                "No display answered at %1. It is remembered and asked again in every discovery round.")
                       .arg(where);
        else if (record.name.empty())
            text = QStringLiteral("Found %1 at %2.").arg(sn, where);
        else
            text = QStringLiteral("Found %1 (%2) at %3.").arg(QString::fromStdString(record.name), sn, where);
        PostToGuiThread([self, text] {
            if (self)
                self->setStatus(text);
        });
    });
}

void CAddDisplayDlg::scan(const std::string& subnet, std::vector<std::uint32_t> hosts)
{
    m_ui->addButton->setEnabled(false);
    setStatus(QStringLiteral("Scanning ") + QString::fromStdString(subnet) + QStringLiteral("..."));
    // A new flag for each scan, shared by the progress dialog's Cancel handler, the worker and the
    // destructor.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_progress = new QProgressDialog(QStringLiteral("Scanning %1 for displays...").arg(QString::fromStdString(subnet)),
        QStringLiteral("Cancel"), 0, static_cast<int>(hosts.size()), this);
    m_progress->setObjectName(QStringLiteral("scanProgress"));
    m_progress->setWindowTitle(QStringLiteral("Add Display by Address"));
    m_progress->setWindowModality(Qt::WindowModal);
    // With auto-close and auto-reset off, reaching the maximum neither hides nor resets the
    // dialog; scanFinished closes it, and WA_DeleteOnClose then deletes it, which nulls
    // m_progress.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    // Shown at once instead of after Qt's usual delay.
    m_progress->setMinimumDuration(0);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_progress, &QProgressDialog::canceled, this, [cancel = m_cancel] { *cancel = true; });
    m_progress->show();

    const QPointer<CAddDisplayDlg> self(this);
    RunDetached([self, fetch = m_fetch, subnet, hosts = std::move(hosts), cancel = m_cancel] {
        const std::vector<DeviceInfo> found = ScanDisplayAddresses(
            hosts, fetch, kScanTimeoutMs,
            [self](std::size_t done, std::size_t total) {
                PostToGuiThread([self, done, total] {
                    if (self)
                        self->scanProgress(done, total);
                });
            },
            *cancel);
        std::vector<std::string> addresses;
        for (const DeviceInfo& record : found) {
            addresses.push_back(record.ip);
            ReportFound(record);
        }
        // Read after the scan returns, so the status can say whether the scan stopped early.
        const bool cancelled = *cancel;
        // The address book is written on the GUI thread only, where "Remove" writes it too; the displays
        // found are remembered even when the dialog was closed meanwhile.
        PostToGuiThread([self, subnet, addresses = std::move(addresses), cancelled] {
            // An empty result counts as remembered, so no save error is shown when nothing was
            // found.
            const bool remembered = addresses.empty() || RememberDisplayAddresses(addresses);
            if (self)
                self->scanFinished(subnet, addresses.size(), cancelled, remembered);
        });
    });
}

void CAddDisplayDlg::scanProgress(std::size_t done, std::size_t)
{
    // Null once the progress dialog has been closed and deleted.
    if (m_progress)
        m_progress->setValue(static_cast<int>(done));
}

void CAddDisplayDlg::scanFinished(const std::string& subnet, std::size_t found, bool cancelled, bool remembered)
{
    if (m_progress)
        m_progress->close();
    // Dropping the flag keeps the destructor from setting a finished scan's flag.
    m_cancel.reset();
    m_ui->addButton->setEnabled(true);
    showAddresses();
    QString text = QStringLiteral("%1 display(s) found in %2").arg(found).arg(QString::fromStdString(subnet));
    text += cancelled ? QStringLiteral(" before the scan was cancelled.") : QStringLiteral(".");
    setStatus(text);
    if (!remembered)
        m_prompts.error(this, QStringLiteral("Error"), QStringLiteral("The addresses found could not be saved."));
}
