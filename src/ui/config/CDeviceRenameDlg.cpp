#include "CDeviceRenameDlg.h"

#include "config/DeviceSettings.h"
#include "shell/UserPrompts.h"

#include "ui_CDeviceRenameDlg.h"

CDeviceRenameDlg::CDeviceRenameDlg(QWidget* parent, UserPrompts& prompts, const QString& name)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CDeviceRenameDlg>()),
      m_prompts(prompts),
      m_name(name)
{
    m_ui->setupUi(this);
    m_ui->nameEdit->setText(name);
    m_ui->nameEdit->selectAll();
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CDeviceRenameDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CDeviceRenameDlg::~CDeviceRenameDlg() = default;

void CDeviceRenameDlg::accept()
{
    const QString edited = m_ui->nameEdit->text();
    // A longer name would be refused by the display request itself, silently; say so while the user can fix it.
    if (!DeviceNameFits(edited)) {
        m_prompts.warning(this, QStringLiteral("Lumaslab"), NameTooLongMessage());
        m_ui->nameEdit->setFocus();
        return;
    }
    m_name = edited;
    QDialog::accept();
}
