/*
 * Exports a stored program to the root of a USB drive. ExportProgramToUsb first checks everything
 * it can without writing: that a drive was chosen, that the name is accepted, that the program
 * file can be built and that every item's asset exists, and then that the drive root is a folder.
 * Only then does it copy the assets, write the program file and write the config file last. Every
 * failure after the name check goes through Failure, which logs the problem and builds the single
 * text for the message box. The small helpers give the asset folder's name, the config bytes and
 * the drive prompt.
 */
#include "UsbExport.h"

#include "ProgramEditor.h"
#include "ProgramFiles.h"
#include "ProgramList.h"
#include "ProgramStore.h"
#include "shell/FileUtil.h"
#include "shell/Log.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <QFileInfo>

QString UsbAssetsFolderName(const QString& programName)
{
    QString folder = programName;
    // Only spaces are escaped, so "Spring Sale" becomes "Spring%20Sale.files" and every other
    // character passes through unchanged.
    folder.replace(u' ', QStringLiteral("%20"));
    return folder + QStringLiteral(".files");
}

QByteArray UsbConfigText()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><DMBConfig><ProgramPosition>UFlash"
                             "</ProgramPosition></DMBConfig>");
}

QString SelectUsbDriveMessage()
{
    return QStringLiteral("Please select a target USB Drive");
}

namespace {

UsbExportResult Failure(const QString& programName, const QString& driveRoot, const QString& why)
{
    // The log line and the returned text both carry the program, the drive root and the reason,
    // e.g. "Program "A" could not be exported to E:/: the drive is not there."
    LogErr("ExportProgramToUsb: \"", ToUtf8(programName), "\" to ", ToUtf8(driveRoot), ": ", ToUtf8(why));
    return {UsbExportOutcome::Failed,
        QStringLiteral("Program \"") + programName + QStringLiteral("\" could not be exported to ") + driveRoot
            + QStringLiteral(": ") + why};
}

QString NotWritten(const QString& file)
{
    return u'"' + file + QStringLiteral("\" could not be written.");
}

} // namespace

UsbExportResult ExportProgramToUsb(const QString& programName, const QString& driveRoot)
{
    // An empty root means no drive was picked, so the prompt is returned without logging anything.
    if (driveRoot.isEmpty())
        return {UsbExportOutcome::NoDrive, SelectUsbDriveMessage()};
    // The name becomes file and folder names on the drive, so it is refused before any path is
    // built from it.
    if (!IsSafeProgramName(programName)) {
        LogErr("ExportProgramToUsb: refused the program name \"", ToUtf8(programName), "\"");
        return {UsbExportOutcome::UnsafeName, ProgramEditMessage(ProgramEditOutcome::UnsafeName)};
    }
    // Built first: a program that is not stored here leaves the drive untouched.
    const std::string programFile = BuildUsbProgramFile(programName);
    if (programFile.empty()) {
        return {UsbExportOutcome::NotStored,
            QStringLiteral("No program named \"") + programName + QStringLiteral("\" is stored here.")};
    }
    const QString assets = ProgramAssetsFolder(programName);
    // The player would find an item without its file: checked before the drive is touched.
    for (const ProgramItem& item : FindProgram(programName).items) {
        // Each item path is joined to the store's asset folder and must name a regular file there;
        // a folder of that name also fails.
        if (!QFileInfo(JoinPath(assets, item.path)).isFile()) {
            return Failure(programName, driveRoot,
                QStringLiteral("its file \"") + item.path + QStringLiteral("\" is missing on this computer."));
        }
    }
    // A pulled drive may leave its mount folder behind: the export never makes the root itself.
    if (!IsFolder(driveRoot))
        return Failure(programName, driveRoot, QStringLiteral("the drive is not there."));
    const QString folderName = UsbAssetsFolderName(programName);
    const QString folder = JoinPath(driveRoot, folderName);
    if (!CreateFolderWithParents(folder))
        return Failure(programName, driveRoot, NotWritten(folderName));
    // Every file that ListFiles finds in the asset folder is copied, not only the files the items
    // use. The first copy that fails stops the export, and the message gives the path on the
    // drive.
    for (const QString& file : ListFiles(assets, QStringLiteral("*"))) {
        if (!CopyFileOver(JoinPath(assets, file), JoinPath(folder, file)))
            return Failure(programName, driveRoot, NotWritten(JoinPath(folderName, file)));
    }
    // The program file keeps the raw name, spaces included, unlike the asset folder beside it.
    const QString programFileName = programName + QStringLiteral(".vsn");
    // This is written only after every asset copy has succeeded, so an export that stops partway
    // writes no new program file.
    if (!WriteFileAtomically(JoinPath(driveRoot, programFileName), QByteArray::fromStdString(programFile)))
        return Failure(programName, driveRoot, NotWritten(programFileName));
    const QString configName = QStringLiteral("DMBConfig.cfg");
    // The config, which tells the player to play from the drive, is written last, once the program
    // file is in place.
    if (!WriteFileAtomically(JoinPath(driveRoot, configName), UsbConfigText()))
        return Failure(programName, driveRoot, NotWritten(configName));
    return {UsbExportOutcome::Exported, ProgramExportedMessage(programName, driveRoot)};
}
