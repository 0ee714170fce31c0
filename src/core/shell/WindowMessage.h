#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

inline constexpr unsigned WM_USER_BASE = 0x0400;
inline constexpr unsigned WM_DEVICE_NOTICE = WM_USER_BASE + 100; // 1124
inline constexpr unsigned WM_PROGRESS = WM_USER_BASE + 101; // 1125
inline constexpr unsigned WM_DEVICE_UPDATED = WM_USER_BASE + 102; // 1126

class MessageReceiver;

// A window as seen by code on other threads: sending runs the window's handler on the window's own
// thread and waits for its result. A direct call when the sender is already on that thread (so nested
// sends work), a blocking queued call otherwise. Once the window is gone or detached, sends return 0.
class MessageTarget final : public std::enable_shared_from_this<MessageTarget> {
public:
    using Handler = std::function<std::intptr_t(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;

    // The handler runs on the owner's thread; the target detaches itself when the owner is destroyed.
    static std::shared_ptr<MessageTarget> create(QObject* owner, Handler handler);

    std::intptr_t send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // Runs the job on the owner's thread the same way and returns its result; 0 when the target is gone.
    std::intptr_t call(const std::function<std::intptr_t()>& job);

    // From here on every send returns 0 at once; senders already waiting are released when the owner goes.
    void detach();
    bool isAttached() const;

    explicit MessageTarget(Handler handler); // use create()

private:
    mutable std::mutex m_mutex;
    MessageReceiver* m_receiver = nullptr;
    Handler m_handler;
};

using WindowHandle = std::shared_ptr<MessageTarget>;

// Sending to an empty handle is a no-op returning 0.
std::intptr_t SendWindowMessage(
    const WindowHandle& target, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

// Runs work on the window's thread and waits for it, so a worker can read or update what the window
// owns without a race. False when the window is gone (the work did not run).
bool RunOnWindowThread(const WindowHandle& target, const std::function<void()>& work);

// The application's main window, the receiver of WM_DEVICE_NOTICE. Empty until the window registers.
void SetMainWindowTarget(WindowHandle target);
WindowHandle MainWindowTarget();
