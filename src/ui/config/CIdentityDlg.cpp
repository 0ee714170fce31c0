#include "CIdentityDlg.h"

#include "comm/CTerminalInterfaceEx.h"
#include "config/DeviceCommands.h"
#include "config/DeviceSettings.h"
#include "devices/DeviceItem.h"
#include "shell/TextUtil.h"

#include "ui_CIdentityDlg.h"

#include <QTimer>

namespace {

// The display needs a moment after an input or offset change before it takes the next request.
constexpr int kSettleMs = kInputSettleMs;

} // namespace

CIdentityDlg::CIdentityDlg(QWidget* parent, DeviceItem& record, CTerminalInterfaceEx& device)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CIdentityDlg>()),
      m_record(record),
      m_device(device)
{
    m_ui->setupUi(this);
    m_ui->identityNameLabel->clear();
    m_ui->identitySerialLabel->clear();
    connect(m_ui->showIdentityButton, &QPushButton::clicked, this, &CIdentityDlg::showIdentity);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

CIdentityDlg::~CIdentityDlg() = default;

void CIdentityDlg::done(int result)
{
    if (m_showing) {
        m_closeWith = result;
        m_ui->closeButton->setEnabled(false);
        return;
    }
    QDialog::done(result);
}

// The pauses run on timers so the window keeps painting.
void CIdentityDlg::showIdentity()
{
    m_showing = true;
    m_ui->showIdentityButton->setEnabled(false);
    m_device.SetDviInput();
    QTimer::singleShot(kSettleMs, this, [this] {
        m_device.SetOffset(0, 0);
        QTimer::singleShot(kSettleMs, this, &CIdentityDlg::uploadIdentity);
    });
}

void CIdentityDlg::uploadIdentity()
{
    m_device.UploadProgramFile(kIdentityProgramName, IdentityProgram(m_record.name, m_record.sn));
    m_ui->identityNameLabel->setText(ToWide(m_record.name));
    m_ui->identitySerialLabel->setText(ToWide(m_record.sn));
    m_ui->showIdentityButton->setEnabled(true);
    m_ui->closeButton->setEnabled(true);
    m_showing = false;
    if (m_closeWith)
        QDialog::done(*m_closeWith);
}
