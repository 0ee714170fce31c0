// Upload of one large file to a display: CHttpClient::UploadFile against curl's own multipart upload
// of the same file to the same display, measured in the same run. Started by bench/upload.sh, which
// sets up the network namespace, the simulated display and the file:
//   LUMASLAB_BENCH_URL   the display's asset upload URL
//   LUMASLAB_BENCH_FILE  the file to send
// Reports our throughput as a ratio of curl's (best run of each) and the peak memory the upload
// added above what the process held before it.
#include "comm/CHttpClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Resident and peak resident size of this process in KiB, from /proc/self/status.
long StatusKib(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::char_traits<char>::length(field), nullptr, 10);
    }
    return -1;
}

// Forgets the peak so far: from here on VmHWM is the peak of what follows.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double CurlSeconds(const std::string& url, const std::string& file)
{
    QElapsedTimer timer;
    timer.start();
    const int code = QProcess::execute(QStringLiteral("curl"),
        {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-H"),
            QStringLiteral("Expect:"), QStringLiteral("-F"), QStringLiteral("file-name=bench.bin"),
            QStringLiteral("-F"), QStringLiteral("program-name=bench"), QStringLiteral("-F"),
            QStringLiteral("bench.bin=@%1;type=application/octet-stream").arg(QString::fromStdString(file)),
            QString::fromStdString(url)});
    return code == 0 ? timer.nsecsElapsed() / 1e9 : -1;
}

void BM_UploadFileAgainstCurl(benchmark::State& state)
{
    const std::string url = Setting("LUMASLAB_BENCH_URL");
    const std::string file = Setting("LUMASLAB_BENCH_FILE");
    const qint64 size = QFile(QString::fromStdString(file)).size();
    if (url.empty() || size <= 0) {
        state.SkipWithError("set LUMASLAB_BENCH_URL and LUMASLAB_BENCH_FILE (bench/upload.sh does)");
        return;
    }
    const CHttpClient client;
    double bestOurs = 1e30;
    double bestCurl = 1e30;
    long peakAbove = 0;
    for (auto _ : state) {
        // Interleaved, so both meet the same machine load.
        const double curl = CurlSeconds(url, file);
        if (curl < 0) {
            state.SkipWithError("curl failed");
            return;
        }
        bestCurl = std::min(bestCurl, curl);

        ResetPeak();
        const long baseline = StatusKib("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        client.UploadFile(QString::fromStdString(url), QString::fromStdString(file), "bench.bin",
            {{"file-name", "bench.bin"}, {"program-name", "bench"}}, nullptr, nullptr);
        const double ours = timer.nsecsElapsed() / 1e9;
        peakAbove = std::max(peakAbove, StatusKib("VmHWM:") - baseline);
        bestOurs = std::min(bestOurs, ours);
        state.SetIterationTime(ours);
    }
    const double mib = static_cast<double>(size) / (1024.0 * 1024.0);
    state.counters["file_MiB"] = mib;
    state.counters["ours_MiB_per_s"] = mib / bestOurs;
    state.counters["curl_MiB_per_s"] = mib / bestCurl;
    state.counters["throughput_ratio"] = bestCurl / bestOurs; // goal: 0.9 or more
    state.counters["peak_above_baseline_MiB"] = static_cast<double>(peakAbove) / 1024.0; // goal: below 32
}

BENCHMARK(BM_UploadFileAgainstCurl)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
