#pragma once

#include <QByteArray>
#include <QString>

// Writing a stored program to a USB drive in the layout a display's player reads:
//   <root>/<name, spaces as %20>.files/   the program's assets
//   <root>/<name>.vsn                    the XML program file
//   <root>/DMBConfig.cfg                 tells the player to play from the drive

// "Spring%20Sale.files"
QString UsbAssetsFolderName(const QString& programName);

// The 102 bytes of DMBConfig.cfg.
QByteArray UsbConfigText();

// "Please select a target USB Drive", also used by the network USB drive.
QString SelectUsbDriveMessage();

enum class UsbExportOutcome { Exported, NoDrive, UnsafeName, NotStored };

struct UsbExportResult {
    UsbExportOutcome outcome = UsbExportOutcome::Exported;
    QString message; // for the message box; empty when nothing was written and no text applies
};

// Writes the layout to the drive root, replacing files of the same names. Failed copies and writes on the
// drive are not reported (a pulled drive must not stop the export half-way with a message per file).
UsbExportResult ExportProgramToUsb(const QString& programName, const QString& driveRoot);
