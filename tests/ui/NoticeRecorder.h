/*
 * While alive, sets a message target owned by its private QObject as the main window's target;
 * each message's lParam goes through NoticeText and ParseDeviceInfo into a DeviceInfo appended to
 * records, and the destructor clears the target again.
 */
#pragma once

#include "devices/DeviceInfo.h"
#include "devices/DeviceNotice.h"
#include "shell/WindowMessage.h"

#include <QObject>

#include <vector>

// Stands in for the main window and keeps the records it is sent.
class NoticeRecorder {
public:
    NoticeRecorder()
    {
        SetMainWindowTarget(MessageTarget::create(&m_owner, [this](unsigned, std::uintptr_t, std::intptr_t lParam) {
            DeviceInfo record;
            ParseDeviceInfo(NoticeText(lParam), record);
            records.push_back(record);
            return std::intptr_t{0};
        }));
    }
    ~NoticeRecorder() { SetMainWindowTarget({}); }
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;

    std::vector<DeviceInfo> records;

private:
    QObject m_owner;
};
