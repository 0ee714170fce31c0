/*
 * Builds the convenience calls of UserPrompts on its single virtual message(), and gives
 * SystemPrompts real QMessageBox and QFileDialog calls. Each convenience call picks a button set
 * and an icon, and askYesNo reduces the answer to true only for Yes. MakeMessageBox returns the
 * configured box without showing it. SystemPrompts::message then runs it modally and maps the
 * button pressed back to an Answer.
 */
#include "UserPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

void UserPrompts::info(QWidget* parent, const QString& caption, const QString& text)
{
    message(parent, caption, text, Buttons::Ok, Icon::Information);
}

void UserPrompts::warning(QWidget* parent, const QString& caption, const QString& text)
{
    message(parent, caption, text, Buttons::Ok, Icon::Warning);
}

void UserPrompts::error(QWidget* parent, const QString& caption, const QString& text)
{
    message(parent, caption, text, Buttons::Ok, Icon::Error);
}

bool UserPrompts::askYesNo(QWidget* parent, const QString& caption, const QString& text)
{
    // Any answer other than Yes counts as false.
    return message(parent, caption, text, Buttons::YesNo, Icon::Question) == Answer::Yes;
}

std::unique_ptr<QMessageBox> MakeMessageBox(
    QWidget* parent, const QString& caption, const QString& text, UserPrompts::Buttons buttons, UserPrompts::Icon icon)
{
    // Indexed by the Icon value, so this order must match Information, Warning, Error, Question.
    // Error shows as Critical.
    static const QMessageBox::Icon icons[]
        = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Question};
    // Created with no buttons; the switch below adds the set that was asked for.
    auto box
        = std::make_unique<QMessageBox>(icons[static_cast<int>(icon)], caption, text, QMessageBox::NoButton, parent);
    switch (buttons) {
    case UserPrompts::Buttons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case UserPrompts::Buttons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case UserPrompts::Buttons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    }
    return box;
}

UserPrompts::Answer SystemPrompts::message(
    QWidget* parent, const QString& caption, const QString& text, Buttons buttons, Icon icon)
{
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, caption, text, buttons, icon);
    // exec() blocks in a nested event loop until the box is closed.
    switch (box->exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    // Ok, and any code not mapped above, come back as Ok.
    default:
        return Answer::Ok;
    }
}

QString SystemPrompts::openFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList SystemPrompts::openFiles(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    // Gives an empty list when the user cancels.
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString SystemPrompts::saveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter)
{
    // The path may name a suggested file, not only a folder.
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

QString SystemPrompts::chooseFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    // Gives an empty string when the user cancels.
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}
