/*
 * Builds the site and update-service addresses from built-in defaults, each overridden by an
 * environment variable when set. The page and query addresses are appended to whichever base is in
 * effect.
 */
#include "SiteLinks.h"

#include "shell/AppVersion.h"

namespace {

constexpr char kDefaultSiteUrl[] = "https://www.norvane.com";
constexpr char kDefaultUpdateUrl[] = "https://update.norvane.com";
constexpr char kManualVersion[] = "v3.2";

QString FromEnvironment(const char* name, const char* fallback)
{
    const QString configured = qEnvironmentVariable(name);
    // An empty variable counts as unset.
    return configured.isEmpty() ? QString::fromLatin1(fallback) : configured;
}

} // namespace

QString SiteUrl()
{
    return FromEnvironment("LUMASLAB_SITE_URL", kDefaultSiteUrl);
}

QString UpdateServiceUrl()
{
    return FromEnvironment("LUMASLAB_UPDATE_URL", kDefaultUpdateUrl);
}

QString ManualUrl()
{
    // The manual version is fixed here, apart from the program version that the update query
    // sends.
    return SiteUrl() + QStringLiteral("/manual/") + QString::fromLatin1(kManualVersion) + u'/';
}

QString DownloadUrl()
{
    return SiteUrl() + QStringLiteral("/download/");
}

QString UpdateQueryUrl()
{
    // The version text is appended as it stands, without percent-encoding.
    return UpdateServiceUrl() + QStringLiteral("/checkupdate?ver=") + QString::fromLatin1(kVersionText);
}
