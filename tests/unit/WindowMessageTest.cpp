/*
 * Tests message targets that act as window handles. Each target is a handler tied to an owning
 * QObject. A send from the owner's thread calls the handler directly, while a send from a worker
 * blocks until the GUI thread, pumping events, runs it. Once the owner is destroyed or the target
 * detached, sends return 0 and work is refused, even for a sender already waiting. The last test
 * routes a device record through the global main-window target.
 */
#include "shell/WindowMessage.h"
#include "devices/DeviceNotice.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <future>
#include <thread>

namespace {

// What a handler saw, copied out for checks after the send; text copies the string lParam pointed
// to.
struct Received {
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::string text;
    QThread* thread = nullptr;
};

// Runs the GUI thread's event loop until the future is ready.
template <typename T> T WaitWhileProcessingEvents(std::future<T>& future)
{
    QElapsedTimer timer;
    timer.start();
    // Pumps in 1 ms steps so queued sends reach their handlers; after five seconds it stops
    // pumping and get() just blocks.
    while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    return future.get();
}

TEST(WindowMessageTest, FromTheOwnersThreadTheHandlerRunsDirectlyAndMayNest)
{
    QObject owner;
    // Declared before create: the handler captures it by reference and sends to its own target.
    WindowHandle target;
    std::vector<unsigned> seen;
    target = MessageTarget::create(&owner, [&](unsigned message, std::uintptr_t wParam, std::intptr_t) {
        seen.push_back(message);
        if (message == WM_DEVICE_NOTICE)
            return SendWindowMessage(target, WM_PROGRESS, wParam + 1, 0) + 100;
        return static_cast<std::intptr_t>(wParam);
    });
    // Worked: the notice with wParam 1 sends a nested progress with 2, which comes back as 2, and
    // 2 + 100 = 102.
    EXPECT_EQ(SendWindowMessage(target, WM_DEVICE_NOTICE, 1, 0), 102);
    EXPECT_EQ(seen, (std::vector<unsigned>{WM_DEVICE_NOTICE, WM_PROGRESS}));
}

TEST(WindowMessageTest, FromAWorkerTheSenderWaitsForTheOwnersThread)
{
    QObject owner;
    Received received;
    std::atomic<bool> handled{false};
    const WindowHandle target
        = MessageTarget::create(&owner, [&](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
              // The worker's local text is still alive here because its send is blocked until this
              // handler returns.
              received = {message, wParam, reinterpret_cast<const char*>(lParam), QThread::currentThread()};
              handled = true;
              return std::intptr_t{7};
          });
    std::future<std::intptr_t> result = std::async(std::launch::async, [&] {
        const std::string text = "lives only for the call";
        const std::intptr_t answer
            = SendWindowMessage(target, WM_DEVICE_UPDATED, 0x20, reinterpret_cast<std::intptr_t>(text.c_str()));
        // The handler has finished by the time the send returns.
        return handled ? answer : -1;
    });
    // This thread must process events for the worker's queued send to be handled at all.
    EXPECT_EQ(WaitWhileProcessingEvents(result), 7);
    EXPECT_EQ(received.message, WM_DEVICE_UPDATED);
    EXPECT_EQ(received.wParam, 0x20u);
    EXPECT_EQ(received.text, "lives only for the call");
    EXPECT_EQ(received.thread, QCoreApplication::instance()->thread());
}

TEST(WindowMessageTest, SendingToATargetThatIsGoneDoesNothing)
{
    bool called = false;
    auto owner = std::make_unique<QObject>();
    const WindowHandle target = MessageTarget::create(owner.get(), [&](unsigned, std::uintptr_t, std::intptr_t) {
        called = true;
        return std::intptr_t{1};
    });
    owner.reset();
    EXPECT_FALSE(target->isAttached());
    EXPECT_EQ(SendWindowMessage(target, WM_PROGRESS, 1, 0), 0);
    // The worker path must not queue a message that no handler will ever take.
    std::async(std::launch::async, [&] { EXPECT_EQ(SendWindowMessage(target, WM_PROGRESS, 1, 0), 0); }).get();
    EXPECT_EQ(SendWindowMessage(WindowHandle(), WM_PROGRESS, 1, 0), 0);
    EXPECT_FALSE(called);
}

TEST(WindowMessageTest, DetachedTargetAnswersWorkersAtOnce)
{
    QObject owner;
    const WindowHandle target
        = MessageTarget::create(&owner, [](unsigned, std::uintptr_t, std::intptr_t) { return std::intptr_t{1}; });
    target->detach();
    // No event loop runs here: a send that waited would hang the test.
    std::async(std::launch::async, [&] { EXPECT_EQ(SendWindowMessage(target, WM_PROGRESS, 1, 0), 0); }).get();
}

TEST(WindowMessageTest, AWaitingSenderIsReleasedWhenTheOwnerGoes)
{
    bool called = false;
    auto owner = std::make_unique<QObject>();
    const WindowHandle target = MessageTarget::create(owner.get(), [&](unsigned, std::uintptr_t, std::intptr_t) {
        called = true;
        return std::intptr_t{1};
    });
    std::promise<void> posted;
    std::future<std::intptr_t> result = std::async(std::launch::async, [&] {
        posted.set_value();
        return SendWindowMessage(target, WM_PROGRESS, 1, 0);
    });
    // Waits until the worker is about to send, so the owner goes while that send is queued or
    // blocked.
    posted.get_future().wait();
    // Give the sender time to queue its message, then destroy the owner without delivering it.
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready && target->isAttached())
        owner.reset();
    EXPECT_EQ(result.get(), 0);
    EXPECT_FALSE(called);
}

TEST(WindowMessageTest, WorkRunsOnTheWindowsThreadOnlyWhileItExists)
{
    auto owner = std::make_unique<QObject>();
    const WindowHandle target
        = MessageTarget::create(owner.get(), [](unsigned, std::uintptr_t, std::intptr_t) { return std::intptr_t{0}; });
    QThread* ranOn = nullptr;
    std::future<bool> ran = std::async(
        std::launch::async, [&] { return RunOnWindowThread(target, [&] { ranOn = QThread::currentThread(); }); });
    EXPECT_TRUE(WaitWhileProcessingEvents(ran));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    // From the owner's thread the work runs at once, with no event processing.
    EXPECT_TRUE(RunOnWindowThread(target, [] {})) << "directly on the window's own thread";

    owner.reset();
    bool later = false;
    EXPECT_FALSE(RunOnWindowThread(target, [&] { later = true; }));
    EXPECT_FALSE(RunOnWindowThread(WindowHandle(), [&] { later = true; }));
    EXPECT_FALSE(later);
}

TEST(WindowMessageTest, NotifyMainWindowSendsTheRecordsJsonText)
{
    QObject owner;
    Received received;
    SetMainWindowTarget(
        MessageTarget::create(&owner, [&](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
            // NoticeText turns lParam back into the notice's text, which must equal DeviceInfoText
            // of the same record.
            received = {message, wParam, NoticeText(lParam), QThread::currentThread()};
            return std::intptr_t{0};
        }));
    DeviceInfo record;
    record.sn = "LX1";
    record.action = ActionFound;
    std::future<void> done = std::async(std::launch::async, [&] { NotifyMainWindow(record); });
    QElapsedTimer timer;
    timer.start();
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    // Cleared before the owner goes out of scope, so the last call finds no main window.
    SetMainWindowTarget({});
    EXPECT_EQ(received.message, WM_DEVICE_NOTICE);
    EXPECT_EQ(received.wParam, 1u);
    EXPECT_EQ(received.text, DeviceInfoText(record));

    NotifyMainWindow(record); // no main window: nothing happens
}

} // namespace
