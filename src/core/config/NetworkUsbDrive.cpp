/*
 * Builds the config.txt that sets a display's network from a USB drive, checks the dialog's input
 * and writes the file to the chosen drive. WriteNetworkUsbDrive runs the check, writes only when
 * it passes, and turns the outcome into the path and message the dialog shows. The text is built
 * for either client or hotspot mode, each line ending in CRLF.
 */
#include "NetworkUsbDrive.h"

#include "shell/FileUtil.h"
#include "shell/Log.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

namespace {

constexpr qsizetype kMinPasswordLength = 8;

// The value is appended as UTF-8 right after the head, without escaping; lines with fixed text
// leave it empty.
void AddLine(QByteArray& text, const char* head, const QString& value = QString())
{
    text += head;
    text += value.toUtf8();
    text += "\r\n";
}

} // namespace

QByteArray NetworkUsbConfigText(NetworkUsbMode mode, const QString& ssid, const QString& password)
{
    QByteArray text;
    // Any mode other than WifiClient writes the hotspot settings.
    if (mode == NetworkUsbMode::WifiClient) {
        AddLine(text, "wifi.enabled = true");
        AddLine(text, "wifi.ssid = ", ssid);
        AddLine(text, "wifi.pass = ", password);
        AddLine(text, "is.wifi.p2p = false");
        AddLine(text, "lan.enabled = false");
        AddLine(text, "ftp.service.enabled = true");
    } else {
        // The display reads this first line without spaces around the equals sign.
        AddLine(text, "wifi.enabled=false");
        AddLine(text, "wifi.ap.ssid = ", ssid);
        AddLine(text, "wifi.ap.pass = ", password);
        // The hotspot is always put on channel 1, as this function takes no channel.
        AddLine(text, "wifi.ap.channel = 1");
        AddLine(text, "is.wifi.p2p = true");
        AddLine(text, "lan.enabled = false");
        AddLine(text, "ftp.service.enabled = true");
    }
    return text;
}

NetworkUsbOutcome CheckNetworkUsbInput(const QString& ssid, const QString& password, const QString& driveRoot)
{
    // Checks run in this order, so an empty password reports MissingInput rather than
    // ShortPassword, and no drive is reported only for otherwise valid input.
    if (ssid.isEmpty() || password.isEmpty())
        return NetworkUsbOutcome::MissingInput;
    if (password.size() < kMinPasswordLength)
        return NetworkUsbOutcome::ShortPassword;
    if (driveRoot.isEmpty())
        return NetworkUsbOutcome::NoDrive;
    return NetworkUsbOutcome::Written;
}

QString NetworkUsbMessage(NetworkUsbOutcome outcome, const QString& driveRoot)
{
    switch (outcome) {
    case NetworkUsbOutcome::Written:
        return QStringLiteral("Network settings have been successfully written to drive \"") + driveRoot
            + QStringLiteral("\",\nplugging this USB drive into a Lumaslab will set its network to the specified "
                             "settings.");
    case NetworkUsbOutcome::MissingInput:
        return QStringLiteral("Please enter SSID and Password");
    case NetworkUsbOutcome::ShortPassword:
        return QStringLiteral("Password has to be at least 8 characters");
    case NetworkUsbOutcome::NoDrive:
        return QStringLiteral("Please select a target USB Drive");
    case NetworkUsbOutcome::WriteFailed:
        return QStringLiteral("The settings could not be written to Drive \"") + driveRoot + u'"';
    }
    // Reached only for a value outside the enumerators.
    return {};
}

NetworkUsbResult WriteNetworkUsbDrive(
    NetworkUsbMode mode, const QString& ssid, const QString& password, const QString& driveRoot)
{
    NetworkUsbResult result;
    result.outcome = CheckNetworkUsbInput(ssid, password, driveRoot);
    if (result.outcome == NetworkUsbOutcome::Written) {
        // The path is set only when the checks pass, and stays set when the write then fails, so
        // the log and the caller see the target.
        result.path = JoinPath(driveRoot, QStringLiteral("config.txt"));
        if (!WriteFileAtomically(result.path, NetworkUsbConfigText(mode, ssid, password))) {
            LogErr("config.txt could not be written: ", ToUtf8(result.path));
            result.outcome = NetworkUsbOutcome::WriteFailed;
        }
    }
    // A message is built for every outcome, failures included.
    result.message = NetworkUsbMessage(result.outcome, driveRoot);
    return result;
}
