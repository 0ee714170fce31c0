#include "NetworkSettings.h"

#include "shell/TextUtil.h"

namespace {

constexpr qsizetype kMinPasswordLength = 8;

bool IsBlankAddress(const QString& address)
{
    return address.isEmpty() || address == u"0.0.0.0";
}

bool Apply(CTerminalInterface& terminal, const NetworkChoice& choice)
{
    switch (choice.mode) {
    case NetworkMode::Hotspot:
        return terminal.SetWifiHotspot(ToUtf8(choice.ssid), ToUtf8(choice.password), choice.channel);
    case NetworkMode::WifiClient:
        return terminal.SetWifiClient(ToUtf8(choice.ssid), ToUtf8(choice.password));
    case NetworkMode::LanDhcp:
        return terminal.SetLanDhcp();
    case NetworkMode::LanStatic:
        return terminal.SetLanStatic(ToUtf8(choice.ip), ToUtf8(choice.mask), ToUtf8(choice.gateway));
    }
    return false;
}

} // namespace

QString NetworkApplyMessage(NetworkApplyOutcome outcome)
{
    switch (outcome) {
    case NetworkApplyOutcome::Updated:
        return QStringLiteral("Network setting has been updated. You may need to re-connect to the device.");
    case NetworkApplyOutcome::Failed:
        return QStringLiteral("Failed to update network setting.");
    case NetworkApplyOutcome::ShortPassword:
        return QStringLiteral("WiFi password needs at least 8 characters");
    case NetworkApplyOutcome::IncompleteAddress:
        return QStringLiteral("Please input complete address information.");
    }
    return {};
}

NetworkApplyOutcome CheckNetworkChoice(const NetworkChoice& choice)
{
    const bool wifi = choice.mode == NetworkMode::Hotspot || choice.mode == NetworkMode::WifiClient;
    if (wifi && choice.password.size() < kMinPasswordLength)
        return NetworkApplyOutcome::ShortPassword;
    if (choice.mode == NetworkMode::LanStatic
        && (IsBlankAddress(choice.ip) || IsBlankAddress(choice.mask) || IsBlankAddress(choice.gateway)))
        return NetworkApplyOutcome::IncompleteAddress;
    return NetworkApplyOutcome::Updated;
}

NetworkApplyOutcome ApplyNetworkChoice(CTerminalInterface& terminal, const NetworkChoice& choice)
{
    const NetworkApplyOutcome checked = CheckNetworkChoice(choice);
    if (checked != NetworkApplyOutcome::Updated)
        return checked;
    return Apply(terminal, choice) ? NetworkApplyOutcome::Updated : NetworkApplyOutcome::Failed;
}
