/*
 * Declares two recorders for UI tests. ScriptedPrompts takes answers through answerNext and
 * chooseNext, hands them out in first-in, first-out order and logs every prompt. RecordingDesktop
 * logs each URL and program it is asked to open and returns the opens flag. clear() empties only
 * the log and keeps any queued answers.
 */
#pragma once

#include "shell/DesktopActions.h"
#include "shell/UserPrompts.h"

#include <deque>
#include <vector>

// Records every prompt instead of showing it and answers from a script given in advance.
class ScriptedPrompts final : public UserPrompts {
public:
    // One recorded prompt; for file choosers the text is empty and buttons and icon are Ok and
    // Question.
    struct Shown {
        QString caption;
        QString text;
        Buttons buttons;
        Icon icon;
    };

    void answerNext(Answer answer) { m_answers.push_back(answer); }
    void chooseNext(const QStringList& paths) { m_paths.push_back(paths); }

    const std::vector<Shown>& shown() const { return m_shown; }
    // Returns an empty string when nothing was shown, instead of calling back() on an empty
    // vector.
    QString lastText() const { return m_shown.empty() ? QString() : m_shown.back().text; }
    QString lastCaption() const { return m_shown.empty() ? QString() : m_shown.back().caption; }
    void clear() { m_shown.clear(); }

    Answer message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons, Icon icon) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override;
    QStringList openFiles(
        QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter) override;
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder) override;

private:
    // Shared by every chooser override; the single-path choosers keep only the first entry.
    QStringList nextPaths(const QString& caption);

    std::vector<Shown> m_shown;
    std::deque<Answer> m_answers;
    // Each entry answers one chooser call; an empty list is returned as a cancelled choice.
    std::deque<QStringList> m_paths;
};

// Records what would be handed to the desktop.
class RecordingDesktop final : public DesktopActions {
public:
    bool openUrl(const QString& url) override
    {
        urls.push_back(url);
        return opens;
    }
    bool startProgram(const QString& program, const QString& workingFolder) override
    {
        programs.push_back({program, workingFolder});
        return opens;
    }

    bool opens = true; // false: as a desktop without a browser

    std::vector<QString> urls;
    std::vector<std::pair<QString, QString>> programs;
};
