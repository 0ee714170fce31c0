#pragma once

#include "watch/FleetWatch.h"
#include "watch/WatchConfig.h"
#include "watch/WatchReports.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <string>

class DeviceDiscover;
class HistoryStore;
class MetricsServer;
class QFileSystemWatcher;
class QThreadPool;
class QTimer;
class WebhookOutbox;

// The watcher at work: discovery rounds for as long as it runs, each display's life written into the
// history, alerts through the configured channels, the metrics page when asked for. Everything but the
// discovery thread and the channels' sends happens on the main thread; sends run on a small pool of their
// own, so a webhook or notification daemon that hangs holds up no watching.
class WatchService final : public QObject {
    Q_OBJECT

public:
    explicit WatchService(QString configPath, QObject* parent = nullptr);
    ~WatchService() override;

    // False (said on standard error) when the configuration given cannot be used at the start.
    bool start();
    // Reads the configuration again; a faulty one is logged line by line and the previous one kept.
    void reload();
    // Ends within a second: discovery is asked to stop, what waits to be sent is kept for the next start.
    void stop();

private:
    bool loadConfig(bool atStart);
    void applyConfig();
    void tick();
    void alert(const AlertPolicy::Alert& alert, const FleetWatch::Display& display);
    void sendWebhooks();
    void count(const std::string& channel, bool sent, const FleetWatch::Display& display, const QString& problem);
    std::string metricsPage() const;

    QString m_configPath;
    WatchConfig m_config;
    std::unique_ptr<HistoryStore> m_history;
    std::unique_ptr<WebhookOutbox> m_outbox;
    std::unique_ptr<FleetWatch> m_watch;
    std::unique_ptr<MetricsServer> m_metrics;
    DeviceDiscover* m_discovery = nullptr; // never destroyed: its thread may be inside a probe at the end
    QThreadPool* m_senders = nullptr; // likewise
    QFileSystemWatcher* m_configWatcher = nullptr;
    QTimer* m_ticks = nullptr;
    std::map<std::pair<std::string, std::string>, long long> m_alertCounts; // (channel, result) → count
    std::map<long long, std::string> m_sending; // outbox posts under way, with their display's serial number
    int m_pruneTicks = 0;
};
