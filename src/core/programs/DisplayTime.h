#pragma once

#include <QString>

#include <array>

// The editor's display time choices in seconds, in the order it offers them.
inline constexpr std::array<int, 22> kDisplayTimeChoices
    = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 30, 45, 60, 120, 300, 600, 3600, 7200, 14400, 21600, 43200};

// "1 second", "5 seconds", "2 minutes", "12 hours".
QString DisplayTimeText(int seconds);

// Seconds from a display time text: the number at its start times 3600, 60 or 1 after the first of the
// letters h, m, s in it (none: 1); empty text gives 0.
int ReadDisplayTime(const QString& text);
