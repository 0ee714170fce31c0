/*
 * Turns a one-time entry into a repeating one with RepeatOnDays, using weekday boxes and an until
 * date. The entry's own weekday box is checked and disabled. accept removes that day's bit,
 * requires at least one other day, and checks the result with CheckEditedScheduleEntry before
 * keeping it.
 */
#include "CCopyScheduleDaysDlg.h"

#include "WeekdayBoxes.h"

#include "schedules/ScheduleOccurrences.h"
#include "shell/TextUtil.h"
#include "shell/UserPrompts.h"

#include "ui_CCopyScheduleDaysDlg.h"

#include <QLocale>

CCopyScheduleDaysDlg::CCopyScheduleDaysDlg(QWidget* parent, UserPrompts& prompts, const ScheduleItem& once)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CCopyScheduleDaysDlg>()),
      m_prompts(prompts),
      m_once(once)
{
    m_ui->setupUi(this);
    const QDateTime start = once.start.toDateTime();
    const QDateTime end = once.end.toDateTime();
    // The C locale keeps dates and times in one fixed form whatever the system language is.
    const QLocale c = QLocale::c();
    m_ui->entryLabel->setText(QStringLiteral("'%1' plays on %2 from %3 to %4. Play it at the same times on these "
                                             "days too:")
                                  .arg(ToWide(once.program), c.toString(start, QStringLiteral("dddd MM/dd/yyyy")),
                                      c.toString(start.time(), QStringLiteral("hh:mm AP")),
                                      c.toString(end.time(), QStringLiteral("hh:mm AP"))));
    // Its own day is where it came from: it stays.
    const int ownDay = start.isValid() ? start.date().dayOfWeek() - 1 : -1;
    const WeekdayBoxes days = DayBoxesOf(*m_ui);
    for (int i = 0; i < static_cast<int>(days.size()); ++i) {
        days[static_cast<std::size_t>(i)]->setChecked(i == ownDay);
        days[static_cast<std::size_t>(i)]->setEnabled(i != ownDay);
    }
    // Default until is 27 days after the start: e.g. a Monday start runs through the Sunday at the
    // end of its fourth week.
    m_ui->untilDate->setDate(start.date().addDays(27));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CCopyScheduleDaysDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CCopyScheduleDaysDlg::reject);
}

CCopyScheduleDaysDlg::~CCopyScheduleDaysDlg() = default;

void CCopyScheduleDaysDlg::accept()
{
    // e.g. the own day plus Wednesday leaves only Wednesday's bit; the own day alone leaves 0.
    const int weekdays = CheckedWeekdays(DayBoxesOf(*m_ui)) & ~WeekdayBitOf(m_once.start.toDateTime().date());
    QString problem;
    if (weekdays == 0)
        problem = QStringLiteral("Choose at least one more day to copy the entry to.");
    // Built even with no day chosen, but checked only when there is no problem yet.
    const ScheduleItem made = RepeatOnDays(m_once, weekdays, m_ui->untilDate->date());
    if (problem.isEmpty())
        problem = CheckEditedScheduleEntry(made);
    if (!problem.isEmpty()) {
        m_prompts.message(
            this, QStringLiteral("Lumaslab"), problem, UserPrompts::Buttons::Ok, UserPrompts::Icon::Warning);
        return;
    }
    m_item = made;
    QDialog::accept();
}
