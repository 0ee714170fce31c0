#pragma once

#include "GroupCommands.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class DeviceQueue;

// Queues the steps on one display's queue, pauses included. Each request is a write: it still goes when
// `owner` is gone. `done(answered)` runs on the GUI thread after the last request, while `owner` exists;
// at once when there is no request.
void PostDeviceSteps(
    DeviceQueue& queue, QObject* owner, const DeviceSteps& steps, std::function<void(bool answered)> done = {});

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
