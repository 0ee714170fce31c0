#pragma once

#include "DeviceInfo.h"
#include "ModelTable.h"

#include <QString>

#include <string>

// Simulated displays live at 127.x.x.x: they answer from their record and never touch the network.
bool IsSimulatedAddress(const std::string& ip);

// Numbers the simulated displays of this run: 1 for the first, then one more for each added.
class VirtualDeviceCounter final {
public:
    int current() const { return m_next; }
    void advance() { ++m_next; }

private:
    int m_next = 1;
};

// The name offered for the n-th simulated display: "Dummy Device", then "Dummy Device 2", ...
QString SuggestedVirtualDeviceName(int number);

// The record of the n-th simulated display of a model.
DeviceInfo MakeVirtualDevice(int number, const ModelEntry& model, const std::string& name);
