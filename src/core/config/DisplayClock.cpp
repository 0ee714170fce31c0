/*
 * Reads a display's clock reply into a DisplayClock and converts time values between the display's
 * text and Qt types. A missing or malformed reply yields the defaults rather than an error.
 * SyncClockSteps reads the device's clock only when its step runs, so the time sent is current.
 */
#include "DisplayClock.h"

#include "comm/CTerminalInterface.h"
#include "schedules/AutomationDate.h"
#include "shell/Clock.h"
#include "shell/JsonMembers.h"
#include "shell/JsonUtil.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// The whole number a zone text starts with, as C's atoi reads it: "+5" and "5.5" are 5, "UTC" is 0.
int LeadingNumber(const std::string& text)
{
    // strtol skips leading spaces, takes a sign and stops at the first non-digit, giving 0 when
    // there is none: "-3:30" is -3. The clamp keeps a long wider than int within int's range.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

} // namespace

DisplayClock ReadDisplayClock(std::string_view reply)
{
    DisplayClock clock;
    Json::Value value;
    // An unparsable reply leaves every field at its default.
    if (!ParseJson(reply, value))
        return clock;
    clock.time = JsonGetString(value, "time", {});
    clock.automatic = JsonGetInt(value, "isautotime", 0) != 0;
    const Json::Value& zone = JsonMember(value, "timezone");
    // A text zone goes through LeadingNumber; a number, or no member at all, goes through
    // JsonGetInt with 0 as its default.
    clock.timezone = zone.isString() ? LeadingNumber(zone.asString()) : JsonGetInt(value, "timezone", 0);
    return clock;
}

QDateTime DisplayClockTime(const std::string& timeText)
{
    return AutomationDate::parse(QString::fromStdString(timeText)).toDateTime();
}

QString DisplayClockLabel(const QDateTime& time)
{
    return QLocale::c().toString(time, QStringLiteral("dddd, MM/dd/yyyy hh:mm:ss AP"));
}

int PcTimezoneHours(const Clock& clock)
{
    // Seconds divided by 3600 truncate toward zero: +5:30 gives 5 and -3:30 gives -3.
    return QTimeZone::systemTimeZone().offsetFromUtc(clock.now()) / 3600;
}

std::string PickedClockText(const QDate& date, const QTime& time)
{
    const QString text = date.toString(QStringLiteral("yyyy-MM-dd")) + time.toString(QStringLiteral(" HH:mm:ss"));
    return text.toStdString();
}

DeviceSteps SyncClockSteps()
{
    return {RequestStep([](CTerminalInterface& device) {
        const QDateTime now = device.clock().now();
        device.SetRtc(PickedClockText(now.date(), now.time()), 0, 0, 0);
    })};
}
