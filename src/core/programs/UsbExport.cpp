#include "UsbExport.h"

#include "ProgramFiles.h"
#include "ProgramList.h"
#include "ProgramStore.h"
#include "shell/FileUtil.h"
#include "shell/Log.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

QString UsbAssetsFolderName(const QString& programName)
{
    QString folder = programName;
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

UsbExportResult ExportProgramToUsb(const QString& programName, const QString& driveRoot)
{
    UsbExportResult result;
    if (driveRoot.isEmpty()) {
        result.outcome = UsbExportOutcome::NoDrive;
        result.message = SelectUsbDriveMessage();
        return result;
    }
    if (!IsSafeProgramName(programName)) {
        LogErr("ExportProgramToUsb: refused the program name \"", ToUtf8(programName), "\"");
        result.outcome = UsbExportOutcome::UnsafeName;
        return result;
    }
    // Built first: a program that is not stored here leaves the drive untouched.
    const std::string programFile = BuildUsbProgramFile(programName);
    if (programFile.empty()) {
        result.outcome = UsbExportOutcome::NotStored;
        return result;
    }
    const QString folder = JoinPath(driveRoot, UsbAssetsFolderName(programName));
    CreateFolderWithParents(folder);
    const QString assets = ProgramAssetsFolder(programName);
    for (const QString& file : ListFiles(assets, QStringLiteral("*")))
        CopyFileOver(JoinPath(assets, file), JoinPath(folder, file));
    WriteFileAtomically(
        JoinPath(driveRoot, programName + QStringLiteral(".vsn")), QByteArray::fromStdString(programFile));
    WriteFileAtomically(JoinPath(driveRoot, QStringLiteral("DMBConfig.cfg")), UsbConfigText());
    result.message = ProgramExportedMessage(programName, driveRoot);
    return result;
}
