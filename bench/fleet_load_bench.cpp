// The application under a large network. The application's own start-up (CWinLumaslabApp: main window,
// discovery, the first refresh of every new display on the task pool) runs in this process, offscreen,
// and is watched only from outside its window: the list rows, the notices the window is sent, and the
// request log of the simulated displays. Run through bench/fleet-load.sh, never by hand outside a private
// network namespace; bench/README.md says what the figures mean.
//
// Two modes, chosen by LUMASLAB_BENCH_MODE:
//   idle  the same application on the same network with no display on it: the reference for memory and
//         for the lateness of a 50 ms timer on the window's thread;
//   load  the fleet: listing, the first refreshes, one read of every display through its request queue (as
//         a status view reads them), later rounds, memory, threads, timer lateness while the first
//         refreshes run; the fleet view opened once every display is listed (opening, sorting, lateness
//         while it reads the fleet, until every row holds values) against a plain table of the same texts;
//         then displays that stop answering.
#include "WatchedApp.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "devices/DeviceItem.h"
#include "devices/DeviceNotice.h"
#include "fleet/CFleetDlg.h"
#include "fleet/FleetTableModel.h"
#include "shell/CWinLumaslabDlg.h"
#include "shell/JsonUtil.h"
#include "shell/TextUtil.h"
#include "shell/WindowMessage.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Interval of the precise timer whose lateness shows how long the window's thread was kept from
// its event loop.
constexpr int kTickMs = 50;
// Removed rows are counted by this column's text, which is then compared with the serials in
// m_stopped.
constexpr int kSnColumn = 2; // the list's hidden key column

double Seconds(SteadyClock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// An empty variable counts as unset, so an empty LUMASLAB_BENCH_MODE still gives the fallback.
QString Setting(const char* name, const char* fallback = "")
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// Falls back when the variable is unset or not a number: "abc" gives the fallback, "0" gives 0.
double SettingNumber(const char* name, double fallback)
{
    bool ok = false;
    const double value = qEnvironmentVariable(name).toDouble(&ok);
    return ok ? value : fallback;
}

// Peak resident memory of this process, KiB.
long PeakResidentKib()
{
    return ProcessStatusValue("VmHWM");
}

// Threads of this process now.
int ThreadCount()
{
    return static_cast<int>(ProcessStatusValue("Threads"));
}

// Datagrams this network namespace dropped for want of receive buffer (every UDP socket in it).
long UdpReceiveBufferErrors()
{
    QFile snmp(QStringLiteral("/proc/net/snmp"));
    if (!snmp.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = snmp.readAll().split('\n');
    // The file gives each protocol two lines starting with its name: field names, then values. The
    // value is taken at the column of its name. "at > 0" keeps the leading "Udp:" label from ever
    // counting as the field.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("Udp:") || !lines[i + 1].startsWith("Udp:"))
            continue;
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        const qsizetype at = names.indexOf("RcvbufErrors");
        return at > 0 && at < values.size() ? values[at].toLong() : -1;
    }
    return -1;
}

// Times the system's neighbour table was full (all namespaces share it): a display whose address cannot
// be resolved is unreachable for a moment.
long NeighbourTableFulls()
{
    QFile stats(QStringLiteral("/proc/net/stat/arp_cache"));
    if (!stats.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = stats.readAll().split('\n');
    // The first line names the columns. Every further line holds that column in hexadecimal, and
    // these are summed; a line too short for the column adds nothing.
    const qsizetype column = lines.value(0).simplified().split(' ').indexOf("table_fulls");
    if (column < 0)
        return -1;
    long total = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> values = lines[i].simplified().split(' ');
        if (column < values.size())
            total += values[column].toLong(nullptr, 16);
    }
    return total;
}

// Percentiles of a set of lateness values in milliseconds, together with how many values there
// were.
struct Spread {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    size_t count = 0;
};

// Works by nearest rank on a sorted copy. Of 200 values, p99 is the 198th (ceil(0.99 × 200) = 198)
// and p50 the 100th. An empty input leaves every field at zero.
Spread SpreadOf(std::vector<double> values)
{
    Spread spread;
    spread.count = values.size();
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    const auto rank = [&](double fraction) {
        const size_t index = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
        // The rank is 1-based, so clamping to at least 1 keeps a tiny fraction on the first value
        // rather than before it.
        return values[std::clamp<size_t>(index, 1, values.size()) - 1];
    };
    spread.p50 = rank(0.50);
    spread.p99 = rank(0.99);
    spread.max = values.back();
    return spread;
}

// CPU time of the calling thread only. Called from the relay on the window's thread, two readings
// give how busy that thread was between them.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Milliseconds(SteadyClock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Calls `painted` once the widget's first paint has ended and the event loop is back: a window is open
// when its table has been painted once.
class FirstPaint final : public QObject {
public:
    // The widget owns the filter, so it goes away with the widget if no paint ever comes.
    FirstPaint(QWidget* widget, std::function<void()> painted) : QObject(widget), m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first paint counts: the filter removes itself, then defers the callback until
        // the paint has returned to the event loop, and deletes itself after the callback.
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_painted();
                deleteLater();
            });
        }
        // Never swallows the event, so the watched widget paints as usual.
        return false;
    }

private:
    std::function<void()> m_painted;
};

// Gives zero when the reference is missing or zero, so a failed reference run prints a ratio of 0
// instead of infinity.
double Ratio(double value, double reference)
{
    return reference > 0 ? value / reference : 0;
}

// The three info pages that discovery asks for. Every other logged HTTP path counts as a refresh
// request in take().
bool IsDiscoveryPath(const std::string& path)
{
    return path == "/lumaslab_api/api/get-device-info" || path == "/device_info.html" || path == "/api/info.json";
}

// What the simulated displays received, read from the simulator's request log by a thread of its own,
// so that the window's thread does none of the reading.
class SimulatorLog final {
public:
    // One logged broadcast: its sequence number in the log, its wall time, and how many displays
    // answered it.
    struct Broadcast {
        unsigned long long seq = 0;
        qint64 wallMs = 0;
        int answered = 0;
    };
    // One logged discovery request, with the requesting display address and User-Agent, used to
    // tell the application from curl.
    struct Request {
        unsigned long long seq = 0;
        qint64 wallMs = 0;
        std::string display;
        std::string agent;
    };

    // The reader thread starts at once and follows the log until destruction; the callers only
    // take snapshots under the mutex.
    explicit SimulatorLog(const QString& path) : m_path(path.toStdString())
    {
        m_thread = std::thread([this] { run(); });
    }
    ~SimulatorLog()
    {
        // The flag is checked once per pass of the read loop, so join waits for the read or 50 ms
        // sleep under way.
        m_stop = true;
        m_thread.join();
    }
    SimulatorLog(const SimulatorLog&) = delete;
    SimulatorLog& operator=(const SimulatorLog&) = delete;

    std::vector<Broadcast> broadcasts() const
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy, so the caller can iterate without holding the lock while the reader goes
        // on appending.
        return m_broadcasts;
    }
    // Info and liveness probes from the application (not from the curl reference) after `afterSeq`.
    std::vector<Request> discoveryRequestsAfter(unsigned long long afterSeq) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<Request> result;
        for (const Request& request : m_discovery) {
            if (request.seq > afterSeq && request.agent.starts_with("MySession"))
                result.push_back(request);
        }
        return result;
    }
    // The last info probe before the second broadcast: where the first round's probing ended.
    qint64 lastFirstRoundProbeMs() const
    {
        std::lock_guard lock(m_mutex);
        // With fewer than two broadcasts logged, every probe so far counts as part of the first
        // round.
        const unsigned long long second = m_broadcasts.size() > 1 ? m_broadcasts[1].seq : ~0ull;
        qint64 last = 0;
        for (const Request& request : m_discovery) {
            if (request.seq < second && request.agent.starts_with("MySession"))
                last = std::max(last, request.wallMs);
        }
        return last;
    }
    // Displays whose first refresh has reached its last read (the clock).
    size_t refreshedDisplays() const
    {
        std::lock_guard lock(m_mutex);
        return m_refreshed.size();
    }
    unsigned long long refreshRequests() const
    {
        std::lock_guard lock(m_mutex);
        return m_refreshRequests;
    }
    std::pair<qint64, qint64> refreshSpanMs() const
    {
        std::lock_guard lock(m_mutex);
        return {m_firstRefreshMs, m_lastRefreshMs};
    }
    unsigned long long lastSeq() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastSeq;
    }
    // Colour temperature reads: only the fleet view's status reads ask for it.
    unsigned long long colourReads() const
    {
        std::lock_guard lock(m_mutex);
        return m_colourReads;
    }

private:
    void run()
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "fleet_load_bench: cannot read the request log %s\n", m_path.c_str());
            return;
        }
        std::string pending;
        char buffer[1 << 16];
        // A read that gives nothing means sleeping 50 ms and trying again, so lines appended later
        // are still picked up.
        while (!m_stop) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            // pending keeps a partial last line until its newline arrives in a later read.
            pending.append(buffer, static_cast<size_t>(count));
            size_t start = 0;
            // Hands on each complete line, then drops what was handed on: for "a\nb" only "a" is
            // taken and "b" waits.
            for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
                take(std::string_view(pending).substr(start, end - start));
            pending.erase(0, start);
        }
        ::close(fd);
    }

    void take(std::string_view line)
    {
        Json::Value entry;
        if (!ParseJson(line, entry, kFileJsonLimits))
            return;
        const std::string method = JsonGetString(entry, "method", "");
        const std::string path = JsonGetString(entry, "path", "");
        const std::string display = JsonGetString(entry, "display", "");
        const qint64 wallMs
            = QDateTime::fromString(QString::fromStdString(JsonGetString(entry, "time", "")), Qt::ISODateWithMs)
                  .toMSecsSinceEpoch();
        std::string agent;
        // Headers are logged as [name, value] pairs; the last User-Agent found wins.
        for (const Json::Value& header : entry["headers"]) {
            if (header.size() == 2 && header[0].isString() && header[0].asString() == "User-Agent")
                agent = header[1].asString();
        }
        std::lock_guard lock(m_mutex);
        const unsigned long long seq = entry["seq"].asUInt64();
        // Kept as the largest sequence number, so a line arriving out of order cannot move it
        // back.
        m_lastSeq = std::max(m_lastSeq, seq);
        // UDP entries are broadcasts, with their answeredBy array counted. Info-page requests are
        // discovery requests. Everything else counts as a refresh request.
        if (method == "UDP") {
            m_broadcasts.push_back({seq, wallMs, static_cast<int>(entry["answeredBy"].size())});
        } else if (IsDiscoveryPath(path)) {
            m_discovery.push_back({seq, wallMs, display, agent});
        } else {
            ++m_refreshRequests;
            m_colourReads += path == "/api/brightnessandcolortemp.json" ? 1 : 0;
            // Zero until the first refresh request, so the span starts at the earliest one.
            if (m_firstRefreshMs == 0)
                m_firstRefreshMs = wallMs;
            // Only a display's first GET of the clock marks it refreshed. The latest such first
            // read is when the first refreshes ended; repeat reads move nothing.
            if (method == "GET" && path == "/api/rtc.json" && m_refreshed.insert(display).second)
                m_lastRefreshMs = wallMs;
        }
    }

    std::string m_path;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Broadcast> m_broadcasts;
    std::vector<Request> m_discovery;
    std::set<std::string> m_refreshed;
    unsigned long long m_refreshRequests = 0;
    unsigned long long m_colourReads = 0;
    qint64 m_firstRefreshMs = 0;
    qint64 m_lastRefreshMs = 0;
    unsigned long long m_lastSeq = 0;
    std::thread m_thread; // last: it starts once everything above is there
};

// A command run to its end on a thread of its own, so the window's thread never waits for it.
class Background final {
public:
    // Joins only if run() started a thread, so a Background that never ran is destroyed without
    // waiting.
    ~Background()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void run(QString program, QStringList arguments)
    {
        // The thread uses this object's members; the destructor's join keeps the object alive
        // until the thread is done.
        m_thread = std::thread([this, program = std::move(program), arguments = std::move(arguments)] {
            const auto start = SteadyClock::now();
            QProcess process;
            // The child's standard error goes to this process's, so curl's messages show in the
            // run's output.
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(program, arguments);
            process.waitForFinished(-1);
            m_seconds = Seconds(SteadyClock::now() - start);
            m_ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
            // done is set last. A caller that sees done also sees seconds and ok, since all three
            // are atomics stored in this order.
            m_done = true;
        });
    }
    bool done() const { return m_done; }
    bool ok() const { return m_ok; }
    double seconds() const { return m_seconds; }

private:
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_ok{false};
    std::atomic<double> m_seconds{0};
};

// Watches the running application; finishes by closing its window like the user would.
class Watcher final : public QObject {
public:
    // Both modes start the 50 ms tick and the 200 ms step. Only load mode goes on to follow the
    // log, take counter baselines and put the relay in front of the window.
    explicit Watcher(CWinLumaslabDlg& window)
        : QObject(&window),
          m_window(window),
          m_list(window.findChild<QTreeWidget*>(QStringLiteral("deviceList"))),
          m_idle(Setting("LUMASLAB_BENCH_MODE", "load") == u"idle"),
          m_expected(qEnvironmentVariableIntValue("LUMASLAB_BENCH_DISPLAYS")),
          m_stopCount(static_cast<int>(SettingNumber("LUMASLAB_BENCH_STOP", 100))),
          m_watchSeconds(SettingNumber("LUMASLAB_BENCH_WATCH_SECONDS", 100)),
          m_started(SteadyClock::now())
    {
        // 65536 ticks at 50 ms are about 55 minutes, so a run of that length appends without
        // reallocating.
        m_ticks.reserve(1 << 16);
        m_last = m_started;
        auto* tick = new QTimer(this);
        tick->setTimerType(Qt::PreciseTimer);
        connect(tick, &QTimer::timeout, this, [this] {
            const auto now = SteadyClock::now();
            // Lateness is the gap since the previous tick minus one interval: a 130 ms gap records
            // 80, and an early tick records 0.
            const double late = std::chrono::duration<double, std::milli>(now - m_last).count() - kTickMs;
            m_ticks.push_back({now, std::max(0.0, late)});
            m_last = now;
        });
        tick->start(kTickMs);

        auto* step = new QTimer(this);
        connect(step, &QTimer::timeout, this, &Watcher::step);
        step->start(200);

        if (m_idle)
            return;
        m_log = std::make_unique<SimulatorLog>(Setting("LUMASLAB_BENCH_SIM_LOG"));
        m_receiveErrorsAtStart = UdpReceiveBufferErrors();
        m_tableFullsAtStart = NeighbourTableFulls();
        QAbstractItemModel* rows = m_list->model();
        // m_allListedMs is wall-clock time so it can be compared with the log's broadcast times;
        // m_firstListed is steady time for the tick spans.
        connect(rows, &QAbstractItemModel::rowsInserted, this, [this] {
            if (m_allListedMs == 0 && m_list->topLevelItemCount() >= m_expected)
                m_allListedMs = QDateTime::currentMSecsSinceEpoch();
            if (!m_firstListed)
                m_firstListed = SteadyClock::now();
        });
        // Counted before the rows go, while their key text can still be read.
        connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                ++m_removed[m_list->topLevelItem(row)->text(kSnColumn).toStdString()];
        });
        // Stands between the senders and the window to count the "lost" notices; everything goes on to the
        // window unchanged.
        m_relay = MessageTarget::create(this, [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
            // Messages other than device notices pass straight through, untimed.
            if (message != WM_DEVICE_NOTICE)
                return SendWindowMessage(m_window.messageTarget(), message, wParam, lParam);
            // Comparing row counts before and after the window's own handler tells whether this
            // notice added a row, and so which cost it adds to.
            const int rowsBefore = m_list->topLevelItemCount();
            const auto start = SteadyClock::now();
            const std::intptr_t result = SendWindowMessage(m_window.messageTarget(), message, wParam, lParam);
            const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
            const bool added = m_list->topLevelItemCount() > rowsBefore;
            if (added) {
                // The first and last notices that added a row give the listing's span and the
                // window thread's CPU time within it.
                m_lastAdded = {SteadyClock::now(), ThreadCpuSeconds()};
                if (!m_firstAdded)
                    m_firstAdded = m_lastAdded;
            }
            NoticeCost& cost = added ? m_listingNotices : m_otherNotices;
            ++cost.count;
            cost.totalMs += ms;
            cost.maxMs = std::max(cost.maxMs, ms);
            noteNotice(NoticeText(lParam));
            return result;
        });
        // From here, notices meant for the main window reach the relay first; finish() points them
        // back at the window.
        SetMainWindowTarget(m_relay);
    }

private:
    // Load-mode phases in the order step() goes through them, each advanced by its own step
    // function.
    enum class Phase { Listing, Reading, Settling, Losing };
    struct Tick {
        SteadyClock::time_point at;
        double lateMs;
    };
    // Time the window's thread spent handling notices (measured around the window's handler).
    struct Moment {
        SteadyClock::time_point at;
        double cpuSeconds = 0; // of the window's thread
    };
    // Count, total and longest handling time of one kind of notice on the window's thread.
    struct NoticeCost {
        int count = 0;
        double totalMs = 0;
        double maxMs = 0;
    };
    // For one column, the slower of the two sort orders, in the fleet view and in the reference
    // table.
    struct SortTime {
        std::string column;
        double fleetMs = 0;
        double referenceMs = 0;
    };

    void noteNotice(const std::string& text)
    {
        // Notices are written with sorted members, "action" first; only "lost" ones are looked at closely.
        if (text.starts_with("{\"action\":") && !text.starts_with("{\"action\":2,"))
            return;
        // A text that is not plainly another action is parsed in full, so a notice with other
        // member order still counts when its action is 2.
        Json::Value notice;
        if (ParseJson(text, notice) && JsonGetInt(notice, "action", 0) == 2)
            ++m_lost[JsonGetString(notice, "sn", "")];
    }

    // A line on standard error while it runs, so a long run shows where it is.
    void progress(const char* what) const
    {
        std::fprintf(stderr, "[%6.1f s] %s\n", Seconds(SteadyClock::now() - m_started), what);
    }

    // Whether the tick waited for what this benchmark itself did on the window's thread (opening windows,
    // sorting): reported on its own.
    bool waitedForMeasuring(const Tick& tick) const
    {
        // A tick waited from one interval plus its lateness before it arrived. It counts as
        // waiting for measuring if that wait overlaps any measured span; a tick at t that is 30 ms
        // late waited from t − 80 ms.
        const auto since = tick.at
            - std::chrono::duration_cast<SteadyClock::duration>(
                std::chrono::duration<double, std::milli>(tick.lateMs + kTickMs));
        return std::any_of(m_measured.begin(), m_measured.end(),
            [&](const auto& span) { return since < span.second && tick.at > span.first; });
    }

    // Lateness of the ticks inside [from, to], leaving out those that waited for the benchmark's
    // own measuring.
    std::vector<double> latenessBetween(SteadyClock::time_point from, SteadyClock::time_point to) const
    {
        std::vector<double> values;
        for (const Tick& tick : m_ticks) {
            if (tick.at >= from && tick.at <= to && !waitedForMeasuring(tick))
                values.push_back(tick.lateMs);
        }
        return values;
    }

    // Once every display is listed the user opens the fleet view (View, Fleet Overview); then, until every
    // row of it holds values, how many do.
    void stepFleetView()
    {
        // Opens the fleet view once, on the first step with every display listed; before that,
        // there is no view and nothing more happens here.
        if (!m_fleetOpening && m_list->topLevelItemCount() >= m_expected)
            return openFleetView();
        const CFleetDlg* view = m_window.fleetView();
        // Counting stops at the first step with every row holding values, so m_allValuesMs keeps
        // that first time.
        if (!view || m_allValuesMs != 0)
            return;
        const std::vector<FleetRow>& rows = view->model().rows();
        m_rowsWithValues = static_cast<int>(
            std::count_if(rows.begin(), rows.end(), [](const FleetRow& row) { return row.readAt.isValid(); }));
        if (m_rowsWithValues < m_expected)
            return;
        m_allValuesMs = QDateTime::currentMSecsSinceEpoch();
        progress("every row of the fleet view holds values");
    }

    void openFleetView()
    {
        // Set first, so later steps never open the view a second time.
        m_fleetOpening = true;
        m_rssBeforeFleetKib = ProcessStatusValue("VmRSS");
        const auto start = SteadyClock::now();
        m_window.findChild<QAction*>(QStringLiteral("fleetOverviewAction"))->trigger();
        // Covers only the action's trigger; m_fleetOpenMs below goes on to the end of the table's
        // first paint.
        m_fleetShownMs = Milliseconds(SteadyClock::now() - start);
        progress("fleet view shown");
        auto* table = m_window.fleetView()->findChild<QTableView*>(QStringLiteral("fleetTable"));
        new FirstPaint(table->viewport(), [this, start, table] {
            const auto end = SteadyClock::now();
            m_fleetOpenMs = Milliseconds(end - start);
            // Recorded so the ticks that waited for opening are left out of the lateness figures.
            m_measured.emplace_back(start, end);
            // Set only after the first paint: reportFleetView prints nothing about the view
            // without it.
            m_fleetOpened = start;
            m_rssAfterFleetKib = ProcessStatusValue("VmRSS");
            // The reference opens only after the fleet view has painted, so the two timings never
            // overlap.
            openReference(*table);
        });
    }

    // Every cell's text as the fleet view has it now, row by row.
    std::vector<QString> fleetTexts() const
    {
        // Row-major, ColumnCount texts per row; referenceTable relies on this layout to rebuild
        // the rows.
        const FleetTableModel& model = m_window.fleetView()->model();
        std::vector<QString> texts;
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < FleetTableModel::ColumnCount; ++column)
                texts.push_back(model.index(row, column).data().toString());
        }
        return texts;
    }

    // The reference: a plain table over a standard model holding the same texts, as large as the fleet's.
    static std::unique_ptr<QTableView> referenceTable(const std::vector<QString>& texts, QSize size)
    {
        auto view = std::make_unique<QTableView>();
        // Rows follow from the flat list: 3000 texts over 6 columns would give 500 rows.
        const int rows = static_cast<int>(texts.size()) / FleetTableModel::ColumnCount;
        auto* model = new QStandardItemModel(rows, FleetTableModel::ColumnCount, view.get());
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < FleetTableModel::ColumnCount; ++column)
                model->setItem(row, column,
                    new QStandardItem(texts[static_cast<size_t>(row * FleetTableModel::ColumnCount + column)]));
        }
        view->setModel(model);
        view->setSortingEnabled(true);
        // Sized like the fleet table, so both paint the same area.
        view->resize(size);
        return view;
    }

    void openReference(const QTableView& fleet)
    {
        const std::vector<QString> texts = fleetTexts();
        // Starts after the texts are collected, so the reference's time leaves out reading the
        // fleet model.
        const auto start = SteadyClock::now();
        m_reference = referenceTable(texts, fleet.size());
        m_reference->show();
        new FirstPaint(m_reference->viewport(), [this, start] {
            const auto end = SteadyClock::now();
            m_referenceOpenMs = Milliseconds(end - start);
            m_measured.emplace_back(start, end);
            // Deferred: the FirstPaint running this callback is a child of that table's viewport
            // and still calls deleteLater once the callback returns.
            QTimer::singleShot(0, this, [this] { m_reference.reset(); });
        });
    }

    // Sorting by each column both ways round, with the layout and the paint that follow, in the fleet view
    // and in the reference over the same texts.
    void measureSorts()
    {
        CFleetDlg* view = m_window.fleetView();
        if (!view)
            return;
        // processEvents below can fire the step timer; while this flag is set those steps return
        // at once.
        m_measuring = true;
        const auto start = SteadyClock::now();
        auto* table = view->findChild<QTableView*>(QStringLiteral("fleetTable"));
        const std::unique_ptr<QTableView> reference = referenceTable(fleetTexts(), table->size());
        reference->show();
        // Lets the reference table show and lay out before the first sort is timed.
        QCoreApplication::processEvents();
        // Each sort is timed with the layout events it causes and a forced synchronous repaint, so
        // the figure covers what the user waits for.
        const auto sortOnce = [](QTableView& shown, int column, Qt::SortOrder order) {
            const auto from = SteadyClock::now();
            shown.sortByColumn(column, order);
            QCoreApplication::processEvents();
            shown.viewport()->repaint();
            return Milliseconds(SteadyClock::now() - from);
        };
        for (int column = 0; column < FleetTableModel::ColumnCount; ++column) {
            SortTime& time = m_sorts.emplace_back();
            time.column = view->model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                // Keeps the slower of the two orders for each table.
                time.fleetMs = std::max(time.fleetMs, sortOnce(*table, column, order));
                time.referenceMs = std::max(time.referenceMs, sortOnce(*reference, column, order));
            }
        }
        // Leaves the fleet view sorted by name; column resizing is then timed with every row
        // holding values.
        table->sortByColumn(FleetTableModel::Name, Qt::AscendingOrder);
        const auto resizeStart = SteadyClock::now();
        table->resizeColumnsToContents();
        m_resizeToContentsMs = Milliseconds(SteadyClock::now() - resizeStart);
        // The whole stretch, reference table included, is kept out of the lateness figures.
        m_measured.emplace_back(start, SteadyClock::now());
        m_measuring = false;
    }

    void step()
    {
        if (m_measuring)
            return;
        // Threads are sampled every 200 ms in both modes, so idle and load peaks are comparable.
        m_peakThreads = std::max(m_peakThreads, ThreadCount());
        if (m_idle)
            return stepIdle();
        const double elapsed = Seconds(SteadyClock::now() - m_started);
        // A hard limit on the whole run, LUMASLAB_BENCH_MAX_SECONDS or 1200 s. The phase is
        // printed as a number, 0 for Listing through 3 for Losing.
        if (elapsed > SettingNumber("LUMASLAB_BENCH_MAX_SECONDS", 1200)) {
            std::printf("gave up after %.0f s in phase %d\n", elapsed, static_cast<int>(m_phase));
            return finish(false);
        }
        // The fleet view is stepped in every phase, so its opening and filling proceed alongside
        // listing, reading and losing.
        stepFleetView();
        switch (m_phase) {
        case Phase::Listing:
            return stepListing();
        case Phase::Reading:
            return stepReading();
        case Phase::Settling:
            return stepSettling();
        case Phase::Losing:
            return stepLosing();
        }
    }

    void stepIdle()
    {
        // Read on every step; 30 s by default.
        const double seconds = SettingNumber("LUMASLAB_BENCH_IDLE_SECONDS", 30);
        // The first seconds are the window coming up, which the loaded run spends listening too.
        constexpr double kSettleSeconds = 2;
        if (Seconds(SteadyClock::now() - m_started) < kSettleSeconds + seconds)
            return;
        // Lateness counts from 2 s after start up to now.
        const auto from = m_started + std::chrono::milliseconds(static_cast<int>(kSettleSeconds * 1000));
        const Spread late = SpreadOf(latenessBetween(from, SteadyClock::now()));
        const long peak = PeakResidentKib();
        std::printf("idle_peak_rss_mib %.1f idle_peak_threads %d\n", peak / 1024.0, m_peakThreads);
        std::printf("idle_lateness_ms p50 %.2f p99 %.2f max %.2f (%zu ticks over %.0f s)\n", late.p50, late.p99,
            late.max, late.count, seconds);
        QFile result(Setting("LUMASLAB_BENCH_IDLE_RESULT"));
        if (result.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // Five numbers in the order report() reads them back: peak KiB, p50, p99, max
            // lateness, peak threads.
            result.write(QStringLiteral("%1 %2 %3 %4 %5\n")
                             .arg(peak)
                             .arg(late.p50)
                             .arg(late.p99)
                             .arg(late.max)
                             .arg(m_peakThreads)
                             .toUtf8());
        }
        finish(true);
    }

    void stepListing()
    {
        const std::vector<SimulatorLog::Broadcast> broadcasts = m_log->broadcasts();
        // The third broadcast starts round 3: round 2 has told the window everything it found.
        if (broadcasts.size() >= 3 && m_rowsAtRound2 < 0) {
            // The rows listed at that moment decide listed_by_round_2; the broadcast's sequence
            // number marks where later rounds start.
            m_rowsAtRound2 = m_list->topLevelItemCount();
            m_round2EndSeq = broadcasts[2].seq;
            m_receiveErrorsAtRound2 = UdpReceiveBufferErrors();
            progress("round 2 done");
        }
        const int rows = m_list->topLevelItemCount();
        // Waits until round 2 is past and the log shows a first clock read from at least as many
        // displays as the list has rows.
        if (m_rowsAtRound2 < 0 || rows == 0 || m_log->refreshedDisplays() < static_cast<size_t>(rows))
            return;
        m_refreshesDone = SteadyClock::now();
        // Peak memory at this point is reported beside the whole run's peak.
        m_peakAfterRefreshKib = PeakResidentKib();
        m_refreshRequestsAtDone = m_log->refreshRequests();
        m_broadcastsAtRefreshDone = broadcasts.size();
        progress("first refreshes done");
        // The reference: what the first round cannot be faster than, with every display's page fetched.
        QStringList arguments{QStringLiteral("-s")};
        // One curl process fetches every listed display's info page one after another; Background
        // keeps the window's thread from waiting for it.
        for (const auto& [sn, record] : m_window.devices())
            arguments << QStringLiteral("http://%1/lumaslab_api/api/get-device-info").arg(ToWide(record.ip))
                      << QStringLiteral("-o") << QStringLiteral("/dev/null");
        m_curl.run(QStringLiteral("curl"), arguments);
        startReading();
        m_phase = Phase::Reading;
    }

    // One brightness read of every listed display through a request queue of its own, all posted at once,
    // as a status view of the whole fleet reads it; the queues stay until the end, as a window keeps them.
    void startReading()
    {
        m_readsStarted = SteadyClock::now();
        // Copies every listed record; the queues work on these copies, which live as long as the
        // watcher.
        for (const auto& [sn, record] : m_window.devices())
            m_records.push_back(std::make_unique<DeviceItem>(record));
        for (const std::unique_ptr<DeviceItem>& record : m_records) {
            // The work reads brightness on the queue's device. The second callback counts every
            // finished read, and those the display answered.
            m_queues.of(*record).post(
                this,
                [](CTerminalInterfaceEx& device) {
                    int percent = -1;
                    return device.GetBrightness(percent);
                },
                [this](bool, bool answered) {
                    ++m_readsDone;
                    m_readsAnswered += answered ? 1 : 0;
                },
                DeviceQueue::Read());
        }
        progress("queue reads posted");
    }

    void stepReading()
    {
        // Waits until every posted read has called back.
        if (m_readsDone < m_records.size())
            return;
        m_readsSeconds = Seconds(SteadyClock::now() - m_readsStarted);
        progress("queue reads done");
        // The reference for the first refreshes: the same reads of every display, one after the other.
        QStringList arguments{QStringLiteral("-s")};
        // Five paths for each display, all fetched by one curl process in order.
        for (const auto& [sn, record] : m_window.devices()) {
            for (const char* path : {"/lumaslab_api/api/get-offset", "/lumaslab_api/api/get-program-list",
                     "/lumaslab_api/api/get-brightness", "/api/inputmode.json", "/api/rtc.json"})
                arguments << QStringLiteral("http://%1%2").arg(ToWide(record.ip), QString::fromLatin1(path))
                          << QStringLiteral("-o") << QStringLiteral("/dev/null");
        }
        m_refreshCurl.run(QStringLiteral("curl"), arguments);
        m_phase = Phase::Settling;
    }

    void stepSettling()
    {
        // Two more broadcasts: at least one whole round after the refreshes, with nothing new to find.
        const std::vector<SimulatorLog::Broadcast> broadcasts = m_log->broadcasts();
        // Waits for both curl references and for two broadcasts beyond the count at the end of the
        // first refreshes.
        if (!m_curl.done() || !m_refreshCurl.done() || broadcasts.size() < m_broadcastsAtRefreshDone + 2)
            return;
        // Counts the broadcasts beyond the first three: six broadcasts give 3.
        m_laterRounds = static_cast<int>(broadcasts.size()) - 3;
        // The application's discovery requests after the broadcast that ended round 2; known
        // displays should cause none.
        m_laterRequests = m_log->discoveryRequestsAfter(m_round2EndSeq).size();
        m_fleetReadEnd = SteadyClock::now();
        m_fleetReads = m_log->colourReads();
        // Sorting is measured here, once listing, refreshes and reads have settled.
        measureSorts();
        // LUMASLAB_BENCH_STOP set to 0 skips the losing phase and reports with nothing watched.
        if (m_stopCount == 0)
            return report(0);

        // Every tenth listed display, in key order, stops answering discovery and HTTP alike.
        QStringList arguments{QStringLiteral("-t"), Setting("LUMASLAB_BENCH_FLEET_NETNS"), QStringLiteral("-n"),
            QStringLiteral("curl"), QStringLiteral("-sf"), QStringLiteral("-X"), QStringLiteral("POST"),
            QStringLiteral("-d"), QStringLiteral("{\"silent\":true,\"noAnswer\":true}")};
        int index = 0;
        for (const auto& [sn, record] : m_window.devices()) {
            // Picks the 6th, 16th, 26th, … display in iteration order, up to m_stopCount of them:
            // 1000 displays and the default 100 stop exactly 100.
            if (index++ % 10 != 5 || static_cast<int>(m_stopped.size()) == m_stopCount)
                continue;
            m_stopped.insert(record.sn);
            arguments
                << QStringLiteral("%1/displays/%2/faults").arg(Setting("LUMASLAB_BENCH_CONTROL_URL"), ToWide(record.ip))
                << QStringLiteral("-o") << QStringLiteral("/dev/null");
        }
        // A single nsenter run takes curl into the given namespace, where it posts the same body
        // to each chosen display's control address.
        m_faults.run(QStringLiteral("nsenter"), arguments);
        m_lossStarted = SteadyClock::now();
        progress("displays told to stop answering");
        m_phase = Phase::Losing;
    }

    void stepLosing()
    {
        int reported = 0;
        for (const std::string& sn : m_stopped)
            reported += m_lost.count(sn) != 0 ? 1 : 0;
        if (reported == static_cast<int>(m_stopped.size()) && !m_allLost) {
            m_allLost = SteadyClock::now();
            progress("every display that stopped reported lost");
        }
        // The fewest rows seen while watching show whether any display's row disappeared.
        m_fewestRows = std::min(m_fewestRows, m_list->topLevelItemCount());
        const double watched = Seconds(SteadyClock::now() - m_lossStarted);
        // Watches at least m_watchSeconds. If not every stopped display has been reported lost by
        // then, it keeps watching until they are, or until LUMASLAB_BENCH_LOSS_SECONDS (900 s)
        // have passed.
        if (watched < m_watchSeconds || (!m_allLost && watched < SettingNumber("LUMASLAB_BENCH_LOSS_SECONDS", 900)))
            return;
        report(watched);
    }

    void report(double watched)
    {
        const std::vector<SimulatorLog::Broadcast> broadcasts = m_log->broadcasts();
        std::printf(
            "displays %d, their answers to round 1: %d\n", m_expected, broadcasts.empty() ? 0 : broadcasts[0].answered);
        // Listed means the rows taken when round 3's broadcast was seen reached the expected
        // count.
        const bool listed = m_rowsAtRound2 >= m_expected;
        std::printf(
            "listed_by_round_2 %s (%d of %d rows; goal all)\n", listed ? "yes" : "no", m_rowsAtRound2, m_expected);
        // Both figures are differences from the baseline taken at start, so earlier drops in the
        // namespace are left out.
        std::printf("udp_receive_buffer_errors %ld by round 2, %ld in all\n",
            m_receiveErrorsAtRound2 - m_receiveErrorsAtStart, UdpReceiveBufferErrors() - m_receiveErrorsAtStart);
        std::printf("neighbour_table_full %ld\n", NeighbourTableFulls() - m_tableFullsAtStart);

        // Wall time of the insert that brought the list to the expected count, minus the first
        // broadcast's logged wall time; -1 if either is missing.
        const double listSeconds = m_allListedMs > 0 && !broadcasts.empty()
            ? static_cast<double>(m_allListedMs - broadcasts[0].wallMs) / 1000.0
            : -1;
        // A fixed 2 s of listening plus the curl run over every info page: what listing cannot
        // beat.
        const double reference = 2.0 + m_curl.seconds();
        std::printf("first_broadcast_to_all_listed_s %.3f (round 1's info probes took %.3f s)\n", listSeconds,
            broadcasts.empty() ? -1.0
                               : static_cast<double>(m_log->lastFirstRoundProbeMs() - broadcasts[0].wallMs) / 1000.0);
        std::printf("reference_listen_plus_curl_s %.3f\n", reference);
        std::printf("list_ratio %.3f\n", Ratio(listSeconds, reference));
        std::printf("later_round_discovery_requests %zu over %d rounds (goal 0)\n", m_laterRequests, m_laterRounds);

        std::printf("window_notice_handling: %d that added a row %.1f ms in all, %.2f ms at most; %d others %.1f ms "
                    "in all, %.2f ms at most\n",
            m_listingNotices.count, m_listingNotices.totalMs, m_listingNotices.maxMs, m_otherNotices.count,
            m_otherNotices.totalMs, m_otherNotices.maxMs);
        // Printed only if some notice added a row.
        if (m_firstAdded)
            std::printf("rows_added_over_s %.3f, window thread busy %.3f s of it\n",
                Seconds(m_lastAdded.at - m_firstAdded->at), m_lastAdded.cpuSeconds - m_firstAdded->cpuSeconds);
        const auto [firstRefreshMs, lastRefreshMs] = m_log->refreshSpanMs();
        std::printf("first_refreshes %zu displays, %llu requests, %.1f s from the first to the last\n",
            m_log->refreshedDisplays(), m_refreshRequestsAtDone,
            static_cast<double>(lastRefreshMs - firstRefreshMs) / 1000.0);
        // From the first broadcast to the last display's first clock read; -1 without any
        // broadcast.
        const double refreshSeconds
            = broadcasts.empty() ? -1 : static_cast<double>(lastRefreshMs - broadcasts[0].wallMs) / 1000.0;
        std::printf("first_broadcast_to_all_refreshed_s %.3f (goal < 20)\n", refreshSeconds);
        std::printf("reference_refresh_reads_curl_s %.3f (the same five reads of every display one after the other)\n",
            m_refreshCurl.seconds());
        std::printf("refresh_ratio %.3f\n", Ratio(refreshSeconds, m_refreshCurl.seconds()));
        std::printf("queue_reads %zu displays, %zu answered, %.3f s from posting to the last answer\n",
            m_records.size(), m_readsAnswered, m_readsSeconds);

        // The reference run's figures, measured before this one in the same run.
        double idle[5] = {0, 0, 0, 0, 0};
        // A missing or short result file leaves zeros, and Ratio then prints 0 for those
        // comparisons.
        QFile idleResult(Setting("LUMASLAB_BENCH_IDLE_RESULT"));
        if (idleResult.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> values = idleResult.readAll().simplified().split(' ');
            for (int i = 0; i < 5 && i < values.size(); ++i)
                idle[i] = values[i].toDouble();
        }
        const long peak = PeakResidentKib();
        std::printf("peak_rss_mib %.1f (%.1f when the first refreshes were done; goal < 150)\n", peak / 1024.0,
            m_peakAfterRefreshKib / 1024.0);
        std::printf("idle_peak_rss_mib %.1f peak_ratio %.2f\n", idle[0] / 1024.0, Ratio(peak, idle[0]));
        std::printf("peak_threads %d (goal at most 64)\n", m_peakThreads);
        std::printf("idle_peak_threads %.0f threads_ratio %.2f\n", idle[4], Ratio(m_peakThreads, idle[4]));
        // Lateness from the first listed row (or the start) to the end of the first refreshes.
        const Spread late = SpreadOf(latenessBetween(m_firstListed.value_or(m_started), m_refreshesDone));
        std::printf("lateness_ms p50 %.2f p99 %.2f max %.2f (%zu ticks over %.1f s; goal p99 < 100)\n", late.p50,
            late.p99, late.max, late.count, Seconds(m_refreshesDone - m_firstListed.value_or(m_started)));
        std::printf("idle_lateness_ms p50 %.2f p99 %.2f max %.2f p99_ratio %.2f\n", idle[1], idle[2], idle[3],
            Ratio(late.p99, idle[2]));
        reportLateTicks(m_firstListed.value_or(m_started));
        reportFleetView(broadcasts, refreshSeconds, idle[2]);

        int once = 0;
        int more = 0;
        int never = 0;
        // Each stopped display falls in exactly one class: reported lost once, more than once, or
        // never.
        for (const std::string& sn : m_stopped) {
            const int count = m_lost.count(sn) ? m_lost.at(sn) : 0;
            once += count == 1 ? 1 : 0;
            more += count > 1 ? 1 : 0;
            never += count == 0 ? 1 : 0;
        }
        int othersLost = 0;
        // Displays that kept answering but were reported lost, or whose rows were removed.
        for (const auto& [sn, count] : m_lost)
            othersLost += m_stopped.count(sn) ? 0 : 1;
        int othersRemoved = 0;
        for (const auto& [sn, count] : m_removed)
            othersRemoved += m_stopped.count(sn) ? 0 : 1;
        const int others = static_cast<int>(m_window.devices().size() - m_stopped.size());
        std::printf(
            "stopped %zu: reported lost once %d, more than once %d, never %d\n", m_stopped.size(), once, more, never);
        std::printf("the other %d: reported lost %d, rows removed %d, fewest rows while watched %d\n", others,
            othersLost, othersRemoved, m_fewestRows);
        std::printf("all stopped reported lost after %.1f s; watched %.1f s\n",
            m_allLost ? Seconds(*m_allLost - m_lossStarted) : -1.0, watched);
        // Loss is right only if each stopped display was reported exactly once, no other display
        // was reported or removed, and the stopping command succeeded unless nothing was stopped.
        const bool lossOk = once == static_cast<int>(m_stopped.size()) && othersLost == 0 && othersRemoved == 0
            && (m_stopped.empty() || m_faults.ok());
        std::printf("lost_once %s\n", lossOk ? "yes" : "no");
        // The exit code also needs listing by round 2 and no discovery requests in later rounds.
        finish(listed && m_laterRequests == 0 && lossOk);
    }

    void reportFleetView(const std::vector<SimulatorLog::Broadcast>& broadcasts, double refreshSeconds, double idleP99)
    {
        const CFleetDlg* view = m_window.fleetView();
        // Without a view painted once there is nothing to report, so all its figures are skipped.
        if (!view || !m_fleetOpened) {
            std::printf("fleet_view never opened\n");
            return;
        }
        std::printf("fleet_view_open_ms %.1f (shown after %.1f ms, then its first paint; %d rows; goal < 300)\n",
            m_fleetOpenMs, m_fleetShownMs, view->model().rowCount());
        std::printf("reference_table_open_ms %.1f (a plain table over a standard model with the same texts) "
                    "open_ratio %.2f\n",
            m_referenceOpenMs, Ratio(m_fleetOpenMs, m_referenceOpenMs));
        std::string sorts;
        const SortTime* slowest = nullptr;
        double slowestReference = 0;
        for (const SortTime& time : m_sorts) {
            sorts += QStringLiteral(" %1 %2/%3;")
                         .arg(QString::fromStdString(time.column))
                         .arg(time.fleetMs, 0, 'f', 1)
                         .arg(time.referenceMs, 0, 'f', 1)
                         .toStdString();
            // The slowest fleet column and the slowest reference column are picked separately, so
            // sort_ratio may compare two different columns.
            if (!slowest || time.fleetMs > slowest->fleetMs)
                slowest = &time;
            slowestReference = std::max(slowestReference, time.referenceMs);
        }
        std::printf("sort_ms by column, the slower way round, fleet view/reference:%s\n", sorts.c_str());
        if (slowest)
            std::printf("sort_ms_max %.1f (%s; goal < 100) reference_sort_ms_max %.1f sort_ratio %.2f\n",
                slowest->fleetMs, slowest->column.c_str(), slowestReference, Ratio(slowest->fleetMs, slowestReference));
        std::printf("fleet_resize_columns_to_contents_ms %.1f (all rows holding values)\n", m_resizeToContentsMs);
        // Lateness from the view's first paint to the end of settling, while the view reads the
        // fleet.
        const Spread late = SpreadOf(latenessBetween(*m_fleetOpened, m_fleetReadEnd));
        std::printf("fleet_view_lateness_ms p50 %.2f p99 %.2f max %.2f (%zu ticks over %.1f s, %llu status reads of "
                    "the fleet view; goal p99 < 50) p99_ratio %.2f against the idle run\n",
            late.p50, late.p99, late.max, late.count, Seconds(m_fleetReadEnd - *m_fleetOpened), m_fleetReads,
            Ratio(late.p99, idleP99));
        std::printf("fleet_view_rss_mib %.1f before opening, %.1f once painted (the run's peak above; goal < 150)\n",
            m_rssBeforeFleetKib / 1024.0, m_rssAfterFleetKib / 1024.0);
        // If some row never got values, the count reached is printed instead of a time.
        if (m_allValuesMs == 0 || broadcasts.empty()) {
            std::printf("first_broadcast_to_all_fleet_rows_with_values_s never within the run: %d of %d rows "
                        "(goal < 20)\n",
                m_rowsWithValues, m_expected);
            return;
        }
        const double valuesSeconds = static_cast<double>(m_allValuesMs - broadcasts[0].wallMs) / 1000.0;
        std::printf("first_broadcast_to_all_fleet_rows_with_values_s %.3f (goal < 20) values_ratio %.2f against "
                    "first_broadcast_to_all_refreshed_s\n",
            valuesSeconds, Ratio(valuesSeconds, refreshSeconds));
    }

    // When the ticks later than a whole interval came, seconds after the first row: to tell them apart from
    // what else this machine runs.
    void reportLateTicks(SteadyClock::time_point from) const
    {
        std::string text;
        int count = 0;
        for (const Tick& tick : m_ticks) {
            // Only ticks at least one whole interval late between the first row and the end of the
            // first refreshes, leaving out those that waited for measuring.
            if (tick.at < from || tick.at > m_refreshesDone || tick.lateMs < kTickMs || waitedForMeasuring(tick))
                continue;
            // Every such tick is counted, but only the first eight are listed.
            if (++count <= 8)
                text += QStringLiteral(" %1 ms at %2 s;")
                            .arg(tick.lateMs, 0, 'f', 0)
                            .arg(Seconds(tick.at - from), 0, 'f', 1)
                            .toStdString();
        }
        std::printf("ticks_late_by_a_whole_interval %d:%s\n", count, text.c_str());
    }

    void finish(bool ok)
    {
        // Flushed before the windows close, since the process ends through _Exit.
        std::fflush(stdout);
        if (m_relay) {
            // Senders are pointed back at the window before the relay is detached, so no notice
            // reaches a detached relay.
            SetMainWindowTarget(m_window.messageTarget());
            m_relay->detach();
        }
        // Set before the windows close, since RunWatchedApplication reads it by reference once the
        // application's run returns.
        s_exitCode = ok ? 0 : 1;
        // Deferred to the next turn of the event loop, so the windows do not close inside the step
        // or relay call that finished.
        QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); });
    }

public:
    // Starts at 1, so a run that ends without reaching finish() reports failure.
    static inline int s_exitCode = 1;

private:
    CWinLumaslabDlg& m_window;
    QTreeWidget* m_list;
    const bool m_idle;
    const int m_expected;
    const int m_stopCount;
    const double m_watchSeconds;
    const SteadyClock::time_point m_started;
    SteadyClock::time_point m_last;
    std::vector<Tick> m_ticks;
    std::unique_ptr<SimulatorLog> m_log;
    WindowHandle m_relay;
    Phase m_phase = Phase::Listing;

    long m_receiveErrorsAtStart = 0;
    long m_receiveErrorsAtRound2 = 0;
    long m_tableFullsAtStart = 0;
    qint64 m_allListedMs = 0;
    std::optional<SteadyClock::time_point> m_firstListed;
    int m_rowsAtRound2 = -1;
    unsigned long long m_round2EndSeq = 0;
    SteadyClock::time_point m_refreshesDone;
    long m_peakAfterRefreshKib = 0;
    unsigned long long m_refreshRequestsAtDone = 0;
    size_t m_broadcastsAtRefreshDone = 0;
    Background m_curl;
    Background m_refreshCurl;
    std::vector<std::unique_ptr<DeviceItem>> m_records; // the queues' records, as a window keeps its own
    DeviceQueues m_queues;
    SteadyClock::time_point m_readsStarted;
    size_t m_readsDone = 0;
    size_t m_readsAnswered = 0;
    double m_readsSeconds = 0;
    int m_peakThreads = 0;
    int m_laterRounds = 0;
    size_t m_laterRequests = 0;

    Background m_faults;
    std::set<std::string> m_stopped;
    SteadyClock::time_point m_lossStarted;
    std::optional<SteadyClock::time_point> m_allLost;
    // Starts far above any row count so the first std::min takes the real count.
    int m_fewestRows = 1 << 30;
    std::map<std::string, int> m_lost;
    std::map<std::string, int> m_removed;
    std::optional<Moment> m_firstAdded;
    Moment m_lastAdded;
    NoticeCost m_listingNotices;
    NoticeCost m_otherNotices;

    bool m_fleetOpening = false;
    bool m_measuring = false; // sorting: no step meanwhile
    std::optional<SteadyClock::time_point> m_fleetOpened;
    SteadyClock::time_point m_fleetReadEnd;
    double m_fleetShownMs = 0;
    double m_fleetOpenMs = 0;
    double m_referenceOpenMs = 0;
    double m_resizeToContentsMs = 0;
    long m_rssBeforeFleetKib = 0;
    long m_rssAfterFleetKib = 0;
    unsigned long long m_fleetReads = 0;
    std::unique_ptr<QTableView> m_reference;
    std::vector<SortTime> m_sorts;
    // Spans of the benchmark's own work on the window's thread, kept out of the lateness figures.
    std::vector<std::pair<SteadyClock::time_point, SteadyClock::time_point>> m_measured;
    int m_rowsWithValues = 0;
    qint64 m_allValuesMs = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // The watcher is a child of the window and goes with it; its exit code is passed by reference,
    // so the value at the end is the one used.
    RunWatchedApplication(argc, argv, [](CWinLumaslabDlg& window) { new Watcher(window); }, Watcher::s_exitCode);
}
