/*
 * Passes WM_PROGRESS codes as wParam and the text's address as lParam, valid only while the send
 * waits.
 */
#include "Progress.h"

void SendProgress(const WindowHandle& window, int code, const QString& text)
{
    SendWindowMessage(window, WM_PROGRESS, static_cast<std::uintptr_t>(code), reinterpret_cast<std::intptr_t>(&text));
}

QString ProgressText(std::intptr_t lParam)
{
    const auto* text = reinterpret_cast<const QString*>(lParam);
    return text ? *text : QString();
}
