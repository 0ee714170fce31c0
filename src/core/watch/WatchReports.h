#pragma once

#include "AlertPolicy.h"
#include "comm/CHttpClient.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the watcher hands to others: the metrics page monitoring systems scrape, and the body of a webhook.

// One display as the metrics page shows it. The labels come from its discovery record and, when present,
// its location and tags.
struct DisplayMetrics {
    std::string sn;
    std::string name;
    std::string address;
    std::string model;
    QString location;
    QStringList tags;
    bool up = false;
    QDateTime lastSeen; // invalid: never seen
    std::optional<int> brightness; // percent, when read
};

// How many alerts went out through a channel ("notification", "webhook", "email"), by result ("sent",
// "failed").
struct AlertCount {
    std::string channel;
    std::string result;
    long long count = 0;
};

// The Prometheus text exposition format (version 0.0.4): lumaslab_display_up,
// lumaslab_display_last_seen_timestamp_seconds and lumaslab_display_brightness_percent per display,
// lumaslab_discovery_round_seconds (the last round, when there was one) and lumaslab_alerts_total.
std::string MetricsText(const std::vector<DisplayMetrics>& displays, std::optional<double> lastRoundSeconds,
    const std::vector<AlertCount>& alerts);

// A label value as the format wants it: backslash, double quote and line feed escaped; bytes that are not
// UTF-8 replaced.
std::string MetricsLabelValue(std::string_view text);

// "lost", "back", "digest".
const char* AlertEventKey(AlertPolicy::Alert::Kind kind);

// The webhook's JSON document:
//   {"event":"lost","sn":"…","name":"…","address":"…","model":"…","since":"2024-03-01T10:00:10+01:00","time":"…"}
// times in ISO 8601 with the computer's offset at that instant; a digest also says "up", "wentDown" and
// "cameBack".
std::string WebhookBody(
    const AlertPolicy::Alert& alert, const std::string& name, const std::string& address, const std::string& model);

// One webhook POST of a JSON body: 5 s at most, the log naming only the hook's origin. Blocks.
HttpOutcome PostWebhook(const QString& url, const std::string& body);

// ISO 8601 with the computer's offset at that instant ("2024-03-01T10:00:10+01:00"); empty for an invalid time.
QString IsoTimeWithOffset(const QDateTime& time);
