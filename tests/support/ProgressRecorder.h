/*
 * Stands in for the progress dialog by handing out a window handle whose callback stores each
 * WM_PROGRESS as a Step of code and decoded text. Every other message is ignored and answered with
 * 0. finished() and runs() only read the stored steps, in the order they came.
 */
#pragma once

#include "shell/Progress.h"
#include "shell/WindowMessage.h"

#include <QObject>

#include <ostream>
#include <string>
#include <vector>

// Stands in for the progress dialog: keeps every WM_PROGRESS it is sent.
class ProgressRecorder {
public:
    struct Step {
        int code = 0;
        std::string text;
        bool operator==(const Step&) const = default;
        friend void PrintTo(const Step& step, std::ostream* out) { *out << step.code << " \"" << step.text << '"'; }
    };

    ProgressRecorder()
        : window(MessageTarget::create(&m_owner, [this](unsigned message, std::uintptr_t code, std::intptr_t lParam) {
              if (message == WM_PROGRESS)
                  steps.push_back({static_cast<int>(code), ProgressText(lParam).toStdString()});
              return std::intptr_t{0};
          }))
    {
    }
    ProgressRecorder(const ProgressRecorder&) = delete;
    ProgressRecorder& operator=(const ProgressRecorder&) = delete;

    // The recorder counts as finished once the last step's code is kProgressFinishedWithMessage or
    // above.
    bool finished() const { return !steps.empty() && steps.back().code >= kProgressFinishedWithMessage; }
    // The texts in order, each once, with the code of the last step of each run.
    std::vector<Step> runs() const
    {
        std::vector<Step> result;
        for (const Step& step : steps) {
            // A step merges into the previous entry only when its text repeats and it is not a
            // finishing code. For example (10,"Copy"), (50,"Copy"), (20,"Send") gives (50,"Copy"),
            // (20,"Send"). A finishing step with the same text stays as its own entry.
            if (!result.empty() && result.back().text == step.text && step.code < kProgressFinishedWithMessage)
                result.back().code = step.code;
            else
                result.push_back(step);
        }
        return result;
    }

    std::vector<Step> steps;

private:
    // Declared before window, so it is constructed before MessageTarget::create receives its
    // address, since members are built in declaration order.
    QObject m_owner;

public:
    WindowHandle window;
};
