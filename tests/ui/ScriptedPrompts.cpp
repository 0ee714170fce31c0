/*
 * Answers UserPrompts calls from queues filled in advance and records each call in m_shown first,
 * so a test can inspect every prompt even when no answer was scripted.
 */
#include "ScriptedPrompts.h"

UserPrompts::Answer ScriptedPrompts::message(
    QWidget*, const QString& caption, const QString& text, Buttons buttons, Icon icon)
{
    m_shown.push_back({caption, text, buttons, icon});
    // With no answer scripted, a Yes/No question gets No and any other button set gets Ok, so an
    // unscripted confirmation declines.
    if (m_answers.empty())
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QStringList ScriptedPrompts::nextPaths(const QString& caption)
{
    // File choosers are recorded too, with empty text and fixed Ok/Question, so shown() counts
    // them alongside messages.
    m_shown.push_back({caption, QString(), Buttons::Ok, Icon::Question});
    if (m_paths.empty())
        return {};
    const QStringList paths = m_paths.front();
    m_paths.pop_front();
    return paths;
}

QString ScriptedPrompts::openFile(QWidget*, const QString& caption, const QString&, const QString&)
{
    // value(0) gives an empty string when the queued list is empty or nothing was queued, which
    // the caller sees as a cancelled chooser.
    return nextPaths(caption).value(0);
}

QStringList ScriptedPrompts::openFiles(QWidget*, const QString& caption, const QString&, const QString&)
{
    return nextPaths(caption);
}

QString ScriptedPrompts::saveFile(QWidget*, const QString& caption, const QString&, const QString&)
{
    return nextPaths(caption).value(0);
}

QString ScriptedPrompts::chooseFolder(QWidget*, const QString& caption, const QString&)
{
    return nextPaths(caption).value(0);
}
