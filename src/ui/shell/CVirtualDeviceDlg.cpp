/*
 * Lets the user name a simulated display and choose its model from the model table. On OK, the new
 * device is passed to the main window as a notice. The shared counter then moves on, so the next
 * dialog suggests a name from the counter's next value.
 */
#include "CVirtualDeviceDlg.h"

#include "UserPrompts.h"
#include "devices/DeviceNotice.h"
#include "devices/ModelTable.h"
#include "devices/VirtualDevice.h"
#include "shell/TextUtil.h"

#include "ui_CVirtualDeviceDlg.h"

CVirtualDeviceDlg::CVirtualDeviceDlg(QWidget* parent, UserPrompts& prompts, VirtualDeviceCounter& counter)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CVirtualDeviceDlg>()),
      m_prompts(prompts),
      m_counter(counter)
{
    m_ui->setupUi(this);
    m_ui->nameEdit->setText(SuggestedVirtualDeviceName(m_counter.current()));
    for (const ModelEntry& model : ModelTable)
        m_ui->typeCombo->addItem(QString::fromLatin1(model.name.data(), static_cast<qsizetype>(model.name.size())));
    // No model is preselected; accept refuses the index -1, so the user has to choose one.
    m_ui->typeCombo->setCurrentIndex(-1);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CVirtualDeviceDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CVirtualDeviceDlg::~CVirtualDeviceDlg() = default;

void CVirtualDeviceDlg::accept()
{
    const QString name = m_ui->nameEdit->text();
    const int type = m_ui->typeCombo->currentIndex();
    if (name.isEmpty() || type < 0) {
        m_prompts.error(
            this, QStringLiteral("Error"), QStringLiteral("Please input a device name and select the device type"));
        return;
    }
    // The combo's rows were added in ModelTable order, so the index maps straight back to its
    // entry. The counter advances only after a device has been made, so refused input keeps the
    // same suggested name.
    NotifyMainWindow(MakeVirtualDevice(m_counter.current(), ModelTable[static_cast<size_t>(type)], ToUtf8(name)));
    m_counter.advance();
    QDialog::accept();
}
