#include "TaskPool.h"

TaskPool::TaskPool(int workerCount)
{
    m_workers.reserve(static_cast<size_t>(workerCount));
    for (int i = 0; i < workerCount; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
}

TaskPool::~TaskPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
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
    }
    m_wake.notify_one();
}

void TaskPool::workerLoop()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // An empty task ends its worker.
        if (!task)
            return;
        task();
    }
}

TaskPool& ProcessTaskPool()
{
    static TaskPool* pool = new TaskPool(3);
    return *pool;
}

void SubmitTask(TaskPool::Task task)
{
    ProcessTaskPool().submit(std::move(task));
}
