#include "CCascadeWizardDlg.h"

#include "comm/DeviceQueue.h"

#include <QWidget>

namespace Ui {
class CCascadeWizardDlg : public QWidget { };
} // namespace Ui

CCascadeWizardDlg::CCascadeWizardDlg(
    QWidget* parent, DeviceQueues& queues, DeviceTable& devices, std::vector<DeviceItem> displays)
    : QDialog(parent),
      m_queues(queues),
      m_devices(devices),
      m_displays(std::move(displays))
{
}

CCascadeWizardDlg::~CCascadeWizardDlg() = default;
