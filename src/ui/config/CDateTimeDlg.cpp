/*
 * Sets a display's clock to a picked date and time. The pickers start at the computer's time, and
 * a single read of the display's clock then replaces them unless the user has changed them
 * meanwhile. When the read fails, the status label says why and the computer's time stays. OK
 * posts one SetRtc with the picked text and closes the dialog without waiting.
 */
#include "CDateTimeDlg.h"

#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "config/DisplayClock.h"
#include "shell/Clock.h"
#include "shell/DisplayStatus.h"

#include "ui_CDateTimeDlg.h"

CDateTimeDlg::CDateTimeDlg(QWidget* parent, const Clock& clock, DeviceQueue& queue)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CDateTimeDlg>()),
      m_queue(queue)
{
    m_ui->setupUi(this);
    // showPicked blocks the pickers' signals, so this first value does not set m_picked.
    showPicked(clock.now());
    // Any change the user makes marks the pickers as picked, so the reply no longer overwrites
    // them.
    connect(m_ui->dateEdit, &QDateEdit::dateChanged, this, [this] { m_picked = true; });
    connect(m_ui->timeEdit, &QTimeEdit::timeChanged, this, [this] { m_picked = true; });
    m_status = new DisplayStatus(m_ui->statusLabel, {m_ui->dateEdit, m_ui->timeEdit}, this);
    m_status->bind(&m_queue);
    m_queue.post(
        this, [](CTerminalInterfaceEx& device) { return device.GetRtc(); },
        [this](const std::string& reply, bool answered) { showDisplayClock(reply, answered); }, DeviceQueue::Read());
}

CDateTimeDlg::~CDateTimeDlg() = default;

QString CDateTimeDlg::NoAnswerText()
{
    return QStringLiteral("The display does not answer; the computer's time is shown.");
}

QString CDateTimeDlg::UnreadableTimeText()
{
    return QStringLiteral("The display's time cannot be read; the computer's time is shown.");
}

void CDateTimeDlg::accept()
{
    // The picked date and time are turned into text when OK is pressed, not when the request goes;
    // the zone and the other fields are sent as 0.
    m_queue.post(
        this, [time = PickedClockText(m_ui->dateEdit->date(), m_ui->timeEdit->time())](CTerminalInterfaceEx& device) {
            device.SetRtc(time, 0, 0, 0);
        });
    QDialog::accept();
}

void CDateTimeDlg::showPicked(const QDateTime& time)
{
    const QSignalBlocker quietDate(m_ui->dateEdit);
    const QSignalBlocker quietTime(m_ui->timeEdit);
    m_ui->dateEdit->setDate(time.date());
    m_ui->timeEdit->setTime(time.time());
}

void CDateTimeDlg::showDisplayClock(const std::string& reply, bool answered)
{
    // From here on the label says what became of this dialog's read, not what the queue does next.
    m_status->bind(nullptr);
    // The display's zone is read but not offered: displays keep local time only.
    const QDateTime time = DisplayClockTime(ReadDisplayClock(reply).time);
    if (time.isValid()) {
        // What the user picked meanwhile stays.
        if (!m_picked)
            showPicked(time);
        return;
    }
    // An answered but unparsable reply and no reply at all get different texts; both leave the
    // computer's time in the pickers.
    m_ui->statusLabel->setText(answered ? UnreadableTimeText() : NoAnswerText());
    m_ui->statusLabel->show();
}
