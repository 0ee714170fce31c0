#include "ScheduleBody.h"

#include "shell/JsonEscape.h"
#include "shell/JsonMembers.h"
#include "shell/JsonUtil.h"

#include <QString>

// How entries are numbered. Every entry we write carries its position in the list as "priority" and as
// "operation"."id", so the order the user sees is the order the display is given, and no two entries share
// a number. An entry we keep as the display gave it counts as unchanged with the numbers it was read with,
// and keeps them, unless they were the position it was read at: then they are ours (or mean what ours mean)
// and follow its position as ours do, so deleting an entry before it shifts it as it shifts every other.
// Either way a list read and written back untouched gives the display exactly what it held.

namespace {

// Monday first, as the display's weekday list runs.
constexpr WeekdayBit kWeekOrder[] = {Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday};
constexpr int kEveryDay = Monday | Tuesday | Wednesday | Thursday | Friday | Saturday | Sunday;
constexpr char kDayStart[] = "00:00:00";
constexpr char kDayEnd[] = "23:59:59";

void AppendDateLimit(std::string& body, const AutomationDate& first, const AutomationDate& last)
{
    body += "\"limit_date\": {\"start\": \"";
    body += first.dateText();
    body += "\", \"start_time\": \"";
    body += first.timeText();
    body += "\", \"end\": \"";
    body += last.dateText();
    body += "\", \"end_time\": \"";
    body += last.timeText();
    body += "\"}";
}

void AppendItem(std::string& body, const ScheduleItem& item, int position)
{
    const std::string number = std::to_string(position);
    const std::string name = JsonEscape(item.program);
    body += "{\"if_limit_date\": true, \"if_limit_time\": true, \"if_limit_weekday\": true,\"type_priority\": 100,";
    body += "\"priority\":" + number + ",";
    body += "\"operation\": {\"id\":" + number + ",\"name\": \"" + name + "\",\"source\": \"lan\",\"vsn\": \"" + name
        + ".vsn\"},";
    if (item.repeat == 0) {
        body += " \"limit_weekday\": [true, true, true, true, true, true, true],\n\t\t\t\t  \"limit_time\": "
                "{\"start_time\": \"00:00:00\", \"end_time\": \"23:59:59\"},";
        AppendDateLimit(body, item.start, item.end);
    } else {
        body += "\"limit_weekday\": [";
        for (const WeekdayBit day : kWeekOrder) {
            if (day != Monday)
                body += ',';
            body += (item.weekdays & day) != 0 ? "true" : "false";
        }
        body += "],";
        body += "\"limit_time\": {\"start_time\": \"" + item.start.timeText() + "\", \"end_time\": \""
            + item.end.timeText() + "\"},";
        AppendDateLimit(body, item.start, item.until);
    }
    body += "}";
}

AutomationDate ReadDateTime(const std::string& date, const std::string& time)
{
    return AutomationDate::parse(QString::fromStdString(date + " " + time));
}

// The first end of a daily window on the start's day, or on the next when the window runs past midnight.
AutomationDate DailyEnd(const AutomationDate& start, const std::string& endTime)
{
    const AutomationDate sameDay = ReadDateTime(start.dateText(), endTime);
    if (!sameDay.isValid() || sameDay.linearDays() > start.linearDays())
        return sameDay;
    return AutomationDate::fromDateTime(sameDay.toDateTime().addDays(1));
}

// What the fields of an entry say, whether or not they say all of it.
ScheduleItem ReadFields(const Json::Value& entry)
{
    ScheduleItem item;
    item.priority = JsonGetInt(entry, "priority", 0);
    item.program = JsonGetString(JsonMember(entry, "operation"), "name", {});
    const Json::Value& limit = JsonMember(entry, "limit_date");
    const std::string startDate = JsonGetString(limit, "start", {});
    const std::string endDate = JsonGetString(limit, "end", {});
    const std::string startTime = JsonGetString(limit, "start_time", {});
    const std::string endTime = JsonGetString(limit, "end_time", {});

    // Without a weekday list or a daily window of its own an entry plays every day, all day.
    const Json::Value& days = JsonMember(entry, "limit_weekday");
    int weekdays = kEveryDay;
    if (days.isArray() && days.size() == std::size(kWeekOrder)) {
        weekdays = 0;
        for (Json::ArrayIndex i = 0; i < days.size(); ++i) {
            if (days[i].isBool() && days[i].asBool())
                weekdays |= kWeekOrder[i];
        }
    }
    const Json::Value& window = JsonMember(entry, "limit_time");
    const std::string windowStart = JsonGetString(window, "start_time", kDayStart);
    const std::string windowEnd = JsonGetString(window, "end_time", kDayEnd);

    if (weekdays == kEveryDay && windowStart == kDayStart && windowEnd == kDayEnd) {
        item.start = ReadDateTime(startDate, startTime);
        item.end = ReadDateTime(endDate, endTime);
        item.until = AutomationDate(0.0);
        return item;
    }
    item.repeat = 1;
    item.weekdays = static_cast<std::uint8_t>(weekdays);
    item.start = ReadDateTime(startDate, windowStart);
    item.end = DailyEnd(item.start, windowEnd);
    item.until = ReadDateTime(endDate, endTime);
    return item;
}

bool IsPosition(const Json::Value& number, int position)
{
    return (number.type() == Json::intValue || number.type() == Json::uintValue)
        && number.asLargestInt() == position;
}

bool NumberedAt(const Json::Value& entry, int position)
{
    return IsPosition(JsonMember(entry, "priority"), position)
        && IsPosition(JsonMember(JsonMember(entry, "operation"), "id"), position);
}

// The same value, where a date-time that is not valid is the same as another one (it equals nothing).
bool Same(const AutomationDate& a, const AutomationDate& b)
{
    return a.status() == b.status() && (!a.isValid() || a == b);
}

// A kept entry the user has not changed goes back as it came.
bool Untouched(const ScheduleItem& item)
{
    if (item.kept.isNull())
        return false;
    const ScheduleItem read = ReadFields(item.kept);
    return Same(read.start, item.start) && Same(read.end, item.end) && Same(read.until, item.until)
        && read.repeat == item.repeat && read.weekdays == item.weekdays && read.program == item.program
        && read.priority == item.priority;
}

void AppendKept(std::string& body, const ScheduleItem& item, int position)
{
    Json::Value entry = item.kept;
    if (item.keptNumbered) {
        entry["priority"] = position;
        entry["operation"]["id"] = position;
    }
    std::string text = JsonToText(entry);
    text.pop_back(); // the line feed
    body += text;
}

} // namespace

std::string BuildScheduleBody(const std::vector<ScheduleItem>& items)
{
    std::string body = "{\"commandSchedule\":[],\"contentsSchedule\": [";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            body += ", ";
        if (Untouched(items[i]))
            AppendKept(body, items[i], static_cast<int>(i));
        else
            AppendItem(body, items[i], static_cast<int>(i));
    }
    body += "]}";
    return body;
}

bool ScheduleAccepted(std::string_view reply)
{
    Json::Value value;
    return ParseJson(reply, value) && JsonGetInt(value, "code", 0) == 200;
}

ScheduleItem ReadScheduleEntry(const Json::Value& entry, int position)
{
    ScheduleItem item = ReadFields(entry);
    std::string ours;
    AppendItem(ours, item, position);
    Json::Value written;
    if (ParseJson(ours, written) && written == entry)
        return item;
    item.kept = entry;
    item.keptNumbered = NumberedAt(entry, position);
    return item;
}

std::vector<ScheduleItem> ReadScheduleReply(std::string_view reply, bool* readable)
{
    std::vector<ScheduleItem> items;
    Json::Value value;
    const bool parsed = ParseJson(reply, value);
    const Json::Value& list = JsonMember(JsonMember(value, "data"), "contentsSchedule");
    const bool tooMany = JsonTooManyEntries(list, kMostScheduleEntries, "schedule");
    if (readable)
        *readable = parsed && !tooMany;
    // An object is walked by its members in key order, which is how jsoncpp keeps them.
    if (!parsed || tooMany || (!list.isArray() && !list.isObject()))
        return items;
    for (const Json::Value& entry : list)
        items.push_back(ReadScheduleEntry(entry, static_cast<int>(items.size())));
    return items;
}

QString ScheduleLengthProblem(std::size_t entries)
{
    if (entries <= kMostScheduleEntries)
        return {};
    return QStringLiteral("A display's schedule can hold at most %1 entries, so that it can be read back; this one "
                          "has %2. Nothing was sent.")
        .arg(kMostScheduleEntries)
        .arg(entries);
}
