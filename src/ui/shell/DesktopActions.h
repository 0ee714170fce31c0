#pragma once

#include <QString>

// Handing addresses and programs to the desktop; replaceable in tests.
class DesktopActions {
public:
    virtual ~DesktopActions() = default;
    virtual void openUrl(const QString& url) = 0;
    virtual void startProgram(const QString& program, const QString& workingFolder) = 0;
};

class SystemDesktopActions final : public DesktopActions {
public:
    void openUrl(const QString& url) override;
    void startProgram(const QString& program, const QString& workingFolder) override;
};
