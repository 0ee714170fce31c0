#pragma once

#include "WatchConfig.h"

#include <QDateTime>
#include <QString>

#include <vector>

// "Send Test Alert": one alert through every channel the settings name, to see which of them work before a
// display goes dark. Blocks for up to one channel's time-out each (5 s).
struct ChannelTry {
    QString channel; // "notification", "webhook", "email"
    enum class Outcome { Sent, Failed, NotAvailable } outcome = Outcome::NotAvailable;
    QString message; // why it failed or is not available
};

std::vector<ChannelTry> SendTestAlert(const WatchConfig& config, const QDateTime& now);

// The webhook body of a test alert: event "test", the display fields empty.
std::string TestAlertBody(const QDateTime& now);

// "sent", "failed", "not available".
const char* ChannelOutcomeKey(ChannelTry::Outcome outcome);
