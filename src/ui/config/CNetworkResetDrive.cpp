/*
 * Lists the removable drives and writes a network configuration to the chosen one, built from the
 * mode, name and password entered. The drive list is read when the dialog opens and again on each
 * Refresh. Each Create goes through WriteNetworkUsbDrive and shows its message, as information
 * when the outcome is Written and as a warning otherwise. The dialog stays open for the next
 * drive.
 */
#include "CNetworkResetDrive.h"

#include "config/NetworkUsbDrive.h"
#include "shell/RemovableDrives.h"
#include "shell/UserPrompts.h"

#include "ui_CNetworkResetDrive.h"

CNetworkResetDrive::CNetworkResetDrive(QWidget* parent, UserPrompts& prompts)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CNetworkResetDrive>()),
      m_prompts(prompts)
{
    m_ui->setupUi(this);
    m_ui->wifiClientRadio->setChecked(true);
    connect(m_ui->refreshButton, &QPushButton::clicked, this, &CNetworkResetDrive::refreshDrives);
    connect(m_ui->createButton, &QPushButton::clicked, this, &CNetworkResetDrive::create);
    refreshDrives();
}

CNetworkResetDrive::~CNetworkResetDrive() = default;

void CNetworkResetDrive::refreshDrives()
{
    m_ui->driveCombo->clear();
    for (const RemovableDrive& drive : ListRemovableDrives())
        m_ui->driveCombo->addItem(drive.root);
    // After each refresh no drive is chosen, so currentText() stays empty until the user picks
    // one.
    m_ui->driveCombo->setCurrentIndex(-1);
}

void CNetworkResetDrive::create()
{
    const NetworkUsbMode mode = m_ui->hotspotRadio->isChecked() ? NetworkUsbMode::Hotspot : NetworkUsbMode::WifiClient;
    const NetworkUsbResult result = WriteNetworkUsbDrive(
        mode, m_ui->ssidEdit->text(), m_ui->passwordEdit->text(), m_ui->driveCombo->currentText());
    m_prompts.message(this, QStringLiteral("Lumaslab"), result.message, UserPrompts::Buttons::Ok,
        result.outcome == NetworkUsbOutcome::Written ? UserPrompts::Icon::Information : UserPrompts::Icon::Warning);
}
