#include "CIdentityDlg.h"

#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "config/DeviceCommands.h"
#include "config/DeviceSettings.h"
#include "devices/DeviceItem.h"
#include "groups/MemberRequests.h"
#include "shell/DisplayStatus.h"
#include "shell/TextUtil.h"

#include "ui_CIdentityDlg.h"

CIdentityDlg::CIdentityDlg(QWidget* parent, DeviceQueue& queue)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CIdentityDlg>()),
      m_queue(queue)
{
    m_ui->setupUi(this);
    m_ui->identityNameLabel->clear();
    m_ui->identitySerialLabel->clear();
    connect(m_ui->showIdentityButton, &QPushButton::clicked, this, &CIdentityDlg::showIdentity);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

CIdentityDlg::~CIdentityDlg() = default;

// Queued as a whole: closing the dialog half-way still leaves the display showing its identity, never
// its own content with nothing on it.
void CIdentityDlg::showIdentity()
{
    const DeviceItem& record = m_queue.record();
    const std::string name = record.name;
    const std::string sn = record.sn;
    m_ui->showIdentityButton->setEnabled(false);
    PostDeviceSteps(m_queue, this, IdentitySteps(name, sn), [this, name, sn](bool answered) {
        // Shown only when the display has them too.
        m_ui->identityNameLabel->setText(answered ? ToWide(name) : DisplayStatus::NoAnswerText());
        m_ui->identitySerialLabel->setText(answered ? ToWide(sn) : QString());
        m_ui->showIdentityButton->setEnabled(true);
    });
}
