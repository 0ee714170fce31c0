#include "HelpCommands.h"

#include "DesktopActions.h"
#include "UserPrompts.h"
#include "shell/AppVersion.h"
#include "shell/ExternalTools.h"
#include "shell/SiteLinks.h"
#include "shell/UpdateCheck.h"

void RunUpdateCheck(QWidget* parent, UserPrompts& prompts, DesktopActions& desktop, const PageFetcher& fetch)
{
    const UpdateResult result = JudgeUpdateReply(fetch(UpdateQueryUrl(), kUpdateQueryTimeoutMs), kVersionText);
    switch (result.verdict) {
    case UpdateVerdict::CannotConnect:
        prompts.error(
            parent, QStringLiteral("Error"), QStringLiteral("Cannot connect to the server, please try later."));
        return;
    case UpdateVerdict::AlreadyLatest:
        prompts.info(parent, QStringLiteral("Info"), QStringLiteral("Your software is already the latest."));
        return;
    case UpdateVerdict::NewerAvailable: {
        const QString text = QStringLiteral("There is a new version available, latest version is ")
            + QString::fromStdString(result.latestVersion)
            + QStringLiteral(" , would you like to navigate to Norvane website to download the latest version?");
        if (prompts.askYesNo(parent, QStringLiteral("Info"), text))
            desktop.openUrl(DownloadUrl());
        return;
    }
    }
}

void OpenUserManual(DesktopActions& desktop)
{
    desktop.openUrl(ManualUrl());
}

void LaunchVideoConverter(
    QWidget* parent, UserPrompts& prompts, DesktopActions& desktop, const QString& applicationFolder)
{
    const QString converter = VideoConverterPath(applicationFolder);
    if (!IsProgramFile(converter)) {
        prompts.warning(parent, QStringLiteral("Lumaslab"),
            QStringLiteral("Video Format Converter is not installed.\n\nPlease install it from the Video "
                           "Converter setup, which places VideoConverter.exe alongside Lumaslab.exe."));
        return;
    }
    desktop.startProgram(converter, applicationFolder);
}
