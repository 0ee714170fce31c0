#include "ScheduleCalendar.h"

#include "devices/DeviceItem.h"

// Placeholders until the editor's logic lands.
std::uint32_t ScheduleColor(std::size_t)
{
    return 0;
}
QDateTime WeekStartOf(const QDate& date)
{
    return date.startOfDay();
}
QString WeekLabel(const QDateTime&)
{
    return {};
}
QString DayColumnTitle(const QDate&)
{
    return {};
}
QString HourRowLabel(int)
{
    return {};
}
QString ScheduleTimeText(const AutomationDate&)
{
    return {};
}
QString RepeatText(const ScheduleItem&)
{
    return {};
}
QString DisplayClockText(const QDateTime&)
{
    return {};
}
WeekCalendar BuildWeekCalendar(const std::vector<ScheduleItem>&, const QDateTime&, const QDateTime&)
{
    return {};
}
GroupSchedule CombineMemberSchedules(const std::vector<std::vector<ScheduleItem>>&)
{
    return {};
}
QString ScheduleNotice(bool, bool, bool)
{
    return {};
}
QString GroupScheduleHeading()
{
    return {};
}
QDateTime DefaultScheduleStart(const QDateTime& now)
{
    return now;
}
std::vector<std::string> ScheduleProgramChoices(const std::vector<std::vector<DeviceProgram>>&, bool)
{
    return {};
}
std::vector<MemberScheduleResult> WriteGroupSchedule(
    const std::vector<DeviceItem>&, const std::vector<ScheduleItem>&, const std::function<void(int, const QString&)>&)
{
    return {};
}
QString GroupScheduleResultText(const std::vector<MemberScheduleResult>&)
{
    return {};
}
void RunGroupScheduleWrite(const std::vector<DeviceItem>&, const std::vector<ScheduleItem>&, const WindowHandle&,
    const std::function<void(const std::vector<MemberScheduleResult>&)>&)
{
}
