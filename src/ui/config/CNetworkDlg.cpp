/*
 * Reads one display's network interfaces through its request queue, fills the hotspot, Wi-Fi
 * client and LAN controls from them, and writes the user's choice back through the same queue. The
 * mode radios pick a setting, and enableFor turns on only the controls that setting uses. Apply
 * stays off until the first read has come back, and goes off again while a write is pending. A
 * choice is checked locally before any request is posted, and each outcome is shown to the user in
 * a message box.
 */
#include "CNetworkDlg.h"

#include "CConnectionDetails.h"
#include "CWifiSearchDlg.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "shell/DisplayStatus.h"
#include "shell/UserPrompts.h"

#include "ui_CNetworkDlg.h"

#include <QRandomGenerator>

CNetworkDlg::CNetworkDlg(QWidget* parent, UserPrompts& prompts, DeviceQueue& queue)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CNetworkDlg>()),
      m_prompts(prompts),
      m_queue(queue)
{
    m_ui->setupUi(this);
    m_status = new DisplayStatus(m_ui->statusLabel, {this}, this);
    m_status->bind(&m_queue);
    m_ui->band24Radio->setChecked(true);
    fillChannels(HotspotBand::Band24G);
    // fillChannels has just picked a random channel; clearing the selection leaves no channel
    // shown until the display's own report sets one.
    m_ui->channelCombo->setCurrentIndex(-1);
    // What the display reports fills the controls when it comes; "Apply" waits for it, so that it cannot
    // overwrite what the user has typed meanwhile or write a choice made from the blank form too soon.
    m_ui->applyButton->setEnabled(false);
    m_queue.post(
        this, [](CTerminalInterfaceEx& device) { return device.GetNetworkInterfaces(); },
        [this](const std::vector<NetworkInterface>& interfaces, bool answered) {
            // When the display does not answer, the blank form stays, but Apply is still enabled
            // so the user can write a setting anyway.
            if (answered)
                loadInterfaces(interfaces);
            m_ui->applyButton->setEnabled(true);
        },
        DeviceQueue::Read());

    connect(m_ui->hotspotRadio, &QRadioButton::clicked, this, [this] { enableFor(NetworkHotspot); });
    connect(m_ui->wifiClientRadio, &QRadioButton::clicked, this, [this] { enableFor(NetworkWifiClient); });
    // The LAN radio carries no addressing kind of its own; the current static or DHCP sub-choice
    // decides which controls come on, and DHCP is used when static is not checked.
    connect(m_ui->lanRadio, &QRadioButton::clicked, this,
        [this] { enableFor(m_ui->lanStaticRadio->isChecked() ? NetworkLanStatic : NetworkLanDhcp); });
    // Choosing the kind of addressing chooses the LAN too, so that "Apply" writes what is shown.
    connect(m_ui->lanDhcpRadio, &QRadioButton::clicked, this, [this] {
        m_ui->lanRadio->setChecked(true);
        enableFor(NetworkLanDhcp);
    });
    connect(m_ui->lanStaticRadio, &QRadioButton::clicked, this, [this] {
        m_ui->lanRadio->setChecked(true);
        enableFor(NetworkLanStatic);
    });
    connect(m_ui->band24Radio, &QRadioButton::clicked, this, [this] { fillChannels(HotspotBand::Band24G); });
    connect(m_ui->band5Radio, &QRadioButton::clicked, this, [this] { fillChannels(HotspotBand::Band5G); });
    connect(m_ui->searchWifiButton, &QPushButton::clicked, this, [this] {
        CWifiSearchDlg search(this);
        search.exec();
    });
    connect(m_ui->lanDetailsButton, &QPushButton::clicked, this, &CNetworkDlg::showDetails);
    connect(m_ui->detailsButton, &QPushButton::clicked, this, &CNetworkDlg::showDetails);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &CNetworkDlg::apply);
}

CNetworkDlg::~CNetworkDlg() = default;

void CNetworkDlg::loadInterfaces(const std::vector<NetworkInterface>& interfaces)
{
    // The controls are filled before enableFor runs, so disabled controls still show the display's
    // values.
    const NetworkDialogState state = NetworkDialogStateFrom(interfaces);
    m_ui->hotspotSsidEdit->setText(state.hotspotSsid);
    m_ui->hotspotPasswordEdit->setText(state.hotspotPassword);
    // The reported channel is looked up only among the 2.4 GHz channels the constructor filled in;
    // if it is not there, the selection stays as it was, which is none on first load.
    const int channel = m_ui->channelCombo->findText(QString::number(state.hotspotChannel), Qt::MatchExactly);
    if (channel >= 0)
        m_ui->channelCombo->setCurrentIndex(channel);
    m_ui->clientSsidEdit->setText(state.clientSsid);
    m_ui->clientPasswordEdit->setText(state.clientPassword);
    // Any other LAN mode leaves both addressing radios as they were.
    if (state.lanMode == NetworkLanDhcp)
        m_ui->lanDhcpRadio->setChecked(true);
    else if (state.lanMode == NetworkLanStatic)
        m_ui->lanStaticRadio->setChecked(true);

    switch (state.enabledMode) {
    case NetworkHotspot:
        m_ui->hotspotRadio->setChecked(true);
        break;
    case NetworkWifiClient:
        m_ui->wifiClientRadio->setChecked(true);
        break;
    case NetworkLanDhcp:
    case NetworkLanStatic:
        m_ui->lanRadio->setChecked(true);
        break;
    // For any other mode the mode radios stay unchanged, yet enableFor still applies that mode's
    // controls.
    default:
        break;
    }
    enableFor(state.enabledMode);
}

void CNetworkDlg::enableFor(int mode)
{
    const NetworkControls controls = NetworkControlsFor(mode);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_ui->hotspotSsidEdit, m_ui->hotspotPasswordEdit,
             m_ui->hotspotShowPasswordCheck, m_ui->band24Radio, m_ui->band5Radio, m_ui->channelCombo})
        widget->setEnabled(controls.hotspot);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_ui->clientSsidEdit, m_ui->clientPasswordEdit, m_ui->searchWifiButton, m_ui->clientShowPasswordCheck})
        widget->setEnabled(controls.wifiClient);
    m_ui->lanDhcpRadio->setEnabled(controls.lanChoice);
    m_ui->lanStaticRadio->setEnabled(controls.lanChoice);
    m_ui->lanDetailsButton->setEnabled(controls.lanDetails);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_ui->ipEdit, m_ui->maskEdit, m_ui->gatewayEdit})
        widget->setEnabled(controls.lanAddresses);
}

void CNetworkDlg::fillChannels(HotspotBand band)
{
    m_ui->channelCombo->clear();
    for (const int channel : HotspotChannels(band))
        m_ui->channelCombo->addItem(QString::number(channel));
    // A band switch throws away the previous channel and starts on a random index from 0 to count
    // minus 1.
    m_ui->channelCombo->setCurrentIndex(QRandomGenerator::global()->bounded(m_ui->channelCombo->count()));
}

NetworkChoice CNetworkDlg::choice() const
{
    NetworkChoice choice;
    if (m_ui->hotspotRadio->isChecked()) {
        choice.mode = NetworkHotspot;
        choice.ssid = m_ui->hotspotSsidEdit->text();
        choice.password = m_ui->hotspotPasswordEdit->text();
        // Text is taken only when an item is selected; with none selected, an empty string goes to
        // ChosenHotspotChannel.
        choice.channel = ChosenHotspotChannel(
            m_ui->channelCombo->currentIndex() >= 0 ? m_ui->channelCombo->currentText() : QString());
    } else if (m_ui->wifiClientRadio->isChecked()) {
        choice.mode = NetworkWifiClient;
        choice.ssid = m_ui->clientSsidEdit->text();
        choice.password = m_ui->clientPasswordEdit->text();
    } else if (m_ui->lanRadio->isChecked()) {
        // If neither addressing radio is checked, the mode keeps NetworkChoice's default; the
        // address fields are copied for both kinds of LAN.
        if (m_ui->lanDhcpRadio->isChecked())
            choice.mode = NetworkLanDhcp;
        else if (m_ui->lanStaticRadio->isChecked())
            choice.mode = NetworkLanStatic;
        choice.ip = m_ui->ipEdit->text();
        choice.mask = m_ui->maskEdit->text();
        choice.gateway = m_ui->gatewayEdit->text();
    }
    return choice;
}

void CNetworkDlg::apply()
{
    const NetworkChoice chosen = choice();
    const NetworkApplyOutcome checked = CheckNetworkChoice(chosen);
    // A choice that fails the check gets its message and nothing is sent to the display.
    if (checked != NetworkApplyOutcome::Updated)
        return showOutcome(checked);
    m_ui->applyButton->setEnabled(false);
    // The choice is captured by value because the work runs after apply returns.
    m_queue.post(
        this, [chosen](CTerminalInterfaceEx& device) { return ApplyNetworkChoice(device, chosen); },
        [this](NetworkApplyOutcome outcome, bool) {
            m_ui->applyButton->setEnabled(true);
            showOutcome(outcome);
        });
}

void CNetworkDlg::showOutcome(NetworkApplyOutcome outcome)
{
    // Only Updated gets the information icon; every other outcome is shown as a warning.
    m_prompts.message(this, QStringLiteral("Lumaslab"), NetworkApplyMessage(outcome), UserPrompts::Buttons::Ok,
        outcome == NetworkApplyOutcome::Updated ? UserPrompts::Icon::Information : UserPrompts::Icon::Warning);
}

void CNetworkDlg::showDetails()
{
    // The details dialog uses the same queue, so its requests take their turn with this dialog's.
    CConnectionDetails details(this, m_queue);
    details.exec();
}
