#include "ScheduleBody.h"

#include "shell/JsonEscape.h"
#include "shell/JsonMembers.h"
#include "shell/JsonUtil.h"

#include <QString>

namespace {

// Monday first, as the display's weekday list runs.
constexpr WeekdayBit kWeekOrder[] = {Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday};
// A week of hourly changes is 168 entries; a reply with far more is not a real schedule.
constexpr std::size_t kMostEntries = 2000;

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

AutomationDate ReadDateTime(const Json::Value& limit, const char* dateKey, const char* timeKey)
{
    const std::string text = JsonGetString(limit, dateKey, {}) + " " + JsonGetString(limit, timeKey, {});
    return AutomationDate::parse(QString::fromStdString(text));
}

ScheduleItem ReadItem(const Json::Value& entry)
{
    ScheduleItem item;
    item.priority = JsonGetInt(entry, "priority", 0);
    item.program = JsonGetString(JsonMember(entry, "operation"), "name", {});
    const Json::Value& limit = JsonMember(entry, "limit_date");
    item.start = ReadDateTime(limit, "start", "start_time");
    item.end = ReadDateTime(limit, "end", "end_time");
    item.repeat = 0;
    item.weekdays = 0;
    item.until = AutomationDate(0.0);
    return item;
}

} // namespace

std::string BuildScheduleBody(const std::vector<ScheduleItem>& items)
{
    std::string body = "{\"commandSchedule\":[],\"contentsSchedule\": [";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            body += ", ";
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

std::vector<ScheduleItem> ReadScheduleReply(std::string_view reply, bool* readable)
{
    std::vector<ScheduleItem> items;
    Json::Value value;
    const bool parsed = ParseJson(reply, value);
    const Json::Value& list = JsonMember(JsonMember(value, "data"), "contentsSchedule");
    const bool tooMany = JsonTooManyEntries(list, kMostEntries, "schedule");
    if (readable)
        *readable = parsed && !tooMany;
    // An object is walked by its members in key order, which is how jsoncpp keeps them.
    if (!parsed || tooMany || (!list.isArray() && !list.isObject()))
        return items;
    for (const Json::Value& entry : list)
        items.push_back(ReadItem(entry));
    return items;
}
