// The application beside a host that answers every discovery broadcast with thousands of made-up serials.
// The application's own start-up (CWinLumaslabApp: main window, discovery, the first refresh of every new
// display) runs in this process, offscreen, watched only from outside its window: its list rows, its memory,
// and the request log of the simulated displays. Run through bench/discovery-flood.sh, never by hand
// outside a private network namespace.
//
// LUMASLAB_BENCH_MODE "reference" (the host quiet) or "flood"; each run lasts LUMASLAB_BENCH_SECONDS (120).
// Figures, each run:
//   refreshed_within_round  the discovery round (1 = the first broadcast's) by whose end every real display
//                           had its first refresh read to its end (its clock); goal 1 with the flood too
//   all_refreshed_s         from the first broadcast to that last first refresh
//   rows, rows_not_real     list rows, and those that are no real display (goal 0)
//   rss_mib                 resident memory after the warm-up and at the end, and its slope over the run in
//                           MiB per minute (goal: flat, as the reference)
// The flood run prints its figures as ratios against the reference run, measured before it in the same run.
#include "WatchedApp.h"
#include "shell/CWinLumaslabDlg.h"
#include "shell/JsonUtil.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kWarmUpSeconds = 20;

double Setting(const char* name, double fallback)
{
    bool ok = false;
    const double value = qEnvironmentVariable(name).toDouble(&ok);
    return ok ? value : fallback;
}

// What the simulated displays saw: when each broadcast came, and when each display's first refresh read
// its clock (the refresh's last read).
struct SeenBySimulator {
    std::vector<qint64> broadcastsMs;
    std::map<std::string, qint64> firstClockReadMs; // by display address
};

SeenBySimulator ReadSimulatorLog(const QString& path)
{
    SeenBySimulator seen;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return seen;
    while (!file.atEnd()) {
        Json::Value entry;
        if (!ParseJson(file.readLine().toStdString(), entry, kFileJsonLimits))
            continue;
        const qint64 ms
            = QDateTime::fromString(QString::fromStdString(JsonGetString(entry, "time", "")), Qt::ISODateWithMs)
                  .toMSecsSinceEpoch();
        if (JsonGetString(entry, "method", "") == "UDP")
            seen.broadcastsMs.push_back(ms);
        else if (JsonGetString(entry, "path", "") == "/api/rtc.json")
            seen.firstClockReadMs.emplace(JsonGetString(entry, "display", ""), ms);
    }
    return seen;
}

// Least-squares slope of the samples, per minute.
double SlopePerMinute(const std::vector<std::pair<double, double>>& samples)
{
    if (samples.size() < 2)
        return 0;
    double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    for (const auto& [x, y] : samples) {
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
    }
    const double n = static_cast<double>(samples.size());
    const double denominator = n * sumXX - sumX * sumX;
    return denominator == 0 ? 0 : (n * sumXY - sumX * sumY) / denominator * 60;
}

class Watcher final : public QObject {
public:
    explicit Watcher(CWinLumaslabDlg& window)
        : QObject(&window),
          m_list(window.findChild<QTreeWidget*>(QStringLiteral("deviceList"))),
          m_flood(qEnvironmentVariable("LUMASLAB_BENCH_MODE") == u"flood"),
          m_expected(qEnvironmentVariableIntValue("LUMASLAB_BENCH_DISPLAYS")),
          m_seconds(Setting("LUMASLAB_BENCH_SECONDS", 120)),
          m_startedMs(QDateTime::currentMSecsSinceEpoch())
    {
        auto* sample = new QTimer(this);
        connect(sample, &QTimer::timeout, this, &Watcher::sample);
        sample->start(1000);
    }

private:
    double elapsed() const { return static_cast<double>(QDateTime::currentMSecsSinceEpoch() - m_startedMs) / 1000; }

    void sample()
    {
        const double now = elapsed();
        m_mostRows = std::max(m_mostRows, m_list->topLevelItemCount());
        if (now >= kWarmUpSeconds)
            m_rss.emplace_back(now, ProcessStatusValue("VmRSS") / 1024.0);
        if (static_cast<int>(now) % 60 == 0)
            std::fprintf(stderr, "[%4.0f s] rows %d, rss %.1f MiB\n", now, m_list->topLevelItemCount(),
                ProcessStatusValue("VmRSS") / 1024.0);
        if (now >= m_seconds)
            report();
    }

    void report()
    {
        if (m_reported)
            return;
        m_reported = true;
        const SeenBySimulator seen = ReadSimulatorLog(qEnvironmentVariable("LUMASLAB_BENCH_SIM_LOG"));
        int refreshed = 0;
        qint64 lastRefreshMs = 0;
        for (const auto& [display, ms] : seen.firstClockReadMs) {
            if (display != "192.168.77.100") {
                ++refreshed;
                lastRefreshMs = std::max(lastRefreshMs, ms);
            }
        }
        // The round in which it happened: the broadcasts sent before it.
        const auto round = std::count_if(
            seen.broadcastsMs.begin(), seen.broadcastsMs.end(), [&](qint64 ms) { return ms <= lastRefreshMs; });
        const double allRefreshed = seen.broadcastsMs.empty() || refreshed < m_expected
            ? -1
            : static_cast<double>(lastRefreshMs - seen.broadcastsMs.front()) / 1000;
        int notReal = 0;
        for (int row = 0; row < m_list->topLevelItemCount(); ++row)
            notReal += m_list->topLevelItem(row)->text(2).startsWith(u"LX10") ? 0 : 1;
        const double rssFirst = m_rss.empty() ? 0 : m_rss.front().second;
        const double rssLast = m_rss.empty() ? 0 : m_rss.back().second;
        const double slope = SlopePerMinute(m_rss);

        std::printf("%s: %d real displays, %zu broadcasts in %.0f s\n", m_flood ? "flood" : "reference", m_expected,
            seen.broadcastsMs.size(), m_seconds);
        std::printf("refreshed %d of %d, refreshed_within_round %lld (goal 1)\n", refreshed, m_expected,
            static_cast<long long>(round));
        std::printf("all_refreshed_s %.3f\n", allRefreshed);
        std::printf("rows %d (most %d), rows_not_real %d (goal 0)\n", m_list->topLevelItemCount(), m_mostRows, notReal);
        std::printf("rss_mib %.1f after %.0f s, %.1f at the end, slope %.3f MiB/min\n", rssFirst, kWarmUpSeconds,
            rssLast, slope);

        QFile reference(qEnvironmentVariable("LUMASLAB_BENCH_REFERENCE_RESULT"));
        if (!m_flood) {
            if (reference.open(QIODevice::WriteOnly | QIODevice::Truncate))
                reference.write(QStringLiteral("%1 %2 %3\n").arg(allRefreshed).arg(rssLast).arg(slope).toUtf8());
        } else if (reference.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> values = reference.readAll().simplified().split(' ');
            const double referenceRefreshed = values.value(0).toDouble();
            const double referenceRss = values.value(1).toDouble();
            const double referenceSlope = values.value(2).toDouble();
            std::printf("refresh_ratio %.2f (all_refreshed_s against the reference's %.3f s)\n",
                referenceRefreshed > 0 ? allRefreshed / referenceRefreshed : 0, referenceRefreshed);
            std::printf("rss_ratio %.2f (against the reference's %.1f MiB); slope %.3f against %.3f MiB/min\n",
                referenceRss > 0 ? rssLast / referenceRss : 0, referenceRss, slope, referenceSlope);
        }
        std::fflush(stdout);
        s_exitCode = refreshed == m_expected && round == 1 && notReal == 0 ? 0 : 1;
        QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); });
    }

public:
    static inline int s_exitCode = 1;

private:
    QTreeWidget* m_list;
    const bool m_flood;
    const int m_expected;
    const double m_seconds;
    const qint64 m_startedMs;
    int m_mostRows = 0;
    std::vector<std::pair<double, double>> m_rss; // (seconds, MiB)
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv)
{
    RunWatchedApplication(argc, argv, [](CWinLumaslabDlg& window) { new Watcher(window); }, Watcher::s_exitCode);
}
