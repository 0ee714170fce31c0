#include "MemberRequests.h"

#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"

#include <memory>

void PostDeviceSteps(
    DeviceQueue& queue, QObject* owner, const DeviceSteps& steps, std::function<void(bool answered)> done)
{
    std::size_t last = steps.size();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].request)
            last = i;
    }
    if (last == steps.size()) {
        if (done)
            done(true);
        return;
    }
    auto answeredAll = std::make_shared<bool>(true);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const DeviceStep& step = steps[i];
        if (!step.request) {
            queue.pause(step.pauseMs);
            continue;
        }
        std::function<void(bool)> finish = [answeredAll](bool answered) { *answeredAll = *answeredAll && answered; };
        if (i == last && done) {
            finish = [answeredAll, done](bool answered) { done(*answeredAll && answered); };
        }
        queue.post(
            owner, [request = step.request](CTerminalInterfaceEx& device) { request(device); }, std::move(finish));
    }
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
