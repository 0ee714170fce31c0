#pragma once

#include <QString>

#include <string>

// Wide (GUI and path) text ↔ UTF-8 (JSON, HTTP bodies, log). Empty gives empty.
QString ToWide(const std::string& utf8);
std::string ToUtf8(const QString& wide);

// Whether the text holds a control character (a line break among them): such a text is no one-line name.
bool HasControlCharacter(const QString& text);
