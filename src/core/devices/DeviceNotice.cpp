/*
 * Carries display records to the main window as JSON text inside a window message.
 */
#include "DeviceNotice.h"

#include "shell/WindowMessage.h"

void NotifyMainWindow(const DeviceInfo& record)
{
    const std::string text = DeviceInfoText(record);
    // The lParam points into a local string, so it is valid only until the send returns.
    SendWindowMessage(MainWindowTarget(), WM_DEVICE_NOTICE, 1, reinterpret_cast<std::intptr_t>(text.c_str()));
}

std::string NoticeText(std::intptr_t lParam)
{
    const auto* text = reinterpret_cast<const char*>(lParam);
    return text ? std::string(text) : std::string();
}
