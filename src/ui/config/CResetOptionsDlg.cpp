/*
 * Starts the checkboxes from a default ResetChoices and copies them back only when OK is pressed,
 * so after Cancel choices() still holds the defaults.
 */
#include "CResetOptionsDlg.h"

#include "ui_CResetOptionsDlg.h"

CResetOptionsDlg::CResetOptionsDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CResetOptionsDlg>())
{
    m_ui->setupUi(this);
    m_ui->keepNetworkCheck->setChecked(m_choices.keepNetwork);
    m_ui->customWallpaperCheck->setChecked(m_choices.customWallpaper);
    // The wallpaper choices beyond the custom one are not offered yet.
    m_ui->defaultWallpaperRadio->hide();
    m_ui->useProgramRadio->hide();
    m_ui->wallpaperProgramCombo->hide();
    // Accepted goes to this class's accept override, which reads the checkboxes before closing.
    // Reject reads nothing.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CResetOptionsDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CResetOptionsDlg::~CResetOptionsDlg() = default;

void CResetOptionsDlg::accept()
{
    m_choices.keepNetwork = m_ui->keepNetworkCheck->isChecked();
    m_choices.customWallpaper = m_ui->customWallpaperCheck->isChecked();
    QDialog::accept();
}
