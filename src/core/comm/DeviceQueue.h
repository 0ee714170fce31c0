#pragma once

#include "shell/Clock.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

class CTerminalInterfaceEx;
class DeviceItem;

// What a request does when one with the same key is queued or under way.
enum class DeviceRequestSame {
    Queue, // both go
    Replace, // it takes the queued one's place: a newer value of the same setting
    Skip, // it is dropped while the other is queued or under way: a periodic read
};
struct DeviceRequestOptions {
    std::string key;
    DeviceRequestSame same = DeviceRequestSame::Queue;
    bool read = false; // dropped when its owner is gone before its turn
    bool anyThread = false; // may run on a copy even for a simulated display (nothing to keep)
};

// One display's requests, one after the other, off the GUI thread: a window never waits on a display.
// Each request is a piece of work given a device access object bound to a copy of the record taken when
// its turn comes; its result comes back on the GUI thread to `done`, and only while the object that asked
// (the owner) still exists. Pauses between requests are queued like requests.
//
// A simulated display's state lives in its record, so its requests run on the GUI thread instead, still
// in turn and still answered through `done`; they never touch the network.
//
// A read whose owner is gone before its turn is dropped: nobody is left to show it. A write still goes,
// as the user asked for it. Nothing ever waits for the queue: destroying it drops what has not started,
// and a request under way finishes on its own.
//
// Every display's queue runs its requests on the displays' shared pool (DisplayTaskPool), one request of
// a queue at a time, so a fleet of any size costs a bounded number of threads; a pause holds none.
class DeviceQueue final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceQueue)

public:
    using Same = DeviceRequestSame;
    using Options = DeviceRequestOptions;
    static Options Read(std::string key = {}, Same same = Same::Queue) { return {std::move(key), same, true}; }
    static Options Setting(std::string key) { return {std::move(key), Same::Replace}; }

    // The record belongs to the GUI thread and outlives the queue. The device access objects get the clock,
    // which outlives even a request still under way when the queue goes.
    explicit DeviceQueue(DeviceItem& record, const Clock& clock = SystemClock(), QObject* parent = nullptr);
    ~DeviceQueue() override;

    DeviceItem& record() const { return m_record; }

    // `work(device)` runs in turn; `done(result, answered)` runs on the GUI thread afterwards while `owner`
    // exists. `answered` is false when any of the work's exchanges got no usable answer.
    template <typename Work, typename Done> void post(QObject* owner, Work work, Done done, Options options = {});
    template <typename Work> void post(QObject* owner, Work work, Options options = {});
    // The next request waits this long after the one before has finished.
    void pause(int ms);

    // Something is queued or under way.
    bool busy() const { return m_running || !m_jobs.empty(); }
    // The last request that talked to the display got no usable answer.
    bool silent() const { return m_silent; }

Q_SIGNALS:
    void busyChanged(bool busy);
    void silentChanged(bool silent);
    // After every request that talked to the display, and after its `done`: whether it got its answers.
    void talked(bool answered);

private:
    struct Job {
        std::function<void(CTerminalInterfaceEx&)> run; // empty for a pause
        std::function<void(bool answered)> finish; // GUI thread
        QPointer<QObject> owner;
        Options options;
        int pauseMs = 0;
    };

    void add(Job job);
    void next();
    void finished(const std::function<void(bool)>& finish, const QPointer<QObject>& owner, bool answered, bool talked);
    void setBusy(bool busy);

    DeviceItem& m_record;
    const Clock& m_clock;
    std::deque<Job> m_jobs;
    bool m_running = false;
    std::string m_runningKey;
    bool m_busy = false;
    bool m_silent = false;
    // Held only by the queue: a request handed to the pool runs only while it is there when its thread comes.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

// The queues of every display a window talks to, one per serial number, made on first use. The records
// belong to the window and outlive this, as does the clock the queues are given.
class DeviceQueues final {
public:
    explicit DeviceQueues(const Clock& clock = SystemClock()) : m_clock(clock) { }
    DeviceQueues(const DeviceQueues&) = delete;
    DeviceQueues& operator=(const DeviceQueues&) = delete;

    DeviceQueue& of(DeviceItem& record);

private:
    const Clock& m_clock;
    std::map<std::string, std::unique_ptr<DeviceQueue>> m_queues;
};

template <typename Work, typename Done> void DeviceQueue::post(QObject* owner, Work work, Done done, Options options)
{
    using Result = std::invoke_result_t<Work&, CTerminalInterfaceEx&>;
    Job job;
    job.owner = owner;
    job.options = std::move(options);
    if constexpr (std::is_void_v<Result>) {
        job.run = std::move(work);
        job.finish = [done = std::move(done)](bool answered) { done(answered); };
    } else {
        auto result = std::make_shared<std::optional<Result>>();
        job.run
            = [work = std::move(work), result](CTerminalInterfaceEx& device) mutable { result->emplace(work(device)); };
        job.finish = [done = std::move(done), result](bool answered) {
            if (*result)
                done(std::move(**result), answered);
        };
    }
    add(std::move(job));
}

template <typename Work> void DeviceQueue::post(QObject* owner, Work work, Options options)
{
    post(
        owner, [work = std::move(work)](CTerminalInterfaceEx& device) mutable { work(device); }, [](bool) {},
        std::move(options));
}
