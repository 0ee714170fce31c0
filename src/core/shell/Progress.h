#pragma once

#include "WindowMessage.h"

#include <QString>

// Progress codes carried by WM_PROGRESS: 0..100 set the bar, these two finish the work.
inline constexpr int kProgressFinishedWithMessage = 240; // show the text and a Close button
inline constexpr int kProgressFinished = 255; // close at once

// Implemented by the owner of work that runs behind the progress dialog.
class CProgressBarHandler {
public:
    virtual ~CProgressBarHandler() = default;
    // The dialog hands over itself as the target of the work's WM_PROGRESS messages.
    virtual void SetProgressWindow(WindowHandle window) = 0;
    // Starts the work on the task pool and returns at once; the work must end with code 240 or 255.
    virtual void StartTask(void* argument) = 0;
};

// Sends WM_PROGRESS and waits until the dialog has handled it; lParam points at the text for the call.
void SendProgress(const WindowHandle& window, int code, const QString& text);

// The text of a WM_PROGRESS message, on the receiving side.
QString ProgressText(std::intptr_t lParam);
