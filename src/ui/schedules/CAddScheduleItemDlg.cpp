#include "CAddScheduleItemDlg.h"

#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "groups/MemberRequests.h"
#include "schedules/ScheduleCalendar.h"
#include "schedules/ScheduleFile.h"
#include "shell/Clock.h"
#include "shell/DisplayStatus.h"
#include "shell/TextUtil.h"
#include "shell/UserPrompts.h"

#include "ui_CAddScheduleItemDlg.h"

#include <QPushButton>

#include <memory>

namespace {

QString MissingProgramHint()
{
    return QStringLiteral("If the program is not showing in the list, upload it to the device first.");
}

} // namespace

CAddScheduleItemDlg::CAddScheduleItemDlg(
    QWidget* parent, UserPrompts& prompts, const Clock& clock, const ScheduleTarget& target)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CAddScheduleItemDlg>()),
      m_prompts(prompts)
{
    m_ui->setupUi(this);
    for (QCheckBox* day : {m_ui->dayMonCheck, m_ui->dayTueCheck, m_ui->dayWedCheck, m_ui->dayThuCheck,
             m_ui->dayFriCheck, m_ui->daySatCheck, m_ui->daySunCheck})
        day->setChecked(true);
    // Entries are made without repetition here; a schedule file can carry repeating ones.
    m_ui->repeatCheck->hide();
    showRepeat(false);
    connect(m_ui->repeatCheck, &QCheckBox::toggled, this, &CAddScheduleItemDlg::showRepeat);

    const QDateTime start = DefaultScheduleStart(clock.now());
    const QDateTime end = start.addSecs(2 * 3600);
    const QDateTime until = start.addDays(7);
    m_ui->fromDate->setDate(start.date());
    m_ui->fromTime->setTime(start.time());
    m_ui->toDate->setDate(end.date());
    m_ui->toTime->setTime(end.time());
    m_ui->untilDate->setDate(until.date());
    m_ui->untilTime->setTime(until.time());

    m_ui->helpButton->setToolTip(MissingProgramHint());
    connect(m_ui->helpButton, &QToolButton::clicked, this, [this] {
        m_prompts.message(this, QStringLiteral("Lumaslab"), MissingProgramHint(), UserPrompts::Buttons::Ok,
            UserPrompts::Icon::Information);
    });
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CAddScheduleItemDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CAddScheduleItemDlg::reject);

    m_status = new DisplayStatus(m_ui->statusLabel, {m_ui->programCombo}, this);
    readPrograms(target);
}

CAddScheduleItemDlg::~CAddScheduleItemDlg() = default;

void CAddScheduleItemDlg::readPrograms(const ScheduleTarget& target)
{
    // One list per member, in order; a member that is not online adds an empty one and so holds nothing.
    const std::vector<DeviceQueue*> queues
        = target.group ? target.memberQueues : std::vector<DeviceQueue*>{target.display};
    if (!target.group)
        m_status->bind(target.display);
    ReadFromEach(
        this, queues, [](CTerminalInterfaceEx& device) { return device.GetProgramList(); },
        [this, group = target.group](std::vector<std::vector<DeviceProgram>> lists, bool) {
            m_ui->programCombo->clear();
            for (const std::string& name : ScheduleProgramChoices(lists, group))
                m_ui->programCombo->addItem(ToWide(name));
            m_programsRead = true;
        });
}

void CAddScheduleItemDlg::showRepeat(bool shown)
{
    m_ui->repeatBox->setVisible(shown);
    adjustSize();
}

ScheduleItem CAddScheduleItemDlg::entry() const
{
    ScheduleItem item;
    item.start = AutomationDate::fromDateTime(QDateTime(m_ui->fromDate->date(), m_ui->fromTime->time()));
    item.end = AutomationDate::fromDateTime(QDateTime(m_ui->toDate->date(), m_ui->toTime->time()));
    if (m_ui->programCombo->currentIndex() >= 0)
        item.program = ToUtf8(m_ui->programCombo->currentText());
    item.repeat = m_ui->repeatCheck->isChecked() ? 1 : 0;
    if (item.repeat) {
        const std::pair<QCheckBox*, WeekdayBit> days[] = {{m_ui->dayMonCheck, Monday}, {m_ui->dayTueCheck, Tuesday},
            {m_ui->dayWedCheck, Wednesday}, {m_ui->dayThuCheck, Thursday}, {m_ui->dayFriCheck, Friday},
            {m_ui->daySatCheck, Saturday}, {m_ui->daySunCheck, Sunday}};
        for (const auto& [box, bit] : days) {
            if (box->isChecked())
                item.weekdays = static_cast<std::uint8_t>(item.weekdays | bit);
        }
    }
    item.until = AutomationDate::fromDateTime(QDateTime(m_ui->untilDate->date(), m_ui->untilTime->time()));
    return item;
}

void CAddScheduleItemDlg::accept()
{
    const ScheduleItem made = entry();
    const QString problem = CheckScheduleItem(made);
    if (!problem.isEmpty()) {
        m_prompts.message(
            this, QStringLiteral("Lumaslab"), problem, UserPrompts::Buttons::Ok, UserPrompts::Icon::Warning);
        return;
    }
    m_item = made;
    QDialog::accept();
}
