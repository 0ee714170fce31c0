#pragma once

#include <QString>

// Bytes as whole kilobytes, rounded up and grouped by three: 1,465 KB.
QString SizeText(qint64 bytes);

// 7200 → "2 hours", 90 → "90 seconds", 120 → "2 minutes".
QString DurationText(int seconds);
