#include "CDateTimeDlg.h"

#include "comm/CTerminalInterfaceEx.h"
#include "config/DisplayClock.h"
#include "shell/ScopedWaitCursor.h"

#include "ui_CDateTimeDlg.h"

CDateTimeDlg::CDateTimeDlg(QWidget* parent, CTerminalInterfaceEx& device)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CDateTimeDlg>()),
      m_device(device)
{
    m_ui->setupUi(this);
    const ScopedWaitCursor wait;
    // The display's zone is read but not offered: displays keep local time only.
    const QDateTime shown = DisplayClockTime(ReadDisplayClock(m_device.GetRtc()).time);
    m_ui->dateEdit->setDate(shown.date());
    m_ui->timeEdit->setTime(shown.time());
}

CDateTimeDlg::~CDateTimeDlg() = default;

void CDateTimeDlg::accept()
{
    {
        const ScopedWaitCursor wait;
        m_device.SetRtc(PickedClockText(m_ui->dateEdit->date(), m_ui->timeEdit->time()), 0, 0, 0);
    }
    QDialog::accept();
}
