#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QMessageBox;
class QWidget;

// Every message box and file or folder chooser goes through this, so tests can read what would be
// shown and script the answer.
class UserPrompts {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Buttons { Ok, YesNo, OkCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~UserPrompts() = default;

    virtual Answer message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons, Icon icon)
        = 0;
    // Empty when the user cancels.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
        = 0;
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder) = 0;

    // The common cases.
    void info(QWidget* parent, const QString& caption, const QString& text);
    void warning(QWidget* parent, const QString& caption, const QString& text);
    void error(QWidget* parent, const QString& caption, const QString& text);
    bool askYesNo(QWidget* parent, const QString& caption, const QString& text);
};

// The box SystemPrompts shows for a message, not yet shown.
std::unique_ptr<QMessageBox> MakeMessageBox(
    QWidget* parent, const QString& caption, const QString& text, UserPrompts::Buttons buttons, UserPrompts::Icon icon);

// The real boxes and choosers.
class SystemPrompts final : public UserPrompts {
public:
    Answer message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons, Icon icon) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override;
    QStringList openFiles(
        QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter) override;
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder) override;
};
