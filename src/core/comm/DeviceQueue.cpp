/*
 * Runs one display's requests strictly one at a time in the order they were added, with pauses
 * queued as entries that hold no thread. add applies the key rules and starts the queue from the
 * event loop. next drops stale reads, then runs a pause on a timer, a simulated request on the GUI
 * thread, or anything else on the shared pool against a copy of the record. finished updates the
 * silent state, calls done while its owner lives and starts the next request; m_running guards the
 * single request under way.
 */
#include "DeviceQueue.h"

#include "CTerminalInterfaceEx.h"
#include "devices/DeviceItem.h"
#include "devices/VirtualDevice.h"
#include "shell/BackgroundWorker.h"
#include "shell/TaskPool.h"

#include <QTimer>

DeviceQueue::DeviceQueue(DeviceItem& record, const Clock& clock, QObject* parent)
    : QObject(parent),
      m_record(record),
      m_clock(clock)
{
}

// A pool thread may be waiting on a display; it goes on after that exchange.
DeviceQueue::~DeviceQueue() = default;

void DeviceQueue::add(Job job)
{
    const Options& options = job.options;
    // A queued request with the same key is kept under Skip, dropping the new one so its done
    // never runs, or overwritten in place under Replace, keeping its turn. With none queued, Skip
    // also drops it while the same key runs, and Replace appends it after the running one.
    if (!options.key.empty() && options.same != Same::Queue) {
        const bool runningSame = m_running && m_runningKey == options.key;
        for (Job& queued : m_jobs) {
            if (queued.options.key != options.key)
                continue;
            if (options.same == Same::Skip)
                return;
            queued = std::move(job);
            return;
        }
        if (runningSame && options.same == Same::Skip)
            return;
    }
    m_jobs.push_back(std::move(job));
    setBusy(true);
    // Taken from the event loop, so that a caller's own widgets are set before any answer comes.
    if (!m_running)
        QTimer::singleShot(0, this, &DeviceQueue::next);
}

void DeviceQueue::pause(int ms)
{
    // An empty run marks a pause; with no key it is always queued.
    Job job;
    job.pauseMs = ms;
    add(std::move(job));
}

void DeviceQueue::next()
{
    // Timers posted by several adds before the first fires land here while a request runs and
    // return at once.
    if (m_running)
        return;
    // Reads whose owner has gone are dropped only as they reach the front; pauses and writes never
    // are.
    while (!m_jobs.empty() && m_jobs.front().run && m_jobs.front().options.read && !m_jobs.front().owner)
        m_jobs.pop_front();
    if (m_jobs.empty()) {
        setBusy(false);
        return;
    }
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_running = true;
    m_runningKey = job.options.key;

    if (!job.run) {
        QTimer::singleShot(job.pauseMs, this, [this] {
            m_running = false;
            m_runningKey.clear();
            next();
        });
        return;
    }
    // Runs synchronously against the shared record, so its writes stay. Because talked is false,
    // it leaves the silent state and the talked signal alone, and finished starts the next request
    // within this same call.
    if (IsSimulatedAddress(m_record.ip) && !job.options.anyThread) {
        CTerminalInterfaceEx device(&m_record, m_clock);
        job.run(device);
        finished(job.finish, job.owner, device.unansweredExchanges() == 0, false);
        return;
    }
    // The pool gets the record as it is now and its own access object; the answer finds this queue only if
    // it still exists.
    auto copy = std::make_shared<DeviceItem>(m_record);
    DisplayTaskPool().submit(
        [self = QPointer<DeviceQueue>(this), alive = std::weak_ptr<const bool>(m_alive), run = std::move(job.run),
            finish = std::move(job.finish), owner = job.owner, copy, clock = &m_clock]() mutable {
            // m_alive dies with the queue, so a request whose thread comes after that does
            // nothing.
            if (alive.expired())
                return;
            CTerminalInterfaceEx device(copy.get(), *clock);
            run(device);
            // Destroys the work and what it captured on the pool thread, before the answer is
            // posted.
            run = nullptr;
            const bool answered = device.unansweredExchanges() == 0;
            PostToGuiThread([self, finish = std::move(finish), owner, answered] {
                if (self)
                    self->finished(finish, owner, answered, true);
            });
        });
}

void DeviceQueue::finished(
    const std::function<void(bool)>& finish, const QPointer<QObject>& owner, bool answered, bool talked)
{
    m_running = false;
    m_runningKey.clear();
    // Flips and signals only on a change: silent and now answered clears it, while not silent and
    // now unanswered sets it.
    if (talked && m_silent == answered) {
        m_silent = !answered;
        Q_EMIT silentChanged(m_silent);
    }
    // A request posted with no owner, or whose owner is gone, completes without its done.
    if (owner && finish)
        finish(answered);
    if (talked)
        Q_EMIT this->talked(answered);
    next();
}

void DeviceQueue::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

DeviceQueue& DeviceQueues::of(DeviceItem& record)
{
    std::unique_ptr<DeviceQueue>& queue = m_queues[record.sn];
    // A different record object under the same serial number replaces the queue, which drops the
    // old queue's unstarted requests.
    if (!queue || &queue->record() != &record)
        queue = std::make_unique<DeviceQueue>(record, m_clock);
    return *queue;
}
