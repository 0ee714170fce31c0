#include "WindowMessage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <condition_variable>
#include <memory>

namespace {

const QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Where a queued send waits for its answer.
class Reply {
public:
    void finish(std::intptr_t value)
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_value = value;
        m_finished = true;
        m_changed.notify_all();
    }
    std::intptr_t wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_finished; });
        return m_value;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    std::intptr_t m_value = 0;
};

// Carries one queued send. Its destruction always releases the sender, also when the receiver is
// deleted before the event was delivered (Qt drops the posted events of a deleted object). The reply is
// shared: the sender may return and go as soon as the result is in, while the event still lives.
class MessageEvent final : public QEvent {
public:
    // The job lives on the sender's stack, which waits until the reply is finished.
    MessageEvent(const std::function<std::intptr_t()>* job, std::shared_ptr<Reply> reply)
        : QEvent(kMessageEventType),
          m_job(job),
          m_reply(std::move(reply))
    {
    }
    ~MessageEvent() override { m_reply->finish(0); }
    void run(bool attached) { m_reply->finish(attached ? (*m_job)() : 0); }

private:
    const std::function<std::intptr_t()>* m_job;
    std::shared_ptr<Reply> m_reply;
};

} // namespace

namespace {

std::mutex g_mainMutex;
WindowHandle g_mainWindow;

} // namespace

// Lives on the owner's thread as its child, so it dies with the owner.
class MessageReceiver final : public QObject {
public:
    MessageReceiver(QObject* owner, std::shared_ptr<MessageTarget> target) : QObject(owner), m_target(std::move(target))
    {
    }
    ~MessageReceiver() override { m_target->detach(); }

    bool event(QEvent* event) override
    {
        if (event->type() != kMessageEventType)
            return QObject::event(event);
        static_cast<MessageEvent*>(event)->run(m_target->isAttached());
        return true;
    }

private:
    std::shared_ptr<MessageTarget> m_target;
};

MessageTarget::MessageTarget(Handler handler) : m_handler(std::move(handler)) { }

std::shared_ptr<MessageTarget> MessageTarget::create(QObject* owner, Handler handler)
{
    auto target = std::make_shared<MessageTarget>(std::move(handler));
    auto* receiver = new MessageReceiver(owner, target);
    std::lock_guard lock(target->m_mutex);
    target->m_receiver = receiver;
    return target;
}

void MessageTarget::detach()
{
    std::lock_guard lock(m_mutex);
    m_receiver = nullptr;
}

bool MessageTarget::isAttached() const
{
    std::lock_guard lock(m_mutex);
    return m_receiver != nullptr;
}

std::intptr_t MessageTarget::send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return call([&] { return m_handler(message, wParam, lParam); });
}

std::intptr_t MessageTarget::call(const std::function<std::intptr_t()>& job)
{
    const auto reply = std::make_shared<Reply>();
    bool direct = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_receiver)
            return 0;
        direct = m_receiver->thread() == QThread::currentThread();
        // Posting under the lock keeps the receiver alive until the event is queued.
        if (!direct)
            QCoreApplication::postEvent(m_receiver, new MessageEvent(&job, reply));
    }
    // On the owner's thread nothing can destroy the receiver behind our back, and the job runs without
    // the lock so that it may send again (nested messages).
    if (direct)
        return job();
    return reply->wait();
}

std::intptr_t SendWindowMessage(
    const WindowHandle& target, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return target ? target->send(message, wParam, lParam) : 0;
}

void SetMainWindowTarget(WindowHandle target)
{
    std::lock_guard lock(g_mainMutex);
    g_mainWindow = std::move(target);
}

WindowHandle MainWindowTarget()
{
    std::lock_guard lock(g_mainMutex);
    return g_mainWindow;
}

bool RunOnWindowThread(const WindowHandle& target, const std::function<void()>& work)
{
    if (!target)
        return false;
    return target->call([&] {
        work();
        return std::intptr_t{1};
    }) == 1;
}
