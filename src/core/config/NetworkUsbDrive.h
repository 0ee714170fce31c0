#pragma once

#include <QByteArray>
#include <QString>

// The settings file "config.txt" that gives a display its network when the USB drive carrying it is
// plugged in: UTF-8, every line ended by CR LF.

enum class NetworkUsbMode {
    WifiClient, // join a Wi-Fi network
    Hotspot, // be a Wi-Fi hotspot (channel 1)
};

enum class NetworkUsbOutcome { Written, MissingInput, ShortPassword, NoDrive, WriteFailed };

struct NetworkUsbResult {
    NetworkUsbOutcome outcome = NetworkUsbOutcome::Written;
    QString message; // for the message box (caption "Lumaslab")
    QString path; // the file written
};

QByteArray NetworkUsbConfigText(NetworkUsbMode mode, const QString& ssid, const QString& password);

// The checks of "Create", in order: both texts given, a password of at least 8 characters, a drive.
NetworkUsbOutcome CheckNetworkUsbInput(const QString& ssid, const QString& password, const QString& driveRoot);

QString NetworkUsbMessage(NetworkUsbOutcome outcome, const QString& driveRoot);

// Checks the input and writes config.txt to the drive root, replacing an older one.
NetworkUsbResult WriteNetworkUsbDrive(
    NetworkUsbMode mode, const QString& ssid, const QString& password, const QString& driveRoot);
