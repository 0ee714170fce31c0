#pragma once

#include "GroupCommands.h"

#include "comm/DeviceQueue.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Queues the steps on one display's queue, pauses included. Each request is a write: it still goes when
// `owner` is gone. `done(answered)` runs on the GUI thread after the last request, while `owner` exists;
// at once when there is no request.
void PostDeviceSteps(
    DeviceQueue& queue, QObject* owner, const DeviceSteps& steps, std::function<void(bool answered)> done = {});

// How a display took a piece of work: every exchange answered; some got no answer at all; or all were
// answered but some with a refusal (a status other than 2xx) or a reply that cannot be read.
enum class StepsOutcome { Done, NoAnswer, Refused };
// From a device access object's counts (CTerminalInterface::unansweredExchanges, silentExchanges).
StepsOutcome OutcomeOfExchanges(int unanswered, int silent);

// As PostDeviceSteps, telling a display that did not answer from one that refused.
void PostStepsForOutcome(
    DeviceQueue& queue, QObject* owner, const DeviceSteps& steps, std::function<void(StepsOutcome)> done);

// One display's share of a group command.
struct MemberSteps {
    DeviceQueue* queue = nullptr;
    std::string sn;
    DeviceSteps steps;
};

// Every member's steps on its own queue, the members side by side; `done` gets the serial numbers of the
// members that did not answer every request (in the given order) once all have finished.
void PostMemberSteps(
    QObject* owner, std::vector<MemberSteps> members, std::function<void(std::vector<std::string> silent)> done);

// Asks each display the same read through its queue, side by side. `done(results, answered)` runs once all
// have answered: the results in the queues' order, a default result for a null queue (a member that is not
// online), and whether every display (null ones included) gave a usable answer. At once when no queue is
// there.
template <typename Read, typename Done>
void ReadFromEach(QObject* owner, const std::vector<DeviceQueue*>& queues, Read read, Done done)
{
    using Result = std::decay_t<std::invoke_result_t<Read&, CTerminalInterfaceEx&>>;
    struct Batch {
        std::size_t waiting = 0;
        bool answered = true;
        std::vector<Result> results;
    };
    auto batch = std::make_shared<Batch>();
    batch->results.resize(queues.size());
    for (DeviceQueue* queue : queues) {
        if (queue)
            ++batch->waiting;
        else
            batch->answered = false;
    }
    if (batch->waiting == 0) {
        done(std::move(batch->results), batch->answered);
        return;
    }
    for (std::size_t i = 0; i < queues.size(); ++i) {
        if (!queues[i])
            continue;
        queues[i]->post(
            owner, read,
            [batch, i, done](Result result, bool answered) {
                batch->results[i] = std::move(result);
                batch->answered = batch->answered && answered;
                if (--batch->waiting == 0)
                    done(std::move(batch->results), batch->answered);
            },
            DeviceQueue::Read());
    }
}
