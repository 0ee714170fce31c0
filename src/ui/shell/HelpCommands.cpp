/*
 * Carries out the update check, the opening of web addresses and the manual, and the launch of the
 * video converter, telling the user each result through UserPrompts. The update check fetches the
 * query page, judges the reply against this build's version text and turns the verdict into a
 * message. Accepting a newer version goes through OpenAddress, which shows the address itself when
 * no browser opens. Launching the converter first checks that its file exists as a program, then
 * reports a failed start separately.
 */
#include "HelpCommands.h"

#include "DesktopActions.h"
#include "UserPrompts.h"
#include "shell/AppVersion.h"
#include "shell/ExternalTools.h"
#include "shell/SiteLinks.h"
#include "shell/UpdateCheck.h"

#include <QFileInfo>

void RunUpdateCheck(QWidget* parent, UserPrompts& prompts, DesktopActions& desktop, const PageFetcher& fetch)
{
    // The fetched body, empty on failure, is judged against this build's version text.
    const UpdateResult result = JudgeUpdateReply(fetch(UpdateQueryUrl(), kUpdateQueryTimeoutMs), kVersionText);
    switch (result.verdict) {
    case UpdateVerdict::CannotConnect:
        prompts.error(
            parent, QStringLiteral("Error"), QStringLiteral("Cannot connect to the server, please try again later."));
        return;
    case UpdateVerdict::AlreadyLatest:
        prompts.info(parent, QStringLiteral("Info"), QStringLiteral("Your software is already the latest."));
        return;
    // The braces scope the message text to this case. Declining the question ends here without
    // opening anything.
    case UpdateVerdict::NewerAvailable: {
        const QString text = QStringLiteral("There is a new version available, latest version is ")
            + QString::fromStdString(result.latestVersion)
            + QStringLiteral(", would you like to go to the Norvane website to download the latest version?");
        if (prompts.askYesNo(parent, QStringLiteral("Info"), text))
            OpenAddress(parent, prompts, desktop, DownloadUrl());
        return;
    }
    }
}

void OpenAddress(QWidget* parent, UserPrompts& prompts, DesktopActions& desktop, const QString& url)
{
    if (desktop.openUrl(url))
        return;
    // The address is shown in full so the user can copy it into a browser by hand.
    prompts.info(parent, QStringLiteral("Lumaslab"),
        QStringLiteral("No web browser could be opened. Please open this address in a browser:\n\n") + url);
}

void OpenUserManual(QWidget* parent, UserPrompts& prompts, DesktopActions& desktop)
{
    OpenAddress(parent, prompts, desktop, ManualUrl());
}

QString VideoConverterMissingText(const QString& converterPath)
{
    // %1 gets the file name alone and %2 the full path: "/opt/app/convert" gives "convert", then
    // "/opt/app/convert".
    return QStringLiteral("Video Format Converter is not installed.\n\nPlease install the Video Converter so that "
                          "the program %1 is here:\n%2")
        .arg(QFileInfo(converterPath).fileName(), converterPath);
}

void LaunchVideoConverter(
    QWidget* parent, UserPrompts& prompts, DesktopActions& desktop, const QString& applicationFolder)
{
    const QString converter = VideoConverterPath(applicationFolder);
    // Checked before starting, so a missing install gets the installation hint rather than the
    // start-failure message.
    if (!IsProgramFile(converter)) {
        prompts.warning(parent, QStringLiteral("Lumaslab"), VideoConverterMissingText(converter));
        return;
    }
    // The converter starts with the application's folder as its working folder.
    if (!desktop.startProgram(converter, applicationFolder))
        prompts.warning(parent, QStringLiteral("Lumaslab"),
            QStringLiteral("The Video Format Converter could not be started:\n\n") + converter);
}
