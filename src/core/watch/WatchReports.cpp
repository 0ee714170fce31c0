/*
 * Builds the Prometheus text page that monitoring systems scrape, and the JSON body of a webhook
 * alert plus its POST. MetricsText writes each metric family as a HELP/TYPE header from Family
 * followed by samples, one per display, whose labels come from Labels and pass through
 * MetricsLabelValue. WebhookBody fills a JSON object from an alert, using AlertEventKey for the
 * event, IsoTimeWithOffset for the times and Utf8 for strings from the displays. PostWebhook sends
 * that body once, with fixed limits, and returns how the request ended.
 */
#include "WatchReports.h"

#include "comm/CHttpClient.h"
#include "shell/JsonUtil.h"

#include <json/value.h>

#include <cstdio>

namespace {

std::string Labels(const DisplayMetrics& display)
{
    // Serial, name, address and model are always present, in that order; location and tags are
    // added only when not empty.
    std::string text = "{serial=\"" + MetricsLabelValue(display.sn) + "\",name=\"" + MetricsLabelValue(display.name)
        + "\",address=\"" + MetricsLabelValue(display.address) + "\",model=\"" + MetricsLabelValue(display.model)
        + "\"";
    if (!display.location.isEmpty())
        text += ",location=\"" + MetricsLabelValue(display.location.toStdString()) + "\"";
    if (!display.tags.isEmpty())
        text += ",tags=\"" + MetricsLabelValue(display.tags.join(QLatin1Char(',')).toStdString()) + "\"";
    return text + "}";
}

void Family(std::string& text, const char* name, const char* type, const char* help)
{
    // Family(text, "x", "gauge", "H") appends "# HELP x H\n# TYPE x gauge\n"; the header is
    // written even when no sample follows.
    text += std::string("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

// Names and models come from the displays: whatever their bytes, the document stays UTF-8.
std::string Utf8(const std::string& text)
{
    // The round trip through QString replaces invalid UTF-8 sequences with replacement characters.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

std::string Number(double value)
{
    char buffer[64];
    // Seventeen significant digits are enough to read the same double back; 0.25 prints as "0.25"
    // and 12 as "12".
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

} // namespace

std::string MetricsLabelValue(std::string_view text)
{
    const QByteArray valid = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    std::string escaped;
    escaped.reserve(static_cast<std::size_t>(valid.size()));
    for (const char c : valid) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

std::string MetricsText(const std::vector<DisplayMetrics>& displays, std::optional<double> lastRoundSeconds,
    const std::vector<AlertCount>& alerts)
{
    std::string text;
    Family(text, "lumaslab_display_up", "gauge", "Whether the display answered when last asked (1) or not (0).");
    for (const DisplayMetrics& display : displays)
        text += "lumaslab_display_up" + Labels(display) + (display.up ? " 1\n" : " 0\n");
    Family(text, "lumaslab_display_last_seen_timestamp_seconds", "gauge",
        "When the display last answered, in seconds since the Unix epoch.");
    for (const DisplayMetrics& display : displays) {
        // A display that was never seen gets no sample rather than a zero timestamp.
        if (display.lastSeen.isValid()) {
            text += "lumaslab_display_last_seen_timestamp_seconds" + Labels(display) + ' '
                + Number(static_cast<double>(display.lastSeen.toMSecsSinceEpoch()) / 1000.0) + '\n';
        }
    }
    Family(text, "lumaslab_display_brightness_percent", "gauge", "The display's brightness as last read.");
    for (const DisplayMetrics& display : displays) {
        if (display.brightness)
            text += "lumaslab_display_brightness_percent" + Labels(display) + ' ' + std::to_string(*display.brightness)
                + '\n';
    }
    Family(text, "lumaslab_discovery_round_seconds", "gauge", "How long the last discovery round took.");
    // Before any round there is only the header, with no sample.
    if (lastRoundSeconds)
        text += "lumaslab_discovery_round_seconds " + Number(*lastRoundSeconds) + '\n';
    Family(text, "lumaslab_alerts_total", "counter", "Alerts the watcher sent or failed to send, by channel.");
    for (const AlertCount& count : alerts) {
        text += "lumaslab_alerts_total{channel=\"" + MetricsLabelValue(count.channel) + "\",result=\""
            + MetricsLabelValue(count.result) + "\"} " + std::to_string(count.count) + '\n';
    }
    return text;
}

const char* AlertEventKey(AlertPolicy::Alert::Kind kind)
{
    switch (kind) {
    case AlertPolicy::Alert::Kind::Lost:
        return "lost";
    case AlertPolicy::Alert::Kind::Back:
        return "back";
    case AlertPolicy::Alert::Kind::Digest:
        return "digest";
    }
    // Reached only for a value outside the listed kinds, which yields an empty key.
    return "";
}

QString IsoTimeWithOffset(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    const QDateTime local = time.toLocalTime();
    // Fixing the offset that local time has at this instant makes ISODate write it as "+01:00",
    // daylight saving included.
    QString text = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    // Qt writes a zero offset as "Z"; the offset form reads the same everywhere.
    if (text.endsWith(QLatin1Char('Z')))
        text.replace(text.size() - 1, 1, QStringLiteral("+00:00"));
    return text;
}

std::string WebhookBody(
    const AlertPolicy::Alert& alert, const std::string& name, const std::string& address, const std::string& model)
{
    Json::Value body(Json::objectValue);
    body["event"] = AlertEventKey(alert.kind);
    // Utf8 keeps every string valid UTF-8 for the JSON writer; invalid since or time become empty
    // strings.
    body["sn"] = Utf8(alert.sn);
    body["name"] = Utf8(name);
    body["address"] = Utf8(address);
    body["model"] = Utf8(model);
    body["since"] = IsoTimeWithOffset(alert.since).toStdString();
    body["time"] = IsoTimeWithOffset(alert.time).toStdString();
    // Only a digest carries the up, wentDown and cameBack counts.
    if (alert.kind == AlertPolicy::Alert::Kind::Digest) {
        body["up"] = alert.up;
        body["wentDown"] = alert.wentDown;
        body["cameBack"] = alert.cameBack;
    }
    return JsonToText(body);
}

HttpOutcome PostWebhook(const QString& url, const std::string& body)
{
    CHttpClient::Limits limits;
    // Connect, stall and base limits are each 5000 ms; hideUrlPath keeps the hook's path out of
    // the log.
    limits.writeConnectMs = 5000;
    limits.writeStallMs = 5000;
    limits.writeBaseMs = 5000;
    limits.hideUrlPath = true;
    // Stays NoAnswer unless SendPostRequest stores another outcome.
    HttpOutcome outcome = HttpOutcome::NoAnswer;
    CHttpClient(limits).SendPostRequest(url, QStringLiteral("Content-Type: application/json\r\n"), body, &outcome);
    return outcome;
}
