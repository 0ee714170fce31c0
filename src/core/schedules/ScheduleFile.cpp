/*
 * Turns schedule files into ScheduleItem lists and back, and holds the weekday texts and the clock
 * check that the schedule dialogs use. ReadScheduleFileAt reads the bytes within the file limit
 * and hands them to ReadScheduleFile. That function parses a JSON array and passes each element
 * through ReadEntry. A kept entry is rebuilt from its "entry" member and must print back to the
 * same fields; any other entry is read member by member and then checked by CheckScheduleItem.
 * ScheduleItemToJson writes the form that ReadKeptEntry compares against, and WeekdaySetText and
 * ParseWeekdaySet turn weekday bits into the list's day texts and back.
 */
#include "ScheduleFile.h"

#include "ScheduleBody.h"

#include "shell/JsonMembers.h"
#include "shell/JsonUtil.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <cmath>

namespace {

// Indexed Monday first, as WeekdayNames lists the days, so a name's position gives its bit: index
// 0 is Monday (64) and index 6 is Sunday (1).
constexpr int kWeekdayBits[] = {Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday};
constexpr double kSecondsPerDay = 86400.0;
// CheckDisplayClock allows up to this many whole seconds between the clocks either way: 60 still
// agrees and 61 differs.
constexpr int kMostClockDifferenceSeconds = 60;

std::string DateTimeText(const AutomationDate& date)
{
    return date.isValid() ? date.dateTimeText() : std::string();
}

// Within half a second counts as the same moment, so the first must be earlier by more than that.
bool IsBefore(const AutomationDate& first, const AutomationDate& last)
{
    return first.isValid() && last.isValid() && first != last && first.linearDays() < last.linearDays();
}

// Entries are numbered from 1 for the user, so index 0 puts "entry 1: " before the text.
QString EntryError(Json::ArrayIndex index, const QString& what)
{
    return QStringLiteral("entry %1: ").arg(index + 1) + what;
}

// A member holding exactly "YYYY-MM-DD HH:MM:SS"; an error text otherwise.
QString ReadDateTime(const Json::Value& entry, const char* key, AutomationDate& date)
{
    // A member that is not a string, or a string that parseExact refuses, leaves the date invalid,
    // so the caller's date is always overwritten, valid or not.
    const Json::Value& member = JsonMember(entry, key);
    date = member.isString() ? AutomationDate::parseExact(QString::fromStdString(member.asString()))
                             : AutomationDate::invalid();
    if (date.isValid())
        return {};
    return u'"' + QString::fromLatin1(key) + QStringLiteral("\" needs a date and time YYYY-MM-DD HH:MM:SS");
}

QString ReadRepetition(const Json::Value& entry, ScheduleItem& item)
{
    const Json::Value& days = JsonMember(entry, "days");
    // An empty list is refused too, so a repeating entry read here always names at least one day.
    if (!days.isArray() || days.empty())
        return QStringLiteral("a repeating entry needs \"days\", a list of day names such as [\"Mon\", \"Fri\"]");
    for (const Json::Value& day : days) {
        // Names must match WeekdayNames exactly, case included. Anything else, a number among
        // them, gives 0, and the error quotes the element as JSON.
        const int bit = day.isString() ? WeekdayBitOfName(QString::fromStdString(day.asString())) : 0;
        if (bit == 0)
            return QStringLiteral("\"days\" holds ") + ToWide(JsonToText(day)).trimmed()
                + QStringLiteral(", not one of ") + WeekdayNames().join(QStringLiteral(", "));
        // Bits are OR'd in, so a day named twice counts once.
        item.weekdays = static_cast<std::uint8_t>(item.weekdays | bit);
    }
    // Reached when either "days" or "until" is present, so a repeating entry fails unless the file
    // gives both.
    item.repeat = 1;
    return ReadDateTime(entry, "until", item.until);
}

// An entry printed with the display's own entry beside its fields stands for that entry, as long as the
// fields are left as they were printed.
QString ReadKeptEntry(const Json::Value& entry, Json::ArrayIndex index, ScheduleItem& item)
{
    // The fields come wholly from the display's entry. The surrounding members serve only for the
    // comparison below, so a kept entry never goes through CheckScheduleItem.
    item = ReadScheduleEntry(JsonMember(entry, "entry"), static_cast<int>(index));
    Json::Value printed = ScheduleItemToJson(item);
    Json::Value given = entry;
    // Both sides drop "entry" so that only the printed fields are compared. A member that is
    // added, removed or changed in the file makes them differ, and the edit is refused rather than
    // ignored.
    printed.removeMember("entry");
    given.removeMember("entry");
    if (printed == given)
        return {};
    return QStringLiteral("\"entry\" is the display's own entry, written back as it is, so its start, end, program, "
                          "days and until must stay as they were read (leave \"entry\" out to write the entry "
                          "from them)");
}

QString ReadEntry(const Json::Value& entry, Json::ArrayIndex index, ScheduleItem& item)
{
    if (!entry.isObject())
        return QStringLiteral("not an object");
    // A kept entry is settled by ReadKeptEntry alone; its other members are not read here.
    if (entry.isMember("entry"))
        return ReadKeptEntry(entry, index, item);
    QString error = ReadDateTime(entry, "start", item.start);
    if (error.isEmpty())
        error = ReadDateTime(entry, "end", item.end);
    if (!error.isEmpty())
        return error;
    // A null program is let through as empty text, so CheckScheduleItem reports it with the
    // dialog's wording rather than as a type error.
    const Json::Value& program = JsonMember(entry, "program");
    if (!program.isNull() && !program.isString())
        return QStringLiteral("\"program\" needs a text");
    item.program = program.isString() ? program.asString() : std::string();
    if (entry.isMember("days") || entry.isMember("until"))
        error = ReadRepetition(entry, item);
    // A reading error wins over the checks; only an entry that was read whole reaches
    // CheckScheduleItem.
    return error.isEmpty() ? CheckScheduleItem(item) : error;
}

} // namespace

QStringList WeekdayNames()
{
    return {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
        QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
}

int WeekdayBitOfName(const QString& name)
{
    // indexOf is case-sensitive, so "mon" gives 0 here, unlike in ParseWeekdaySet.
    const qsizetype index = WeekdayNames().indexOf(name);
    return index < 0 ? 0 : kWeekdayBits[index];
}

QString WeekdaySetText(int weekdays)
{
    constexpr int kEveryDay = Monday | Tuesday | Wednesday | Thursday | Friday | Saturday | Sunday;
    // Both tests mask with kEveryDay, so bits outside the seven days are ignored.
    if ((weekdays & kEveryDay) == kEveryDay)
        return QStringLiteral("Every Day");
    if ((weekdays & kEveryDay) == 0)
        return QStringLiteral("No Day"); // as a display may hold it
    const QStringList names = WeekdayNames();
    // day < 7 ends a run at Sunday, so runs never wrap: Sat, Sun and Mon give "Mon,Sat-Sun".
    const auto chosen = [weekdays](int day) { return day < 7 && (weekdays & kWeekdayBits[day]) != 0; };
    QStringList runs;
    for (int day = 0; day < 7; ++day) {
        if (!chosen(day))
            continue;
        // Each run reaches the last chosen day in a row, and the outer loop resumes after it. Mon,
        // Tue, Wed and Fri (116) give "Mon-Wed,Fri".
        int last = day;
        while (chosen(last + 1))
            ++last;
        runs << (last == day ? names[day] : names[day] + u'-' + names[last]);
        day = last;
    }
    return runs.join(u',');
}

int ParseWeekdaySet(const QString& text, QString* error)
{
    // simplified folds runs of spaces, so "every   day" matches too; names within parts are
    // trimmed in indexOf.
    const QString simple = text.simplified();
    if (simple.compare(QStringLiteral("Every Day"), Qt::CaseInsensitive) == 0
        || simple.compare(QStringLiteral("daily"), Qt::CaseInsensitive) == 0)
        return Monday | Tuesday | Wednesday | Thursday | Friday | Saturday | Sunday;
    const QStringList names = WeekdayNames();
    const auto indexOf = [&names](const QString& name) {
        for (int i = 0; i < names.size(); ++i) {
            if (names[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    int weekdays = 0;
    for (const QString& part : simple.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(u'-');
        const int first = indexOf(ends.front());
        // A part such as "Mon-" looks up the empty text after the dash and fails.
        const int last = ends.size() == 2 ? indexOf(ends.back()) : first;
        // The first bad part ends the parse: the days gathered from earlier parts are dropped and
        // 0 is returned. A text with no parts at all also gives 0, but leaves error unset.
        if (ends.size() > 2 || first < 0 || last < 0) {
            if (error)
                *error = u'"' + part.trimmed()
                    + QStringLiteral("\" is not a day or a range of days such as Mon-Fri; the days are ")
                    + names.join(QStringLiteral(", ")) + QStringLiteral(", or \"Every Day\"");
            return 0;
        }
        // A range runs on through Sunday into the next week: Fri-Mon is Friday to Monday.
        for (int day = first;; day = (day + 1) % 7) {
            // A range whose ends are the same day, such as Mon-Mon, stops at once and gives that
            // day alone.
            weekdays |= kWeekdayBits[day];
            if (day == last)
                break;
        }
    }
    return weekdays;
}

// ReadKeptEntry compares file entries against this form, so a change here changes which kept
// entries are accepted.
Json::Value ScheduleItemToJson(const ScheduleItem& item)
{
    Json::Value value(Json::objectValue);
    value["start"] = DateTimeText(item.start);
    value["end"] = DateTimeText(item.end);
    value["program"] = item.program;
    if (item.repeat != 0) {
        Json::Value days(Json::arrayValue);
        const QStringList names = WeekdayNames();
        for (int i = 0; i < names.size(); ++i) {
            // Days come out Monday first whatever order the file used. A kept entry whose file
            // lists ["Fri", "Mon"] therefore prints differently and is refused.
            if (item.weekdays & kWeekdayBits[i])
                days.append(ToUtf8(names[i]));
        }
        value["days"] = days;
        value["until"] = DateTimeText(item.until);
    }
    if (!item.kept.isNull())
        value["entry"] = item.kept;
    return value;
}

// Only the first failing check is reported.
QString CheckScheduleItem(const ScheduleItem& item)
{
    if (item.program.empty())
        return QStringLiteral("Please select a program. If the program is not in the list, upload it to the device "
                              "first.");
    if (!IsBefore(item.start, item.end))
        return QStringLiteral("Invalid start and end time combination.");
    if (item.repeat != 0 && !IsBefore(item.start, item.until))
        return QStringLiteral("Invalid repeat until time.");
    return {};
}

ScheduleFileResult ReadScheduleFile(std::string_view text)
{
    ScheduleFileResult result;
    Json::Value document;
    // Text that is not JSON within kFileJsonLimits and JSON that is not an array get the same
    // message.
    if (!ParseJson(text, document, kFileJsonLimits) || !document.isArray()) {
        result.error = QStringLiteral("a schedule file holds a JSON array of entries");
        return result;
    }
    // An empty array gives no items and no error.
    for (Json::ArrayIndex i = 0; i < document.size(); ++i) {
        ScheduleItem item;
        const QString error = ReadEntry(document[i], i, item);
        if (!error.isEmpty()) {
            // One bad entry fails the whole file: the entries read before it are cleared, so a
            // caller gets every entry or none.
            result.items.clear();
            result.error = EntryError(i, error);
            return result;
        }
        result.items.push_back(item);
    }
    return result;
}

ScheduleFileResult ReadScheduleFileAt(const QString& path)
{
    // The same limit caps both the file's size and the JSON parse.
    const qint64 most = static_cast<qint64>(kFileJsonLimits.maxBytes);
    QByteArray bytes;
    const FileRead read = ReadFileWithin(path, most, bytes);
    if (read != FileRead::Read) {
        ScheduleFileResult result;
        result.error = FileReadProblem(read, most);
        return result;
    }
    return ReadScheduleFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

DisplayClockCheck CheckDisplayClock(std::string_view rtcReply, const AutomationDate& now)
{
    Json::Value reply;
    if (!ParseJson(rtcReply, reply))
        return DisplayClockCheck::Unknown;
    // The reply's time is read with parse rather than parseExact.
    const AutomationDate clock = AutomationDate::parse(QString::fromStdString(JsonGetString(reply, "time", {})));
    if (!clock.isValid() || !now.isValid())
        return DisplayClockCheck::Unknown;
    // Rounded to the nearest half second, then cut to whole seconds.
    const double halfSeconds = std::round((now.linearDays() - clock.linearDays()) * kSecondsPerDay * 2.0);
    const double seconds = std::trunc(halfSeconds / 2.0);
    return std::fabs(seconds) > kMostClockDifferenceSeconds ? DisplayClockCheck::Differs : DisplayClockCheck::Agrees;
}

QString ScheduleSetMessage(bool succeeded)
{
    return succeeded ? QStringLiteral("Program Scheduled Successfully!") : QStringLiteral("Program Scheduling Failed!");
}

QString ScheduleClockQuestion()
{
    return QStringLiteral(
        "Your computer time is different with Lumaslab time, to schedule program on the device, you need to make "
        "sure the Lumaslab has accurate time.\nIf the Lumaslab time is inaccurate, please go to Advanced Settings to "
        "set the device time.\nDo you want to continue to set program schedule on the Lumaslab?");
}

QString ScheduleClockUnreadQuestion()
{
    return QStringLiteral(
        "The display's clock could not be read, so it is not known whether it has the accurate time the schedule "
        "plays by.\nYou can check and set the display's time in Advanced Settings.\nDo you want to set the program "
        "schedule on the display anyway?");
}
