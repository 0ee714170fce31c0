#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Worker threads taking tasks first in, first out. Tasks report through window messages; there is
// no result, cancellation or waiting. A worker is started when a task finds all the others busy, up to
// the pool's most; started ones stay. A process-wide pool lives until the process ends.
class TaskPool final {
public:
    using Task = std::function<void()>;

    explicit TaskPool(int mostWorkers = 3);
    // Tells the workers to stop and joins them; queued tasks are dropped, running ones finish first.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void submit(Task task);
    // Queued once the delay has passed; no thread is held meanwhile.
    void submitAfter(std::chrono::milliseconds delay, Task task);
    int workers() const;

private:
    using Due = std::chrono::steady_clock::time_point;

    void workerLoop();
    // With the lock held.
    void startWorkerIfAllBusy();
    void startWorker();
    void keepWatcher();
    void queueDueTasks();

    const int m_mostWorkers;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    std::multimap<Due, Task> m_later;
    int m_idle = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

// The process-wide pool of three workers for work of the window (uploads, schedule writes, USB copies),
// made on first use and never destroyed: its workers may be blocked in a window message when the process
// ends.
TaskPool& ProcessTaskPool();
void SubmitTask(TaskPool::Task task);

// Threads that talk to displays, shared by every display's requests and refreshes however many displays
// there are. Made on first use and never destroyed, like the process pool.
constexpr int kMostDisplayThreads = 48;
TaskPool& DisplayTaskPool();
