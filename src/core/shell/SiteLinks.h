#pragma once

#include <QString>

// The maker's web site and update service; LUMASLAB_SITE_URL and LUMASLAB_UPDATE_URL override them.
QString SiteUrl();
QString UpdateServiceUrl();

QString ManualUrl(); // the site's manual page for the manual version
QString DownloadUrl(); // the site's download page
QString UpdateQueryUrl(); // asks the update service for the latest version
