#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Worker threads taking tasks first in, first out. Tasks report through window messages; there is
// no result, cancellation or waiting. The process-wide pool lives until the process ends.
class TaskPool final {
public:
    using Task = std::function<void()>;

    explicit TaskPool(int workerCount = 3);
    // Tells the workers to stop and joins them; queued tasks are dropped, running ones finish first.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void submit(Task task);

private:
    void workerLoop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

// The process-wide pool of three workers, made on first use and never destroyed: its workers may
// be blocked in a window message when the process ends.
TaskPool& ProcessTaskPool();
void SubmitTask(TaskPool::Task task);
