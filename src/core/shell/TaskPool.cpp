/*
 * Runs tasks on a bounded, growing set of worker threads that share one mutex, one condition
 * variable, a FIFO queue and a time-ordered map of delayed tasks. Submitting queues a task and
 * starts a worker when queued tasks outnumber idle workers and the pool has room. Delayed tasks
 * need no timer thread: every worker that holds the lock moves due ones into the queue. An idle
 * worker waits until it is notified, or until the earliest delayed task falls due. m_idle counts
 * the workers waiting right now, and the start decisions compare against it.
 */
#include "TaskPool.h"

#include "Log.h"

#include <system_error>

TaskPool::TaskPool(int mostWorkers) : m_mostWorkers(mostWorkers)
{
    // startWorker only adds a thread while the count is below m_mostWorkers, so this reservation
    // covers every thread the pool will hold.
    m_workers.reserve(static_cast<size_t>(mostWorkers));
}

TaskPool::~TaskPool()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock, so a worker that wakes from the notification below sees
        // it before it takes anything else.
        m_stopping = true;
        // Clearing both containers here drops pending tasks. Workers check m_stopping at the top
        // of each loop turn, so a task already running still finishes before join returns.
        m_queue.clear();
        m_later.clear();
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void TaskPool::submit(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(task));
        // Called after the push, so the new task is counted. With one idle worker and an empty
        // queue, the size becomes 1, and 1 > 1 is false, so no thread starts and notify_one wakes
        // the idle worker instead.
        startWorkerIfAllBusy();
    }
    m_wake.notify_one();
}

void TaskPool::submitAfter(std::chrono::milliseconds delay, Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_later.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
        keepWatcher();
    }
    // Every idle worker looks again at what is due next.
    m_wake.notify_all();
}

int TaskPool::workers() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_workers.size());
}

void TaskPool::startWorkerIfAllBusy()
{
    // With 0 idle workers and 2 queued tasks, 2 > 0 starts one worker, as long as fewer than
    // m_mostWorkers exist.
    if (static_cast<int>(m_queue.size()) > m_idle && static_cast<int>(m_workers.size()) < m_mostWorkers)
        startWorker();
}

// Delayed tasks are queued by an idle worker when they are due; with every worker busy, one more is started
// for it while the pool has room.
void TaskPool::keepWatcher()
{
    if (!m_later.empty() && m_idle == 0 && static_cast<int>(m_workers.size()) < m_mostWorkers)
        startWorker();
}

void TaskPool::startWorker()
{
    try {
        // The new thread starts in workerLoop, which first locks m_mutex. Since every caller here
        // holds that lock, the thread waits until the caller releases it.
        m_workers.emplace_back([this] { workerLoop(); });
    } catch (const std::system_error& error) {
        // On failure no thread is added, and the tasks stay queued for the existing workers.
        LogErr("no thread for the pool, the ones there take the work: ", error.what());
    }
}

void TaskPool::queueDueTasks()
{
    const Due now = std::chrono::steady_clock::now();
    // The multimap is ordered by due time, so begin() is the earliest entry and the loop stops at
    // the first one not yet due. Entries with the same due time come out in the order they were
    // added.
    while (!m_later.empty() && m_later.begin()->first <= now) {
        m_queue.push_back(std::move(m_later.begin()->second));
        m_later.erase(m_later.begin());
        // Each task moved over may justify one more worker, exactly as a submitted task would.
        startWorkerIfAllBusy();
    }
}

void TaskPool::workerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopping)
            return;
        // This runs on every loop turn, including after a timed wake-up, so a delayed task reaches
        // the queue as soon as any worker holds the lock.
        queueDueTasks();
        if (!m_queue.empty()) {
            Task task = std::move(m_queue.front());
            m_queue.pop_front();
            // An empty task ends its worker.
            if (!task)
                return;
            // Another idle worker takes what is left meanwhile.
            if (!m_queue.empty())
                m_wake.notify_one();
            // This worker is about to be busy, so if delayed tasks remain and no one is idle,
            // another worker may be needed to watch them.
            keepWatcher();
            // The task runs without the lock, so submitters and other workers are not blocked by
            // it.
            lock.unlock();
            task();
            // The task and its captures are destroyed before relocking, so their destructors never
            // run while the pool mutex is held.
            task = nullptr;
            lock.lock();
            continue;
        }
        // The worker is counted idle only while it waits; spurious wake-ups just go round the loop
        // again.
        ++m_idle;
        if (m_later.empty())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, m_later.begin()->first);
        --m_idle;
    }
}

TaskPool& ProcessTaskPool()
{
    // C++ initialises a function-local static once, even when the first callers race, so every
    // caller gets the same pool.
    static TaskPool* pool = new TaskPool(3);
    return *pool;
}

void SubmitTask(TaskPool::Task task)
{
    ProcessTaskPool().submit(std::move(task));
}

TaskPool& DisplayTaskPool()
{
    static TaskPool* pool = new TaskPool(kMostDisplayThreads);
    return *pool;
}
