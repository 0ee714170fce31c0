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

enum class UsbExportOutcome { Exported, NoDrive, UnsafeName, NotStored, Failed };

struct UsbExportResult {
    UsbExportOutcome outcome = UsbExportOutcome::Exported;
    QString message; // for the message box
};

// Writes the layout to the drive root, replacing files of the same names. Stops at the first file that
// cannot be written (a full, write-protected or pulled drive) or an asset missing from the store, with
// Failed and a text naming it: one message instead of one per file, and no success for a partial copy.
// Synchronous and possibly slow on a slow drive; safe to run off the GUI thread.
UsbExportResult ExportProgramToUsb(const QString& programName, const QString& driveRoot);
