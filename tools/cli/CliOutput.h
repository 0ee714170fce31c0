#pragma once

#include <json/value.h>

#include <QString>

#include <string>

// Data goes to standard output, one compact JSON line per record, written at once so that a reader of a
// pipe sees each record as it comes; messages for people go to standard error.

void PrintRecord(const Json::Value& record);
// A text as it is (the program file forms), nothing added.
void PrintText(const std::string& text);
// One line on standard error.
void Say(const QString& message);

// The upload's progress bar: one line on standard error, redrawn in place. Only on a terminal: a script
// reading standard error gets no bar.
class ProgressBar final {
public:
    ProgressBar();
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    bool enabled() const { return m_enabled; }
    void show(const QString& status, int percent);
    // Ends the bar's line, when one was drawn.
    void finish();

private:
    bool m_enabled;
    bool m_drawn = false;
    QString m_lastLine;
};
