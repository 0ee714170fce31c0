/*
 * Checks AutomationDate, a count of days from 1899-12-30 in which the fraction is the time of day.
 * It covers building from parts and QDateTime, the date, time and combined texts the displays
 * take, and lenient and exact parsing. It also covers equality, which allows half a second and
 * never holds for invalid values.
 */
#include "schedules/AutomationDate.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

TEST(AutomationDateTest, DaysAndTheTextsDisplaysTake)
{
    struct Case {
        AutomationDate value;
        double days;
        const char* text;
    };
    // 07:30 is 7.5/24 = 0.3125 of a day, added to 45340 whole days from the base day.
    const std::vector<Case> cases = {
        {AutomationDate::fromParts(2024, 2, 18, 7, 30), 45340.3125, "2024-02-18 07:30:00"},
        // A fraction that is not exact in binary still names its whole second.
        {AutomationDate::fromParts(2024, 2, 18, 9, 30), 45340.0 + 9.5 / 24, "2024-02-18 09:30:00"},
        {AutomationDate::fromParts(2024, 12, 31, 23, 59, 59), 45657.0 + 86399.0 / 86400, "2024-12-31 23:59:59"},
        {AutomationDate::fromParts(1899, 12, 30), 0.0, "1899-12-30 00:00:00"},
        // Before the base day the fraction still runs forward from midnight.
        {AutomationDate::fromParts(1899, 12, 29, 6, 0), -1.25, "1899-12-29 06:00:00"},
    };
    // Each case checks three ways: parts to days, days back to text, and the separate date and
    // time texts joined.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(c.value.days(), c.days, 1e-9);
        // Reading from raw days rounds to the whole second, so inexact fractions like 9.5/24 still
        // print :00.
        EXPECT_EQ(AutomationDate(c.days).dateTimeText(), c.text);
        EXPECT_EQ(c.value.dateText() + " " + c.value.timeText(), c.text);
    }
    EXPECT_EQ(AutomationDate::null().dateText(), "");
    EXPECT_EQ(AutomationDate::invalid().timeText(), "");
    // 30 February cannot be built and yields an invalid value rather than rolling over into March.
    EXPECT_FALSE(AutomationDate::fromParts(2024, 2, 30).isValid());
}

TEST(AutomationDateTest, LocalTimeRoundTripKeepsMilliseconds)
{
    const QDateTime local(QDate(2023, 7, 4), QTime(13, 14, 15, 678));
    const AutomationDate value = AutomationDate::fromDateTime(local);
    EXPECT_EQ(value.toDateTime(), local);
    // An invalid QDateTime gives an invalid date, and an invalid date converts back to an invalid
    // QDateTime.
    EXPECT_FALSE(AutomationDate::fromDateTime(QDateTime()).isValid());
    EXPECT_FALSE(AutomationDate::invalid().toDateTime().isValid());
}

TEST(AutomationDateTest, ParsingTriesTheDisplayFormThenTheLocale)
{
    EXPECT_EQ(
        AutomationDate::parse(QStringLiteral("2024-03-01 08:05:09")), AutomationDate::fromParts(2024, 3, 1, 8, 5, 9));
    // A year whose two-digit form reads back the same, for locales that write only two.
    const QDateTime local(QDate(1999, 3, 1), QTime(8, 5));
    const QString localeText = QLocale::system().toString(local, QLocale::ShortFormat);
    EXPECT_EQ(AutomationDate::parse(localeText), AutomationDate::fromDateTime(local)) << localeText.toStdString();
    // Blank text, an impossible day, words and hour 25 are all refused as Invalid by both the
    // display form and the locale fallback.
    for (const char* text : {"", " ", "2024-02-30 08:00:00", "yesterday", "2024-03-01 25:00:00"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AutomationDate::parse(QString::fromLatin1(text)).status(), AutomationDate::Status::Invalid);
    }
}

TEST(AutomationDateTest, EqualWithinHalfASecondAndOnlyWhenComparable)
{
    const AutomationDate noon = AutomationDate::fromParts(2024, 1, 1, 12);
    // 0.49 s apart is equal and 0.51 s is not: the tolerance is half a second.
    EXPECT_EQ(noon, AutomationDate(noon.days() + 0.49 / 86400));
    EXPECT_NE(noon, AutomationDate(noon.days() + 0.51 / 86400));
    // Around the base day: 1899-12-29 00:00 and 1899-12-30 23:59:59.99 are stored a hair apart, yet two days.
    EXPECT_NE(AutomationDate(-1.0), AutomationDate(-0.9999999));
    EXPECT_EQ(AutomationDate(-0.25), AutomationDate(0.25)) << "both 1899-12-30 06:00";
    // linearDays is a continuous scale: 1899-12-29 06:00 is stored as -1.25 but lies at -0.75
    // linearly.
    EXPECT_NEAR(AutomationDate::fromParts(1899, 12, 29, 6).linearDays(), -0.75, 1e-9);
    EXPECT_NEAR(AutomationDate::fromParts(1899, 12, 28, 23, 59, 59).linearDays(), -1.0 - 1.0 / 86400, 1e-9);
    // Null equals null but differs from day 0. Invalid never equals anything, even itself.
    EXPECT_EQ(AutomationDate::null(), AutomationDate::null());
    EXPECT_NE(AutomationDate::null(), AutomationDate(0.0));
    EXPECT_NE(AutomationDate::invalid(), AutomationDate::invalid());
}

TEST(AutomationDateTest, ExactParsingTakesOnlyTheDisplayForm)
{
    EXPECT_EQ(AutomationDate::parseExact(QStringLiteral("2024-02-18 07:30:00")),
        AutomationDate::fromParts(2024, 2, 18, 7, 30));
    // Rejected: an unpadded month, a T separator, missing seconds, an impossible date, hour 24, a
    // leading space and empty text.
    for (const char* text : {"2024-2-18 07:30:00", "2024-02-18T07:30:00", "2024-02-18 07:30", "2024-02-30 07:30:00",
             "2024-02-18 24:00:00", " 2024-02-18 07:30:00", ""})
        EXPECT_FALSE(AutomationDate::parseExact(QString::fromLatin1(text)).isValid()) << text;
}

} // namespace
