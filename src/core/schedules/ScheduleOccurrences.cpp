#include "ScheduleOccurrences.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Two weeks and a day: every clash two entries ever have shows within that much of the first moment both
// may play, as their windows repeat weekly (the day more is for windows that run past midnight).
constexpr std::int64_t kClashSearchSeconds = 15 * kSecondsPerDay;
constexpr int kEveryDay = Monday | Tuesday | Wednesday | Thursday | Friday | Saturday | Sunday;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

QDate BaseDate()
{
    return {1899, 12, 30};
}

// The weekday bit of the day counted from the base day, a Saturday.
int WeekdayBitOfDay(std::int64_t day)
{
    const auto mondayFirst = static_cast<int>(((day + 5) % 7 + 7) % 7);
    return 64 >> mondayFirst;
}

// The moments the entry may play at all, [from, to); empty when never.
FaceSpan Lifetime(const ScheduleItem& item)
{
    if (!item.start.isValid() || !item.end.isValid())
        return {};
    const std::int64_t start = FaceSecond(item.start);
    if (item.repeat == 0)
        return {start, std::max(start, FaceSecond(item.end))};
    if (!item.until.isValid() || (item.weekdays & kEveryDay) == 0)
        return {};
    return {start, std::max(start, FaceSecond(item.until))};
}

QString FaceText(const QDateTime& time, const char* pattern)
{
    return QLocale::c().toString(time, QString::fromLatin1(pattern));
}

} // namespace

std::int64_t FaceSecond(const AutomationDate& date)
{
    return std::llround(date.linearDays() * static_cast<double>(kSecondsPerDay));
}

std::int64_t FaceSecond(const QDateTime& local)
{
    return FaceSecond(AutomationDate::fromDateTime(local));
}

QDateTime FaceDateTime(std::int64_t second)
{
    const std::int64_t day = FloorDiv(second, kSecondsPerDay);
    const auto time = static_cast<int>(second - day * kSecondsPerDay);
    const QDate date = BaseDate().addDays(day);
    const QTime clock = QTime::fromMSecsSinceStartOfDay(time * 1000);
    const QDateTime local(date, clock);
    if (local.isValid())
        return local;
    // A time the clocks skip: read with the offset from before the change, it is as much later as they jumped.
    const int before = QDateTime(date, clock, Qt::UTC).addSecs(-kSecondsPerDay).toLocalTime().offsetFromUtc();
    return QDateTime(date, clock, Qt::OffsetFromUTC, before).toLocalTime();
}

std::vector<FaceSpan> FaceOccurrences(const ScheduleItem& item, std::int64_t from, std::int64_t to)
{
    std::vector<FaceSpan> spans;
    const FaceSpan life = Lifetime(item);
    if (life.to <= life.from || life.to <= from || life.from >= to)
        return spans;
    if (item.repeat == 0) {
        spans.push_back(life);
        return spans;
    }
    const std::int64_t windowStart = life.from - FloorDiv(life.from, kSecondsPerDay) * kSecondsPerDay;
    const std::int64_t endSecond = FaceSecond(item.end);
    const std::int64_t windowEnd = endSecond - FloorDiv(endSecond, kSecondsPerDay) * kSecondsPerDay;
    // A window that ends at or before its start ends on the next day.
    const std::int64_t length
        = windowEnd > windowStart ? windowEnd - windowStart : windowEnd - windowStart + kSecondsPerDay;
    // The day before the range may reach into it.
    const std::int64_t firstDay = std::max(FloorDiv(life.from, kSecondsPerDay), FloorDiv(from, kSecondsPerDay) - 1);
    const std::int64_t lastDay = std::min(FloorDiv(life.to, kSecondsPerDay), FloorDiv(to - 1, kSecondsPerDay));
    for (std::int64_t day = firstDay; day <= lastDay; ++day) {
        if ((item.weekdays & WeekdayBitOfDay(day)) == 0)
            continue;
        const std::int64_t begins = std::max(day * kSecondsPerDay + windowStart, life.from);
        const std::int64_t ends = std::min(day * kSecondsPerDay + windowStart + length, life.to);
        if (begins < ends && ends > from && begins < to)
            spans.push_back({begins, ends});
    }
    return spans;
}

std::vector<Occurrence> ScheduleOccurrences(const ScheduleItem& item, const QDateTime& from, const QDateTime& to)
{
    std::vector<Occurrence> occurrences;
    for (const FaceSpan& span : FaceOccurrences(item, FaceSecond(from), FaceSecond(to)))
        occurrences.push_back({FaceDateTime(span.from), FaceDateTime(span.to)});
    return occurrences;
}

std::vector<ScheduleOverlap> FindScheduleOverlaps(const std::vector<ScheduleItem>& items)
{
    std::vector<FaceSpan> lives;
    lives.reserve(items.size());
    for (const ScheduleItem& item : items)
        lives.push_back(Lifetime(item));
    std::vector<ScheduleOverlap> overlaps;
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const std::int64_t from = std::max(lives[i].from, lives[j].from);
            const std::int64_t to = std::min(lives[i].to, lives[j].to);
            if (from >= to)
                continue;
            const std::int64_t until = std::min(to, from + kClashSearchSeconds);
            const std::vector<FaceSpan> a = FaceOccurrences(items[i], from, until);
            const std::vector<FaceSpan> b = FaceOccurrences(items[j], from, until);
            // Both lists run earliest first: the first pair that meets is the first clash.
            for (std::size_t x = 0, y = 0; x < a.size() && y < b.size();) {
                const std::int64_t begins = std::max({a[x].from, b[y].from, from});
                const std::int64_t ends = std::min({a[x].to, b[y].to, to});
                if (begins < ends) {
                    overlaps.push_back({i, j, FaceDateTime(begins), FaceDateTime(ends)});
                    break;
                }
                if (a[x].to <= b[y].to)
                    ++x;
                else
                    ++y;
            }
        }
    }
    return overlaps;
}

QString OverlapText(const std::string& otherProgram, const ScheduleOverlap& overlap)
{
    QString text = QStringLiteral("overlaps '") + QString::fromStdString(otherProgram) + QStringLiteral("' on ")
        + FaceText(overlap.from, "dddd HH:mm") + QChar(0x2013);
    const bool sameDay = overlap.to.date() == overlap.from.date()
        || (overlap.to.date() == overlap.from.date().addDays(1) && overlap.to.time() == QTime(0, 0));
    return text + FaceText(overlap.to, sameDay ? "HH:mm" : "dddd HH:mm");
}

QString OverlapRuleText()
{
    return QStringLiteral("Where entries overlap, the display decides which one plays.");
}
