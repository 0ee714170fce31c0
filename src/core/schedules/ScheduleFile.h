#pragma once

#include "AutomationDate.h"
#include "ScheduleItem.h"

#include <json/value.h>

#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

// A schedule as a file holds it, and the checks the schedule dialogs make before a schedule is written.
// The file is a JSON array of entries
//   {"start": "YYYY-MM-DD HH:MM:SS", "end": "...", "program": "...", "days": ["Mon", ...], "until": "...",
//    "entry": {...}}
// where "days" and "until" belong to repeating entries only, and "entry" to entries read from a display
// that the other members do not describe whole: the display's own entry, written back as it is.

// "Mon", "Tue", ... "Sun": Monday first, as the schedule editor names the days.
QStringList WeekdayNames();
// The weekday bit of a name ("Wed" gives Wednesday); 0 for any other text.
int WeekdayBitOfName(const QString& name);

// A set of weekday bits as the schedule list writes it: "Every Day", "Mon-Wed,Fri", "Sat-Sun", "No Day".
QString WeekdaySetText(int weekdays);
// The reverse, as the command line takes it: day names and ranges of them joined by commas ("Mon-Fri",
// "Sat,Sun", "mon-wed,fri"), or "Every Day" / "daily", in any case. The weekday bits; when the text names a
// day that is not one, `error` says which and the result is 0 (as it is for a text naming no day at all).
int ParseWeekdaySet(const QString& text, QString* error = nullptr);

// An entry in the file's form; "days" and "until" only when it repeats, "entry" only when it is kept.
// Date-times that are not valid are written as empty texts.
Json::Value ScheduleItemToJson(const ScheduleItem& item);

// The add dialog's checks of one entry, in its order: a program, a start before the end and, when it
// repeats, a start before the end of the repetition. The dialog's message, or empty when the entry is fine.
QString CheckScheduleItem(const ScheduleItem& item);

struct ScheduleFileResult {
    std::vector<ScheduleItem> items; // in file order; entries made here carry priority 0
    QString error; // empty when every entry was read and passed the checks; names the entry otherwise
};

// Reads a schedule file's text. A kept entry whose other members are as they were printed is taken as
// the display holds it, without the checks; every other entry must pass them.
ScheduleFileResult ReadScheduleFile(std::string_view text);
// Reads the schedule file the user named, as outside files are read (ReadFileWithin: a regular file of at
// most 32 MiB); the error then ends a sentence that starts with the file's name ("cannot be read", ...).
ScheduleFileResult ReadScheduleFileAt(const QString& path);

// "Set Schedule" on one display first compares the clocks: they differ when the "time" of the display's
// clock reply lies more than 60 whole seconds from `now` either way; a reply or time that cannot be read
// leaves the display's clock unknown.
enum class DisplayClockCheck { Agrees, Differs, Unknown };
DisplayClockCheck CheckDisplayClock(std::string_view rtcReply, const AutomationDate& now);

// The texts of "Set Schedule" on one display.
QString ScheduleSetMessage(bool succeeded); // "Program Scheduled Successfully!" / "Program Scheduling Failed!"
QString ScheduleClockQuestion(); // the "Warning" question asked when the clocks differ
QString ScheduleClockUnreadQuestion(); // the one asked when the display's clock could not be read
