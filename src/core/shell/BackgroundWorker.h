#pragma once

#include <functional>
#include <memory>

// One thread of its own taking one piece of work at a time, for work that may wait long (a display, an
// external program) and must never hold the caller. A piece given while another waits its turn takes
// that one's place. The thread is never joined: destroying the worker lets a piece under way finish and
// then the thread ends; what had not started is dropped.
class BackgroundWorker final {
public:
    BackgroundWorker();
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // The thread is started with the first piece.
    void run(std::function<void()> work);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Runs the job on the GUI thread once the event loop gets to it; callable from any thread. The job is
// queued on the application object, which outlives every window, so it must itself check that what it
// reaches still exists. Nothing runs when there is no application object.
void PostToGuiThread(std::function<void()> job);
