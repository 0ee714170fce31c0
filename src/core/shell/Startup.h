#pragma once

#include <QString>

inline constexpr qint64 kLogRotateLimit = 16 * 1024 * 1024;

// The threshold for the text that follows the program name: exactly "1".."4", anything else 0.
int LogThresholdFromCommandLine(const QString& text);

// A log larger than the limit becomes the ".1" generation, replacing an older one.
void RotateLogIfLarge(const QString& logPath);

// The GUI-free part of start-up: log folder, rotation, log path, threshold and the first record.
void StartLogging(const QString& commandLineText);
