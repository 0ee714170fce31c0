/*
 * Queues the requests and pauses of group commands on per-display queues and reports, from the
 * last request's callback, how each display took them. PostStepsForOutcome is the core.
 * PostDeviceSteps folds its outcome into answered or not, and PostMemberSteps runs that for many
 * displays at once and collects the serial numbers of those that did not end in Done.
 */
#include "MemberRequests.h"

#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"

#include <memory>

StepsOutcome OutcomeOfExchanges(int unanswered, int silent)
{
    // No answer outranks a refusal: silent 1 with unanswered 3 gives NoAnswer, silent 0 with
    // unanswered 2 gives Refused, and both 0 give Done.
    if (silent > 0)
        return StepsOutcome::NoAnswer;
    return unanswered > 0 ? StepsOutcome::Refused : StepsOutcome::Done;
}

void PostStepsForOutcome(
    DeviceQueue& queue, QObject* owner, const DeviceSteps& steps, std::function<void(StepsOutcome)> done)
{
    std::size_t last = steps.size();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].request)
            last = i;
    }
    // With no request at all, the pauses are not queued either and `done` gets Done at once.
    if (last == steps.size()) {
        if (done)
            done(StepsOutcome::Done);
        return;
    }
    struct Exchanges {
        int unanswered = 0;
        int silent = 0;
    };
    // Shared by every request's callback, so the counts add up over all of the steps.
    auto all = std::make_shared<Exchanges>();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const DeviceStep& step = steps[i];
        if (!step.request) {
            queue.pause(step.pauseMs);
            continue;
        }
        queue.post(
            owner,
            [request = step.request](CTerminalInterfaceEx& device) {
                request(device);
                return Exchanges{device.unansweredExchanges(), device.silentExchanges()};
            },
            [all, done = i == last ? done : nullptr](Exchanges these, bool) {
                all->unanswered += these.unanswered;
                all->silent += these.silent;
                if (!done)
                    return;
                done(OutcomeOfExchanges(all->unanswered, all->silent));
            });
    }
}

void PostDeviceSteps(
    DeviceQueue& queue, QObject* owner, const DeviceSteps& steps, std::function<void(bool answered)> done)
{
    PostStepsForOutcome(queue, owner, steps, [done = std::move(done)](StepsOutcome outcome) {
        if (done)
            done(outcome == StepsOutcome::Done);
    });
}

void PostMemberSteps(
    QObject* owner, std::vector<MemberSteps> members, std::function<void(std::vector<std::string> silent)> done)
{
    struct Batch {
        std::size_t waiting = 0;
        std::vector<bool> answered;
        std::vector<std::string> sns;
    };
    auto batch = std::make_shared<Batch>();
    batch->waiting = members.size();
    // Every member starts as answered, and finishOne overwrites its own slot; the call that brings
    // `waiting` to zero builds the list. A refusal lands there too, since PostDeviceSteps reports
    // only Done as answered.
    batch->answered.assign(members.size(), true);
    for (const MemberSteps& member : members)
        batch->sns.push_back(member.sn);
    auto finishOne = [batch, done](std::size_t index, bool answered) {
        batch->answered[index] = answered;
        if (--batch->waiting > 0 || !done)
            return;
        std::vector<std::string> silent;
        for (std::size_t i = 0; i < batch->sns.size(); ++i) {
            if (!batch->answered[i])
                silent.push_back(batch->sns[i]);
        }
        done(std::move(silent));
    };
    // Without this, an empty batch would post nothing and `done` would never run.
    if (members.empty()) {
        if (done)
            done({});
        return;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        PostDeviceSteps(
            *members[i].queue, owner, members[i].steps, [finishOne, i](bool answered) { finishOne(i, answered); });
    }
}
