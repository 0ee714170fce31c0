/*
 * Fills the about dialog's form with the app icon, the version text and a link to the site. A
 * clicked link is passed to the desktop actions to open.
 */
#include "CAboutDlg.h"

#include "DesktopActions.h"
#include "shell/AppVersion.h"
#include "shell/SiteLinks.h"

#include "ui_CAboutDlg.h"

#include <QIcon>

CAboutDlg::CAboutDlg(QWidget* parent, DesktopActions& desktop)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CAboutDlg>())
{
    m_ui->setupUi(this);
    m_ui->iconLabel->setPixmap(QIcon(QStringLiteral(":/icons/lumaslab.svg")).pixmap(48, 48));
    m_ui->versionLabel->setText(QStringLiteral("Lumaslab, Version ") + QString::fromLatin1(kVersionText));
    const QString site = SiteUrl();
    m_ui->siteLinkLabel->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()));
    // The lambda holds desktop by reference, so the desktop actions object must outlive this
    // dialog.
    connect(
        m_ui->siteLinkLabel, &QLabel::linkActivated, this, [&desktop](const QString& url) { desktop.openUrl(url); });
}

CAboutDlg::~CAboutDlg() = default;
