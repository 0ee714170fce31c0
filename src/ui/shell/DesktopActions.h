#pragma once

#include <QString>

// Handing addresses and programs to the desktop; replaceable in tests. False when the desktop could not
// (no browser, a program that does not start).
class DesktopActions {
public:
    virtual ~DesktopActions() = default;
    virtual bool openUrl(const QString& url) = 0;
    virtual bool startProgram(const QString& program, const QString& workingFolder) = 0;
};

class SystemDesktopActions final : public DesktopActions {
public:
    bool openUrl(const QString& url) override;
    bool startProgram(const QString& program, const QString& workingFolder) override;
};
