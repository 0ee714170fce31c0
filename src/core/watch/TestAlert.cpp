/*
 * Sends one test alert through each channel the settings turn on and reports a ChannelTry for
 * each, in the order notification, webhook, e-mail. A try's outcome stays NotAvailable unless a
 * send was actually attempted. The webhook body has the shape of an alert, with the display fields
 * empty.
 */
#include "TestAlert.h"

#include "DesktopNotifier.h"
#include "WatchReports.h"
#include "comm/CHttpClient.h"
#include "shell/JsonUtil.h"

#include <QDBusConnection>

#include <json/value.h>

std::string TestAlertBody(const QDateTime& now)
{
    Json::Value body(Json::objectValue);
    body["event"] = "test";
    // The display keys are present but empty, so a receiver that parses real alerts finds the same
    // keys.
    for (const char* key : {"sn", "name", "address", "model"})
        body[key] = "";
    body["since"] = IsoTimeWithOffset(now).toStdString();
    // A test has no earlier state, so "since" and "time" hold the same instant.
    body["time"] = body["since"];
    return JsonToText(body);
}

const char* ChannelOutcomeKey(ChannelTry::Outcome outcome)
{
    switch (outcome) {
    case ChannelTry::Outcome::Sent:
        return "sent";
    case ChannelTry::Outcome::Failed:
        return "failed";
    case ChannelTry::Outcome::NotAvailable:
        return "not available";
    }
    // Reached only for a value outside the enum's three cases.
    return "";
}

std::vector<ChannelTry> SendTestAlert(const WatchConfig& config, const QDateTime& now)
{
    std::vector<ChannelTry> tries;
    if (config.notifications) {
        ChannelTry& shown = tries.emplace_back();
        shown.channel = QStringLiteral("notification");
        // With no session bus, the notification stays NotAvailable rather than Failed.
        if (!QDBusConnection::sessionBus().isConnected()) {
            shown.message = QStringLiteral("There is no session bus here to show notifications on.");
        } else {
            shown.message = DesktopNotifier().notify(QStringLiteral("Lumaslab test alert"),
                QStringLiteral("Alerts about your displays will look like this."));
            // An empty text from notify counts as sent; any text is kept as the reason it failed.
            shown.outcome = shown.message.isEmpty() ? ChannelTry::Outcome::Sent : ChannelTry::Outcome::Failed;
        }
    }
    if (config.webhook) {
        ChannelTry& posted = tries.emplace_back();
        posted.channel = QStringLiteral("webhook");
        const HttpOutcome outcome = PostWebhook(config.webhook->url, TestAlertBody(now));
        // Only Answered counts as sent. Refused and NoAnswer each get a sentence, and any other
        // outcome fails without one.
        posted.outcome = outcome == HttpOutcome::Answered ? ChannelTry::Outcome::Sent : ChannelTry::Outcome::Failed;
        if (outcome == HttpOutcome::Refused)
            posted.message = QStringLiteral("The webhook answered with an error.");
        else if (outcome == HttpOutcome::NoAnswer)
            posted.message = QStringLiteral("The webhook did not answer within 5 s.");
    }
    if (config.email) {
        ChannelTry& mailed = tries.emplace_back();
        mailed.channel = QStringLiteral("email");
        // E-mail is listed but left NotAvailable, so the user sees that the channel was configured
        // yet not tried.
        mailed.message = QStringLiteral("E-mail alerts are not sent by this version.");
    }
    return tries;
}
