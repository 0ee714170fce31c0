/*
 * Checks and applies the network dialog's choices and fills the dialog from a display's interface
 * list. ApplyNetworkChoice runs CheckNetworkChoice first and sends a write only when it passes. A
 * failed write is then told apart by comparing the device's silent-exchange and withheld-write
 * counters before and after it. CompleteIpv4Address serves both the check and the static write, so
 * an address that passes is the one sent.
 */
#include "NetworkSettings.h"

#include "comm/CTerminalInterface.h"

#include <QStringList>

#include <algorithm>

namespace {

// Counted as QString::size counts, in UTF-16 code units.
constexpr int kMinWifiPassword = 8;

bool ApplyWifi(CTerminalInterface& device, const NetworkChoice& choice)
{
    const std::string ssid = choice.ssid.toStdString();
    const std::string password = choice.password.toStdString();
    // The channel is sent only for a hotspot; the client request takes none.
    return choice.mode == NetworkHotspot ? device.SetWifiHotspot(ssid, password, choice.channel)
                                         : device.SetWifiClient(ssid, password);
}

} // namespace

NetworkControls NetworkControlsFor(int mode)
{
    // The range test relies on the four modes being the consecutive values 0 to 3; anything else
    // gets the all-enabled defaults.
    if (mode < NetworkHotspot || mode > NetworkLanStatic)
        return {};
    const bool lan = mode == NetworkLanDhcp || mode == NetworkLanStatic;
    // Fields in struct order: hotspot, wifiClient, lanChoice, lanDetails, lanAddresses. Example:
    // mode 3 gives {false, false, true, false, true}.
    return {mode == NetworkHotspot, mode == NetworkWifiClient, lan, mode == NetworkLanDhcp, mode == NetworkLanStatic};
}

NetworkDialogState NetworkDialogStateFrom(const std::vector<NetworkInterface>& interfaces)
{
    NetworkDialogState state;
    // Later entries overwrite earlier ones of the same kind, so the last hotspot, client and LAN
    // entry win, and so does the last enabled one.
    for (const NetworkInterface& entry : interfaces) {
        switch (entry.mode) {
        case NetworkHotspot:
            state.hotspotSsid = QString::fromStdString(entry.SSID);
            state.hotspotPassword = QString::fromStdString(entry.password);
            state.hotspotChannel = entry.channel;
            break;
        case NetworkWifiClient:
            state.clientSsid = QString::fromStdString(entry.SSID);
            state.clientPassword = QString::fromStdString(entry.password);
            break;
        case NetworkLanDhcp:
        case NetworkLanStatic:
            state.lanMode = entry.mode;
            break;
        default:
            // Skips the enabled check too, so an enabled interface of another kind never becomes
            // enabledMode.
            continue; // a kind of interface the dialog does not offer
        }
        if (entry.enabled)
            state.enabledMode = entry.mode;
    }
    return state;
}

const std::vector<int>& HotspotChannels(HotspotBand band)
{
    // Built once on first call; the returned reference stays valid for the rest of the run.
    static const std::vector<int> band24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    static const std::vector<int> band5
        = {36, 40, 44, 48, 52, 56, 60, 64, 100, 104, 108, 112, 116, 132, 136, 140, 149, 153, 157, 161, 165};
    return band == HotspotBand::Band5G ? band5 : band24;
}

int ChosenHotspotChannel(const QString& selectedText)
{
    bool isNumber = false;
    const int channel = selectedText.toInt(&isNumber);
    // Empty or non-numeric text fails toInt and gives channel 1; "36" gives 36.
    return isNumber ? channel : 1;
}

NetworkApplyOutcome CheckNetworkChoice(const NetworkChoice& choice)
{
    switch (choice.mode) {
    case NetworkHotspot:
    case NetworkWifiClient:
        // A display told to use a nameless network drops off every network it is on.
        if (choice.ssid.isEmpty())
            return NetworkApplyOutcome::MissingSsid;
        if (choice.password.size() < kMinWifiPassword)
            return NetworkApplyOutcome::ShortPassword;
        return NetworkApplyOutcome::Updated;
    case NetworkLanDhcp:
        return NetworkApplyOutcome::Updated;
    case NetworkLanStatic: {
        const QString fields[] = {choice.ip, choice.mask, choice.gateway};
        bool blank = false;
        for (const QString& field : fields) {
            const QString text = field.trimmed();
            const bool empty = text.isEmpty() || text == QStringLiteral("0.0.0.0");
            if (!empty && CompleteIpv4Address(text).isEmpty())
                return NetworkApplyOutcome::InvalidAddress;
            blank = blank || empty;
        }
        return blank ? NetworkApplyOutcome::IncompleteAddress : NetworkApplyOutcome::Updated;
    }
    default:
        return NetworkApplyOutcome::NothingChosen;
    }
}

NetworkApplyOutcome ApplyNetworkChoice(CTerminalInterface& device, const NetworkChoice& choice)
{
    const NetworkApplyOutcome checked = CheckNetworkChoice(choice);
    if (checked != NetworkApplyOutcome::Updated)
        return checked;
    // Snapshots taken so that a failed write can be put down to silence or to a withheld write.
    const int silentBefore = device.silentExchanges();
    const int withheldBefore = device.writesWithheld();
    bool written = false;
    switch (choice.mode) {
    case NetworkHotspot:
    case NetworkWifiClient:
        written = ApplyWifi(device, choice);
        break;
    case NetworkLanDhcp:
        written = device.SetLanDhcp();
        break;
    // Only NetworkLanStatic gets here, since the check passes no other mode, and its three
    // addresses are already known to normalise to non-empty text.
    default:
        written = device.SetLanStatic(CompleteIpv4Address(choice.ip).toStdString(),
            CompleteIpv4Address(choice.mask).toStdString(), CompleteIpv4Address(choice.gateway).toStdString());
        break;
    }
    if (written)
        return NetworkApplyOutcome::Updated;
    // A withheld write is reported before silence, as nothing was sent in that case.
    if (device.writesWithheld() > withheldBefore)
        return NetworkApplyOutcome::CurrentUnreadable;
    return device.silentExchanges() > silentBefore ? NetworkApplyOutcome::NoAnswer : NetworkApplyOutcome::Failed;
}

QString NetworkApplyMessage(NetworkApplyOutcome outcome)
{
    switch (outcome) {
    case NetworkApplyOutcome::Updated:
        return QStringLiteral("Network setting has been updated. You may need to re-connect to the device.");
    case NetworkApplyOutcome::Failed:
        return QStringLiteral("Failed to update network setting. The display refused it.");
    case NetworkApplyOutcome::NoAnswer:
        return QStringLiteral("Failed to update network setting. The display did not answer; if it has switched "
                              "networks already, re-connect to it and check its setting.");
    case NetworkApplyOutcome::CurrentUnreadable:
        return QStringLiteral("The display's current network settings could not be read; nothing was changed.");
    case NetworkApplyOutcome::NothingChosen:
        return QStringLiteral("Please choose WiFi Hotspot, WiFi or Local Area Network, and for a Local Area "
                              "Network how it gets its address.");
    case NetworkApplyOutcome::InvalidAddress:
        return QStringLiteral("Please input valid addresses: four numbers from 0 to 255 separated by dots.");
    case NetworkApplyOutcome::MissingSsid:
        return QStringLiteral("Please enter SSID and Password");
    case NetworkApplyOutcome::ShortPassword:
        return QStringLiteral("WiFi password needs at least 8 characters");
    case NetworkApplyOutcome::IncompleteAddress:
        return QStringLiteral("Please input complete address information.");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("Failed to update network setting.");
}

QString CompleteIpv4Address(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 4)
        return {};
    QStringList numbers;
    for (const QString& part : parts) {
        const bool digitsOnly = std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (part.isEmpty() || part.size() > 3 || !digitsOnly || part.toInt() > 255)
            return {};
        numbers.push_back(QString::number(part.toInt()));
    }
    const QString address = numbers.join(u'.');
    return address == QStringLiteral("0.0.0.0") ? QString() : address;
}

const NetworkInterface* ShownConnection(const std::vector<NetworkInterface>& interfaces)
{
    const NetworkInterface* shown = nullptr;
    // Keeps the last enabled entry; the pointer is into the vector and is valid only while the
    // vector is unchanged.
    for (const NetworkInterface& entry : interfaces) {
        if (entry.enabled)
            shown = &entry;
    }
    return shown;
}
