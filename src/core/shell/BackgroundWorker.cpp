/*
 * Runs work on one detached thread that shares a State with the worker through a shared_ptr, so
 * the state lives on while the loop runs after the worker is gone. run() puts the work in the
 * single pending slot under the mutex, then starts the thread the first time or wakes it after
 * that. The loop takes the slot and runs the work outside the lock. The destructor only sets
 * stopping and wakes the loop.
 */
#include "BackgroundWorker.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>
#include <thread>

struct BackgroundWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> pending;
    bool started = false;
    bool stopping = false;

    static void loop(const std::shared_ptr<State>& self)
    {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(self->mutex);
                // The predicate filters spurious wake-ups, and stopping is checked first, so a
                // piece still pending when the worker is destroyed never runs.
                self->wake.wait(lock, [&] { return self->stopping || self->pending; });
                if (self->stopping)
                    return;
                work = std::move(self->pending);
                self->pending = nullptr;
            }
            work();
        }
    }
};

BackgroundWorker::BackgroundWorker() : m_state(std::make_shared<State>()) { }

BackgroundWorker::~BackgroundWorker()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_one();
}

void BackgroundWorker::run(std::function<void()> work)
{
    bool start = false;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->pending = std::move(work);
        start = !m_state->started;
        m_state->started = true;
    }
    if (start)
        std::thread(&State::loop, m_state).detach();
    else
        m_state->wake.notify_one();
}

void PostToGuiThread(std::function<void()> job)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app)
        QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
}
