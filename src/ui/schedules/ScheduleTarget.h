#pragma once

#include "devices/DeviceItem.h"

#include <vector>

class DeviceQueue;

// Whose schedule the editor shows: one display, or every member of a group.
struct ScheduleTarget {
    // The display whose clock is shown, and in single mode whose schedule is read and written; may be
    // null in group mode when no member is online.
    DeviceQueue* display = nullptr;
    bool group = false;
    // Group mode: every member in order (its live record when online, else as stored) and, at the same
    // position, the queue of a member that is online (null for one that is not).
    std::vector<DeviceItem> members;
    std::vector<DeviceQueue*> memberQueues;
};
