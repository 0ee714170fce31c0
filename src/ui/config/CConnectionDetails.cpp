#include "CConnectionDetails.h"

#include "comm/CTerminalInterfaceEx.h"
#include "config/NetworkSettings.h"
#include "shell/ScopedWaitCursor.h"

#include "ui_CConnectionDetails.h"

CConnectionDetails::CConnectionDetails(QWidget* parent, CTerminalInterfaceEx& device)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CConnectionDetails>())
{
    m_ui->setupUi(this);
    std::vector<NetworkInterface> interfaces;
    {
        const ScopedWaitCursor wait;
        interfaces = device.GetNetworkInterfaces();
    }
    // Without an enabled interface the display is shown as not connected, never with made-up addresses.
    const NetworkInterface* enabled = ShownConnection(interfaces);
    const NetworkInterface shown = enabled ? *enabled : NetworkInterface{};
    m_ui->connectionTypeLabel->setText(QString::fromStdString(shown.type));
    m_ui->statusLabel->setText(QString::fromStdString(shown.status));
    m_ui->ipLabel->setText(QString::fromStdString(shown.ip));
    m_ui->maskLabel->setText(QString::fromStdString(shown.mask));
    m_ui->gatewayLabel->setText(QString::fromStdString(shown.gateway));
    m_ui->macLabel->setText(QString::fromStdString(shown.mac));
}

CConnectionDetails::~CConnectionDetails() = default;
