#pragma once

#include "comm/CTerminalInterface.h"

#include <QString>

// What the network dialog's "Apply" does with the mode the user checked: its checks, the network
// operation it calls and the message it shows. Shared by the dialog and the command line.

enum class NetworkMode { Hotspot = 0, WifiClient = 1, LanDhcp = 2, LanStatic = 3 };

struct NetworkChoice {
    NetworkMode mode = NetworkMode::LanDhcp;
    QString ssid;
    QString password;
    int channel = 1; // the hotspot channel; 1 when none is chosen
    QString ip; // static addressing: dotted texts, "0.0.0.0" for a blank address control
    QString mask;
    QString gateway;
};

enum class NetworkApplyOutcome { Updated, Failed, ShortPassword, IncompleteAddress };

// The hotspot channels the dialog offers (2.4G): 1 to 11.
inline constexpr int kFirstHotspotChannel = 1;
inline constexpr int kLastHotspotChannel = 11;

// The message box text of an outcome (caption "Lumaslab").
QString NetworkApplyMessage(NetworkApplyOutcome outcome);

// The checks before anything is sent: Wi-Fi passwords of at least 8 characters, three static addresses
// that are neither empty nor "0.0.0.0". Updated when the choice may be applied.
NetworkApplyOutcome CheckNetworkChoice(const NetworkChoice& choice);

// Checks the choice, then switches the display to it: Updated when the display acknowledged.
NetworkApplyOutcome ApplyNetworkChoice(CTerminalInterface& terminal, const NetworkChoice& choice);
