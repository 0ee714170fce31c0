/*
 * Runs the watcher. start reads the settings, opens the history and the webhook outbox, and builds
 * a FleetWatch whose sinks write history events and raise alerts. It then watches the settings
 * file, starts discovery and starts a 5-second tick. Discovery reports come from the discovery's
 * own thread and are queued onto this object's thread before FleetWatch sees them. Each tick
 * advances FleetWatch, sends due webhooks and, once every 720 ticks, prunes the history.
 * Notification and webhook sends run on a four-thread pool and report back through queued calls;
 * count records their results per channel and in the history, and metricsPage serves them.
 */
#include "WatchService.h"

#include "comm/CHttpClient.h"
#include "devices/DeviceDiscover.h"
#include "devices/DisplayAddressBook.h"
#include "devices/DisplayProbe.h"
#include "groups/GroupStore.h"
#include "shell/Clock.h"
#include "shell/DataFolders.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "watch/DesktopNotifier.h"
#include "watch/HistoryStore.h"
#include "watch/MetricsServer.h"
#include "watch/WebhookOutbox.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHostInfo>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>

namespace {

constexpr int kTickMs = 5000;
// 3600 * 1000 / 5000 = 720 ticks, so pruning runs about once an hour.
constexpr int kTicksPerPrune = 3600 * 1000 / kTickMs;
// Caps one prune round at 20 batches, which bounds how long a tick holds the main thread.
constexpr int kMostPruneBatches = 20;

QString OutboxPath()
{
    // Unsent posts are stored here, so posts still waiting are reloaded at the next start.
    return QDir(DataFolderPath(DataFolderKind::Watch)).filePath(QStringLiteral("webhook-outbox.json"));
}

// Beyond the broadcast: the remembered addresses and the stored groups' members, asked each round.
std::vector<std::string> WatchedAddresses()
{
    // Remembered addresses keep their order and come first; members with an address are appended
    // once each. Example: remembered {a, b} and members b, c and one with no address give a, b, c.
    std::vector<std::string> addresses = LoadDisplayAddresses();
    std::set<std::string> known(addresses.begin(), addresses.end());
    for (const auto& [sn, group] : LoadGroups()) {
        for (const DeviceInfo& member : group.members) {
            if (!member.ip.empty() && known.insert(member.ip).second)
                addresses.push_back(member.ip);
        }
    }
    return addresses;
}

QString Summary(const AlertPolicy::Alert& alert, const QString& name)
{
    switch (alert.kind) {
    case AlertPolicy::Alert::Kind::Lost:
        return QStringLiteral("%1 is not answering").arg(name);
    case AlertPolicy::Alert::Kind::Back:
        return QStringLiteral("%1 answers again").arg(name);
    case AlertPolicy::Alert::Kind::Digest:
        return QStringLiteral("%1 went away %2 times and came back %3 times; it is %4 now")
            .arg(name)
            .arg(alert.wentDown)
            .arg(alert.cameBack)
            .arg(alert.up ? QStringLiteral("answering") : QStringLiteral("not answering"));
    }
    // Reached only for a kind outside the three handled ones; the bare name is used.
    return name;
}

// The serial number a webhook body names.
std::string BodySerial(const std::string& body)
{
    Json::Value value;
    // Empty when the body is not JSON or names no "sn".
    return ParseJson(body, value) ? JsonGetString(value, "sn", "") : std::string();
}

} // namespace

WatchService::WatchService(QString configPath, QObject* parent) : QObject(parent), m_configPath(std::move(configPath))
{
}

WatchService::~WatchService() = default;

bool WatchService::start()
{
    // Made before the outbox below, whose file lives in this folder.
    QDir().mkpath(DataFolderPath(DataFolderKind::Watch));
    // Faulty settings do not stop the start: loadConfig reports them on standard error and returns
    // true with the defaults kept.
    if (!loadConfig(true))
        return false;
    m_history = std::make_unique<HistoryStore>(WatchHistoryPath(), HistoryStore::Mode::ReadWrite, SystemClock());
    // A history that cannot be opened is only logged; tick tries to reopen it at each prune round.
    if (m_history->state() != HistoryStore::State::Open)
        LogErr("The history is not kept: ", m_history->problem().toStdString());
    m_outbox = std::make_unique<WebhookOutbox>(OutboxPath());
    // Restores posts that were still waiting when the last run stopped.
    m_outbox->load();
    m_watch = std::make_unique<FleetWatch>(
        FleetWatch::Sinks{[this](const HistoryEvent& event) {
                              // Checked because stop resets m_history while events may still
                              // arrive.
                              if (m_history && !m_history->add(event))
                                  LogErr("History: ", m_history->problem().toStdString());
                          },
            [this](
                const AlertPolicy::Alert& alert, const FleetWatch::Display& display) { this->alert(alert, display); }},
        std::chrono::seconds(m_config.lostAfterSeconds));
    // At most four sends run at once; further ones queue in the pool.
    m_senders = new QThreadPool;
    m_senders->setMaxThreadCount(4);

    m_configWatcher = new QFileSystemWatcher(this);
    // The folder is watched as well, so a settings file that is created, or replaced by an editor,
    // still triggers a reload; the file itself is added only if it exists now.
    m_configWatcher->addPath(QFileInfo(m_configPath).absolutePath());
    if (QFileInfo::exists(m_configPath))
        m_configWatcher->addPath(m_configPath);
    // Each change event schedules its own reload, so a burst can read the file several times;
    // reload returns early when nothing differs.
    const auto changed = [this] {
        // An editor writes in steps: read once they have settled.
        QTimer::singleShot(300, this, [this] { reload(); });
    };
    connect(m_configWatcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_configWatcher, &QFileSystemWatcher::directoryChanged, this, changed);
    applyConfig();

    DiscoveryServices services;
    services.getPage = DiscoveryPage;
    // Called on the discovery thread. The record is copied into a queued call so that FleetWatch
    // is touched only on this object's thread, and m_watch is checked because stop may have reset
    // it by then.
    services.notify = [this](const DeviceInfo& record) {
        QMetaObject::invokeMethod(
            this,
            [this, record] {
                if (m_watch)
                    m_watch->notice(record, std::chrono::steady_clock::now(), QDateTime::currentDateTimeUtc());
            },
            Qt::QueuedConnection);
    };
    services.interfaces = SystemInterfaceAddresses;
    services.addresses = WatchedAddresses;
    services.getAddressPage = FetchAddressPage;
    m_discovery = new DeviceDiscover(std::move(services));
    m_discovery->start();

    m_ticks = new QTimer(this);
    m_ticks->setInterval(kTickMs);
    connect(m_ticks, &QTimer::timeout, this, &WatchService::tick);
    m_ticks->start();
    LogInfo("lumaslab-watch watching; history in ", WatchHistoryPath().toStdString());
    return true;
}

bool WatchService::loadConfig(bool atStart)
{
    const WatchConfigRead read = ReadWatchConfig(m_configPath, WatchConfigCheck::Use);
    for (const QString& problem : read.problems) {
        LogErr(m_configPath.toStdString(), ": ", problem.toStdString());
        if (atStart)
            std::fprintf(stderr, "%s: %s\n", qPrintable(m_configPath), qPrintable(problem));
    }
    if (!read.problems.isEmpty()) {
        if (atStart)
            std::fprintf(stderr, "lumaslab-watch: the settings in %s are not used until they are mended.\n",
                qPrintable(m_configPath));
        return true; // the previous settings (at the start, the defaults) stay
    }
    m_config = read.config;
    if (m_config.email)
        LogInfo("E-mail alerts are not sent by this version; the other channels are.");
    return true;
}

void WatchService::reload()
{
    // A file replaced on disk drops out of the watcher's file list; it is added back once it
    // exists again.
    if (QFileInfo::exists(m_configPath) && !m_configWatcher->files().contains(m_configPath))
        m_configWatcher->addPath(m_configPath);
    const WatchConfig before = m_config;
    loadConfig(false);
    // Unchanged settings skip applyConfig, so the metrics server is not restarted for nothing.
    if (m_config == before)
        return;
    LogInfo("Settings read again from ", m_configPath.toStdString());
    applyConfig();
}

void WatchService::applyConfig()
{
    if (m_watch)
        m_watch->setLostAfter(std::chrono::seconds(m_config.lostAfterSeconds));
    // The old server is dropped before a new one listens, so the same port can be taken again.
    m_metrics.reset();
    if (!m_config.metrics)
        return;
    // A literal address is used as is; otherwise the first address of a blocking name lookup is
    // used on the main thread.
    QHostAddress host(m_config.metrics->host);
    if (host.isNull()) {
        const QList<QHostAddress> found = QHostInfo::fromName(m_config.metrics->host).addresses();
        if (!found.isEmpty())
            host = found.front();
    }
    m_metrics = std::make_unique<MetricsServer>([this] { return metricsPage(); });
    // listen's result is used as an error text: empty means the server listens.
    const QString problem = host.isNull() ? QStringLiteral("the host is not known")
                                          : m_metrics->listen(host, static_cast<quint16>(m_config.metrics->port));
    if (!problem.isEmpty()) {
        LogErr("The metrics cannot be served at ", m_config.metrics->host.toStdString(), ":", m_config.metrics->port,
            ": ", problem.toStdString());
        // Metrics stay off until the settings change again.
        m_metrics.reset();
    }
}

void WatchService::tick()
{
    // The steady clock measures how long displays are silent; the UTC time stamps the records.
    m_watch->tick(std::chrono::steady_clock::now(), QDateTime::currentDateTimeUtc());
    sendWebhooks();
    if (++m_pruneTicks < kTicksPerPrune)
        return;
    // The loop below runs until pruneBatch reports nothing removed or 20 batches have run,
    // whichever comes first.
    m_pruneTicks = 0;
    if (m_history->state() != HistoryStore::State::Open)
        m_history->reopen();
    // In small batches, so the window's and the command line's reads never wait long.
    for (int batch = 0; batch < kMostPruneBatches && m_history->pruneBatch(m_config.historyDays) > 0; ++batch) { }
}

void WatchService::alert(const AlertPolicy::Alert& alert, const FleetWatch::Display& display)
{
    // A display without a name is shown by its serial number.
    const QString name = QString::fromStdString(display.name.empty() ? display.sn : display.name);
    // Without a session bus, no notification is attempted and none is counted.
    if (m_config.notifications && QDBusConnection::sessionBus().isConnected()) {
        const QString summary = Summary(alert, name);
        const QString body = QStringLiteral("Serial number %1, address %2, since %3")
                                 .arg(QString::fromStdString(display.sn), QString::fromStdString(display.address),
                                     alert.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // The strings and display are copied into the pool task. The notifier's result comes back
        // to the main thread through a queued call, because count and the history are used only
        // there.
        m_senders->start([this, summary, body, display] {
            const QString problem = DesktopNotifier().notify(summary, body);
            QMetaObject::invokeMethod(
                this, [this, problem, display] { count("notification", problem.isEmpty(), display, problem); },
                Qt::QueuedConnection);
        });
    }
    if (m_config.webhook) {
        // add returns the posts pushed out to make room. Each is counted as a failed webhook, and
        // only its serial number is recovered from the body.
        for (const WebhookOutbox::Post& pushedOut : m_outbox->add(m_config.webhook->url.toStdString(),
                 WebhookBody(alert, display.name, display.address, display.model), QDateTime::currentDateTimeUtc())) {
            FleetWatch::Display gone;
            gone.sn = BodySerial(pushedOut.body);
            count("webhook", false, gone, QStringLiteral("too many posts waiting"));
        }
        // Saved before sending, so a new post is on disk even if the process ends during the send.
        m_outbox->save();
        sendWebhooks();
    }
}

void WatchService::sendWebhooks()
{
    for (const WebhookOutbox::Post& post : m_outbox->due(QDateTime::currentDateTimeUtc())) {
        // due can return a post again while its send is still running; the id in m_sending keeps
        // it from being sent twice.
        if (!m_sending.emplace(post.id, BodySerial(post.body)).second)
            continue;
        m_senders->start([this, post] {
            const HttpOutcome outcome = PostWebhook(QString::fromStdString(post.url), post.body);
            const bool sent = outcome == HttpOutcome::Answered;
            QMetaObject::invokeMethod(
                this,
                [this, id = post.id, sent] {
                    // After stop the results of sends still running are dropped.
                    if (!m_watch || !m_outbox)
                        return;
                    FleetWatch::Display display;
                    // The serial number recorded at send time finds the display's current details
                    // in FleetWatch; an unknown display is counted with the serial number alone.
                    display.sn = m_sending[id];
                    m_sending.erase(id);
                    const auto known = m_watch->displays().find(display.sn);
                    if (known != m_watch->displays().end())
                        display = known->second;
                    switch (m_outbox->settle(id, sent, QDateTime::currentDateTimeUtc())) {
                    case WebhookOutbox::Settled::Sent:
                        count("webhook", true, display, {});
                        break;
                    case WebhookOutbox::Settled::GivenUp:
                        count("webhook", false, display, QStringLiteral("no answer for an hour"));
                        break;
                    case WebhookOutbox::Settled::Retry:
                        // A retried post stays in the outbox for a later due and is not counted
                        // yet.
                        break;
                    }
                    m_outbox->save();
                },
                Qt::QueuedConnection);
        });
    }
}

void WatchService::count(
    const std::string& channel, bool sent, const FleetWatch::Display& display, const QString& problem)
{
    // operator[] starts a new (channel, result) pair at zero.
    ++m_alertCounts[{channel, sent ? "sent" : "failed"}];
    if (!m_history)
        return;
    HistoryEvent event;
    event.atMs = QDateTime::currentMSecsSinceEpoch();
    event.event = sent ? WatchEvent::AlertSent : WatchEvent::AlertFailed;
    event.sn = display.sn;
    event.name = display.name;
    event.address = display.address;
    event.model = display.model;
    // For example, "webhook: too many posts waiting", or just "webhook" when there is no problem.
    event.detail = problem.isEmpty() ? channel : channel + ": " + problem.toStdString();
    m_history->add(event);
}

std::string WatchService::metricsPage() const
{
    std::vector<AlertCount> counts;
    for (const auto& [key, number] : m_alertCounts)
        counts.push_back({key.first, key.second, number});
    // After stop has reset the watch, the page still carries the alert counts, with no display
    // metrics.
    return MetricsText(
        m_watch ? m_watch->metrics(LoadDisplayLabels()) : std::vector<DisplayMetrics>{}, std::nullopt, counts);
}

void WatchService::stop()
{
    // The tick timer is stopped first, because tick uses m_watch and m_history, which are reset
    // below.
    if (m_ticks)
        m_ticks->stop();
    if (m_discovery)
        m_discovery->requestStop();
    m_watch.reset();
    m_metrics.reset();
    // Posts still waiting are written out for the next start; the history is closed last so late
    // events still have somewhere to go.
    if (m_outbox)
        m_outbox->save();
    m_history.reset();
}
