#pragma once

#include <QString>

#include <functional>
#include <string>

class DesktopActions;
class QWidget;
class UserPrompts;

// Fetches a page as the HTTP client does: the body, or empty on failure.
using PageFetcher = std::function<std::string(const QString& url, int timeoutMs)>;

// Asks the update service for the latest version and tells the user; offers the download page.
void RunUpdateCheck(QWidget* parent, UserPrompts& prompts, DesktopActions& desktop, const PageFetcher& fetch);

// Opens the address in the browser; without one, shows the address to open.
void OpenAddress(QWidget* parent, UserPrompts& prompts, DesktopActions& desktop, const QString& url);
void OpenUserManual(QWidget* parent, UserPrompts& prompts, DesktopActions& desktop);

// Starts the video converter installed beside the application, or says that it is not installed.
QString VideoConverterMissingText(const QString& converterPath);
void LaunchVideoConverter(
    QWidget* parent, UserPrompts& prompts, DesktopActions& desktop, const QString& applicationFolder);
