/*
 * Fills in the display's network addresses from a single read of its interfaces. The labels start
 * blank with a waiting status and a busy cursor. The reply fills them from the interface that
 * ShownConnection picks, or blanks them when it picks none.
 */
#include "CConnectionDetails.h"

#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "config/NetworkSettings.h"
#include "shell/DisplayStatus.h"

#include "ui_CConnectionDetails.h"

CConnectionDetails::CConnectionDetails(QWidget* parent, DeviceQueue& queue)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CConnectionDetails>())
{
    m_ui->setupUi(this);
    // A default interface blanks every label before the reply arrives.
    showInterface(NetworkInterface{});
    m_ui->statusLabel->setText(DisplayStatus::WaitingText());
    setCursor(Qt::BusyCursor);
    queue.post(
        this, [](CTerminalInterfaceEx& device) { return device.GetNetworkInterfaces(); },
        [this](const std::vector<NetworkInterface>& interfaces, bool answered) {
            unsetCursor();
            // Without an enabled interface the display is shown as not connected, never with made-up addresses.
            const NetworkInterface* enabled = ShownConnection(interfaces);
            showInterface(enabled ? *enabled : NetworkInterface{});
            if (!answered)
                m_ui->statusLabel->setText(DisplayStatus::NoAnswerText());
        },
        DeviceQueue::Read());
}

CConnectionDetails::~CConnectionDetails() = default;

void CConnectionDetails::showInterface(const NetworkInterface& shown)
{
    m_ui->connectionTypeLabel->setText(QString::fromStdString(shown.type));
    m_ui->statusLabel->setText(QString::fromStdString(shown.status));
    m_ui->ipLabel->setText(QString::fromStdString(shown.ip));
    m_ui->maskLabel->setText(QString::fromStdString(shown.mask));
    m_ui->gatewayLabel->setText(QString::fromStdString(shown.gateway));
    m_ui->macLabel->setText(QString::fromStdString(shown.mac));
}
