/*
 * Builds one schedule entry from date, time, repeat and weekday fields, either from defaults
 * worked out from the clock or filled from an existing entry. The program combo is filled later by
 * ReadFromEach over the target's queues, and programsRead becomes true when that reply arrives.
 * For an edit, the fields as first filled are kept in m_filled so accept can tell whether anything
 * changed: an untouched entry goes back as given, a changed one is checked with
 * CheckEditedScheduleEntry and keeps the original's kept, keptNumbered and priority.
 */
#include "CAddScheduleItemDlg.h"

#include "WeekdayBoxes.h"

#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "groups/MemberRequests.h"
#include "schedules/ScheduleCalendar.h"
#include "schedules/ScheduleFile.h"
#include "schedules/ScheduleOccurrences.h"
#include "shell/Clock.h"
#include "shell/DisplayStatus.h"
#include "shell/TextUtil.h"
#include "shell/UserPrompts.h"

#include "ui_CAddScheduleItemDlg.h"

#include <QPushButton>

#include <memory>

namespace {

// Shared by the help button's tooltip and its click message, so both give the same text.
QString MissingProgramHint()
{
    return QStringLiteral("If the program is not showing in the list, upload it to the device first.");
}

} // namespace

CAddScheduleItemDlg::CAddScheduleItemDlg(QWidget* parent, UserPrompts& prompts, const Clock& clock,
    const ScheduleTarget& target, const ScheduleItem* editing)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CAddScheduleItemDlg>()),
      m_prompts(prompts)
{
    m_ui->setupUi(this);
    // The same weekday mask fill() uses for an entry that does not repeat, so a new entry's boxes
    // start as a one-time entry's would.
    CheckWeekdays(DayBoxesOf(*m_ui), 127);
    connect(m_ui->repeatCheck, &QCheckBox::toggled, this, &CAddScheduleItemDlg::showRepeat);
    // A repetition's window ends on the day it starts.
    connect(m_ui->fromDate, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (m_ui->repeatCheck->isChecked())
            m_ui->toDate->setDate(date);
    });

    if (editing) {
        m_editing = *editing;
        setWindowTitle(QStringLiteral("Edit Schedule"));
        fill(*editing);
    } else {
        // A new entry ends two hours after its start, and its repetition would run until seven
        // days after the start.
        const QDateTime start = DefaultScheduleStart(clock.now());
        const QDateTime end = start.addSecs(2 * 3600);
        const QDateTime until = start.addDays(7);
        m_ui->fromDate->setDate(start.date());
        m_ui->fromTime->setTime(start.time());
        m_ui->toDate->setDate(end.date());
        m_ui->toTime->setTime(end.time());
        m_ui->untilDate->setDate(until.date());
        m_ui->untilTime->setTime(until.time());
    }
    // Called once here because fill() sets the check under a signal blocker, so toggled does not
    // run showRepeat for it.
    showRepeat(m_ui->repeatCheck->isChecked());
    // Taken after showRepeat may have set the To date to the From date, so the snapshot is what
    // entry() reads from the fields as shown.
    if (m_editing)
        m_filled = entry();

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
    // Only a single display binds the status label; a group has no one queue to follow.
    if (!target.group)
        m_status->bind(target.display);
    ReadFromEach(
        this, queues, [](CTerminalInterfaceEx& device) { return device.GetProgramList(); },
        [this, group = target.group](std::vector<std::vector<DeviceProgram>> lists, bool) {
            // The combo is rebuilt on each reply, so an edited entry's program is put back below.
            m_ui->programCombo->clear();
            for (const std::string& name : ScheduleProgramChoices(lists, group))
                m_ui->programCombo->addItem(ToWide(name));
            // An entry keeps its program while edited, held or not: choosing another is the user's to do.
            if (m_editing) {
                const QString program = ToWide(m_editing->program);
                // A program the displays no longer list is inserted at the top, so the entry shows
                // its own program instead of none.
                if (m_ui->programCombo->findText(program, Qt::MatchExactly) < 0)
                    m_ui->programCombo->insertItem(0, program);
                m_ui->programCombo->setCurrentIndex(m_ui->programCombo->findText(program, Qt::MatchExactly));
                // m_filled was taken while the combo was still empty, so its program was blank;
                // setting it here stops accept from seeing a change the user did not make.
                m_filled.program = m_editing->program;
            }
            // Set only inside the reply, so it stays false until every queue has answered or given
            // up.
            m_programsRead = true;
        });
}

void CAddScheduleItemDlg::showRepeat(bool shown)
{
    m_ui->repeatBox->setVisible(shown);
    m_ui->toDate->setEnabled(!shown);
    // A repeating entry's To date is tied to its From date and cannot be edited.
    if (shown)
        m_ui->toDate->setDate(m_ui->fromDate->date());
    // The dialog grows or shrinks as the repeat box is shown or hidden.
    adjustSize();
}

void CAddScheduleItemDlg::fill(const ScheduleItem& item)
{
    const QDateTime start = item.start.toDateTime();
    const QDateTime end = item.end.toDateTime();
    const QDateTime until = item.until.toDateTime();
    m_ui->fromDate->setDate(start.date());
    m_ui->fromTime->setTime(start.time());
    m_ui->toDate->setDate(end.date());
    m_ui->toTime->setTime(end.time());
    // An entry that does not repeat, or has no valid until, gets a default until seven days after
    // its start date, at its end time.
    if (item.repeat != 0 && until.isValid()) {
        m_ui->untilDate->setDate(until.date());
        m_ui->untilTime->setTime(until.time());
    } else {
        m_ui->untilDate->setDate(start.date().addDays(7));
        m_ui->untilTime->setTime(end.time());
    }
    CheckWeekdays(DayBoxesOf(*m_ui), item.repeat == 0 ? 127 : item.weekdays);
    // Blocked so that checking the box here does not run showRepeat halfway through filling; the
    // constructor runs it afterwards.
    const QSignalBlocker quiet(m_ui->repeatCheck);
    m_ui->repeatCheck->setChecked(item.repeat != 0);
}

ScheduleItem CAddScheduleItemDlg::entry() const
{
    ScheduleItem item;
    item.start = AutomationDate::fromDateTime(QDateTime(m_ui->fromDate->date(), m_ui->fromTime->time()));
    // A repeating entry ends on its From date at the To time: e.g. From Monday 10:00 with To time
    // 12:00 gives Monday 12:00, whatever the To date field holds.
    const QDate endDate = m_ui->repeatCheck->isChecked() ? m_ui->fromDate->date() : m_ui->toDate->date();
    item.end = AutomationDate::fromDateTime(QDateTime(endDate, m_ui->toTime->time()));
    // With no program chosen (index -1) the program is left at its default.
    if (m_ui->programCombo->currentIndex() >= 0)
        item.program = ToUtf8(m_ui->programCombo->currentText());
    item.repeat = m_ui->repeatCheck->isChecked() ? 1 : 0;
    // Weekdays are stored only for a repeating entry, whose repeat is 1; a one-time entry has
    // repeat 0.
    if (item.repeat)
        item.weekdays = static_cast<std::uint8_t>(CheckedWeekdays(DayBoxesOf(*m_ui)));
    // Until is taken from the fields even for an entry that does not repeat.
    item.until = AutomationDate::fromDateTime(QDateTime(m_ui->untilDate->date(), m_ui->untilTime->time()));
    return item;
}

void CAddScheduleItemDlg::accept()
{
    ScheduleItem made = entry();
    // An entry opened and left as it was goes back exactly as it came, its display's own form included.
    if (m_editing && made == m_filled) {
        m_item = *m_editing;
        QDialog::accept();
        return;
    }
    // Checked only when the entry was changed or is new.
    const QString problem = CheckEditedScheduleEntry(made);
    if (!problem.isEmpty()) {
        m_prompts.message(
            this, QStringLiteral("Lumaslab"), problem, UserPrompts::Buttons::Ok, UserPrompts::Icon::Warning);
        return;
    }
    if (m_editing) {
        // Kept so that the display's own form is still compared with what the fields now say.
        made.kept = m_editing->kept;
        made.keptNumbered = m_editing->keptNumbered;
        // Priority also comes from the original, since the dialog has no field for it.
        made.priority = m_editing->priority;
    }
    m_item = made;
    QDialog::accept();
}
