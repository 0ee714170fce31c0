#pragma once

#include <json/value.h>

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Data goes to standard output, one compact JSON line per record, written at once so that a reader of a
// pipe sees each record as it comes; messages for people go to standard error.

void PrintRecord(const Json::Value& record);
// A text as it is (the program file forms), nothing added.
void PrintText(const std::string& text);
// One line on standard error.
void Say(const QString& message);

// What one command run prints, kept instead of printed while a command runs on several displays at once
// ("tag:NAME"), so that each display's lines come out together.
struct CapturedOutput {
    std::vector<Json::Value> records;
    std::string text; // what PrintText was given
    QStringList messages;
};

// While it lives, what the calling thread prints goes to `into`; other threads print as before.
class OutputCapture final {
public:
    explicit OutputCapture(CapturedOutput& into);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

private:
    CapturedOutput* m_previous;
};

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
