// Discovery of a fleet of simulated displays: the time from the start of the first round to its last
// "found" notice, against a reference measured in the same run (the round's fixed listening time plus
// curl fetching every display's info page one after the other), and the HTTP requests of the second
// round (known displays should cost none). Run through bench/discovery.sh, never by hand outside a
// private network namespace.
#include "comm/CHttpClient.h"
#include "devices/DeviceDiscover.h"
#include "shell/TextUtil.h"

#include <QCoreApplication>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace {

using SteadyClock = std::chrono::steady_clock;

double Seconds(SteadyClock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// curl fetching the same pages in one process, one after the other.
double CurlReferenceSeconds(const QStringList& urls)
{
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null")};
    for (const QString& url : urls)
        arguments << url << QStringLiteral("-o") << QStringLiteral("/dev/null");
    const auto start = SteadyClock::now();
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    curl.waitForFinished(-1);
    return Seconds(SteadyClock::now() - start);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int expected = qEnvironmentVariableIntValue("LUMASLAB_BENCH_DISPLAYS");
    std::atomic<int> requests{0};
    std::mutex mutex;
    int found = 0;
    SteadyClock::time_point lastFound;
    QStringList infoUrls;

    DiscoveryServices services;
    services.getPage = [&](const std::string& url, int timeoutMs, HttpOutcome* outcome) {
        ++requests;
        return DiscoveryPage(url, timeoutMs, outcome);
    };
    services.notify = [&](const DeviceInfo& record) {
        std::lock_guard lock(mutex);
        if (record.action != ActionFound)
            return;
        ++found;
        lastFound = SteadyClock::now();
        infoUrls << QStringLiteral("http://%1/lumaslab_api/api/get-device-info").arg(ToWide(record.ip));
    };
    services.interfaces = SystemInterfaceAddresses;
    const DiscoveryTimings timings;
    DeviceDiscover discover(services, timings);

    const auto start = SteadyClock::now();
    discover.DiscoveryRound();
    const double firstRound = Seconds(lastFound - start);
    const int firstFound = found;
    const int firstRequests = requests.exchange(0);
    discover.DiscoveryRound();
    const int secondRequests = requests.load();

    const double reference = timings.listenTimeoutMs / 1000.0 + CurlReferenceSeconds(infoUrls);
    std::printf("displays_found %d of %d\n", firstFound, expected);
    std::printf("first_round_requests %d\n", firstRequests);
    std::printf("first_round_to_last_found_s %.3f\n", firstRound);
    std::printf("reference_listen_plus_curl_s %.3f\n", reference);
    std::printf("ratio %.3f\n", firstRound / reference);
    std::printf("second_round_requests %d (goal 0)\n", secondRequests);
    return firstFound == expected && secondRequests == 0 ? 0 : 1;
}
