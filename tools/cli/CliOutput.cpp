/*
 * Sends command output to the process streams or, while an OutputCapture lives on the calling
 * thread, into a CapturedOutput. One thread-local pointer holds the capture, and nested captures
 * save and restore it. The progress bar draws only when no capture is active and standard error is
 * a terminal.
 */
#include "CliOutput.h"

#include "shell/JsonUtil.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kBarWidth = 30;

thread_local CapturedOutput* t_capture = nullptr;

void Write(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void PrintRecord(const Json::Value& record)
{
    if (t_capture)
        t_capture->records.push_back(record);
    else
        PrintText(JsonToText(record));
}

void PrintText(const std::string& text)
{
    if (t_capture)
        t_capture->text += text;
    else
        Write(stdout, QByteArray::fromStdString(text));
}

void Say(const QString& message)
{
    if (message.isEmpty())
        return;
    if (t_capture)
        t_capture->messages << message;
    else
        Write(stderr, message.toUtf8() + '\n');
}

OutputCapture::OutputCapture(CapturedOutput& into) : m_previous(t_capture)
{
    t_capture = &into;
}

OutputCapture::~OutputCapture()
{
    t_capture = m_previous;
}

// Several bars drawn at once would overwrite one another's line.
ProgressBar::ProgressBar() : m_enabled(!t_capture && ::isatty(STDERR_FILENO) == 1) { }

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::show(const QString& status, int percent)
{
    if (!m_enabled)
        return;
    percent = std::clamp(percent, 0, 100);
    // Worked: 50% fills 15 of the 30 cells. arg(percent, 3) pads the number to three places, so 5%
    // and 100% give lines of equal length.
    const int filled = percent * kBarWidth / 100;
    const QString line = status + QStringLiteral(" [") + QString(filled, u'#') + QString(kBarWidth - filled, u'.')
        + QStringLiteral("] %1%").arg(percent, 3);
    if (line == m_lastLine)
        return;
    // Padding clears what a longer line before it left behind.
    const qsizetype padding = std::max<qsizetype>(m_lastLine.size() - line.size(), 0);
    // The carriage return sends the cursor back to the line start, so the bar overwrites itself.
    Write(stderr, (u'\r' + line + QString(padding, u' ')).toUtf8());
    m_lastLine = line;
    m_drawn = true;
}

void ProgressBar::finish()
{
    // Only a drawn bar gets its closing newline; clearing m_lastLine lets the next show draw even
    // an identical line.
    if (m_drawn)
        Write(stderr, "\n");
    m_drawn = false;
    m_lastLine.clear();
}
