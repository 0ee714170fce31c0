#pragma once

#include "comm/NetworkInterface.h"

#include <QString>

#include <vector>

class CTerminalInterface;

// The modes a display's network can be switched to, as NetworkInterface::mode gives them.
enum NetworkMode : int {
    NetworkNoMode = -1,
    NetworkHotspot = 0,
    NetworkWifiClient = 1,
    NetworkLanDhcp = 2,
    NetworkLanStatic = 3,
};

// Which groups of the network dialog's controls are enabled.
struct NetworkControls {
    bool hotspot = true; // hotspot name, password, band and channel
    bool wifiClient = true; // network name and password, the network search
    bool lanChoice = true; // automatic or static addressing
    bool lanDetails = true; // connection details beside automatic addressing
    bool lanAddresses = true; // the three static addresses

    bool operator==(const NetworkControls&) const = default;
};
// A mode outside 0..3 enables everything: the state of a dialog whose display named no enabled interface.
NetworkControls NetworkControlsFor(int mode);

// What the network dialog opens with, taken from the display's interfaces in order.
struct NetworkDialogState {
    QString hotspotSsid;
    QString hotspotPassword;
    int hotspotChannel = -1; // -1 when the display reported no hotspot
    QString clientSsid;
    QString clientPassword;
    int lanMode = NetworkNoMode; // which of automatic and static addressing the LAN uses
    int enabledMode = NetworkNoMode; // the last enabled interface's mode; none checks no mode
};
NetworkDialogState NetworkDialogStateFrom(const std::vector<NetworkInterface>& interfaces);

// The hotspot channels each band offers.
enum class HotspotBand { Band24G, Band5G };
const std::vector<int>& HotspotChannels(HotspotBand band);
// The channel a selected entry names; 1 when no entry is selected.
int ChosenHotspotChannel(const QString& selectedText);

// What "Apply" was asked for. The mode is none when no mode, or the LAN with neither kind of
// addressing, is checked.
struct NetworkChoice {
    int mode = NetworkNoMode;
    QString ssid;
    QString password;
    int channel = 1;
    QString ip;
    QString mask;
    QString gateway;
};

enum class NetworkApplyOutcome {
    Updated,
    Failed, // the display refused the setting (or answered something else)
    NoAnswer, // the display did not answer; it may have switched networks all the same
    CurrentUnreadable, // the display's current configuration could not be read, so nothing was sent
    NothingChosen, // no mode, or the LAN with neither kind of addressing
    MissingSsid,
    ShortPassword,
    IncompleteAddress,
    InvalidAddress, // an address field holds something that is not an address
};

// The checks before anything is sent; Updated when the choice may be applied.
NetworkApplyOutcome CheckNetworkChoice(const NetworkChoice& choice);
// Checks the choice and writes it to the display; nothing is sent when a check fails. Wi-Fi passwords
// need at least 8 characters, static addressing three complete addresses.
NetworkApplyOutcome ApplyNetworkChoice(CTerminalInterface& device, const NetworkChoice& choice);
// What the message box says afterwards (caption "Lumaslab").
QString NetworkApplyMessage(NetworkApplyOutcome outcome);

// The dotted address written plainly ("192.168.001.010" → "192.168.1.10"); empty unless the text holds
// all four numbers and is not 0.0.0.0, the text of a blank address.
QString CompleteIpv4Address(const QString& text);

// The interface the connection details show: the last enabled one; null when none is.
const NetworkInterface* ShownConnection(const std::vector<NetworkInterface>& interfaces);
