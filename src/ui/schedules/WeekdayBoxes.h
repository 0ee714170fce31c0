#pragma once

#include <QCheckBox>

#include <array>

// The seven day boxes of a schedule dialog, Monday first, and the weekday bits they stand for.
using WeekdayBoxes = std::array<QCheckBox*, 7>;

inline int CheckedWeekdays(const WeekdayBoxes& boxes)
{
    int weekdays = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i]->isChecked())
            weekdays |= 64 >> i;
    }
    return weekdays;
}

inline void CheckWeekdays(const WeekdayBoxes& boxes, int weekdays)
{
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked((weekdays & (64 >> i)) != 0);
}

// The ui's day boxes, whatever dialog holds them.
template <typename Ui> WeekdayBoxes DayBoxesOf(const Ui& ui)
{
    return {
        ui.dayMonCheck, ui.dayTueCheck, ui.dayWedCheck, ui.dayThuCheck, ui.dayFriCheck, ui.daySatCheck, ui.daySunCheck};
}
