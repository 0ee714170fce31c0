/*
 * Starts a simulated display fleet and keeps it up until a signal ends the run. It parses the
 * options and can tie its life to the parent process. It blocks the ending signals and picks a
 * storage folder. It then builds the request log, fleet and control server in that order and
 * prints a "ready" line with the control port. After that it waits in sigwait and tears everything
 * down in reverse order, removing the storage folder only when it made a temporary one.
 */
#include "ControlServer.h"
#include "Fleet.h"
#include "RequestLog.h"
#include "SimOptions.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

int Fail(const std::string& message)
{
    std::fprintf(stderr, "lumaslab-display-sim: %s\n", message.c_str());
    return 1;
}

// TMPDIR is used unless it is unset or empty, otherwise /tmp. mkdtemp fills in the XXXXXX of
// pattern's own buffer, so returning pattern gives the folder it created. A failure returns an
// empty string, which main reports.
std::string TemporaryStorage()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumaslab-display-sim.XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    SimOptions options;
    std::string error;
    // A bad command line exits with 2; failures at run time go through Fail and exit with 1.
    if (!options.parse(argc, argv, error)) {
        std::fprintf(stderr, "lumaslab-display-sim: %s\nTry 'lumaslab-display-sim --help'.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(SimOptions::Usage(), stdout);
        return 0;
    }

    // The death signal is armed first and the parent checked afterwards: if the parent died before
    // prctl, this process was already reparented, getppid differs and no SIGTERM would ever come.
    if (options.exitWithParent) {
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            return 0; // the parent is gone already
    }

    // Every thread inherits this mask; the main thread alone waits for the signals that end the run.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    // Ignored so that writing to a socket whose peer has closed returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    const bool temporary = options.storagePath.empty();
    const std::string storage = temporary ? TemporaryStorage() : options.storagePath;
    if (storage.empty())
        return Fail("cannot make a temporary storage folder");
    std::error_code ignored;
    // Also creates a given --storage path that does not exist yet; errors are ignored here.
    std::filesystem::create_directories(storage, ignored);

    int status = 0;
    {
        // The inner block destroys the log, fleet and control server before a temporary storage
        // folder is removed below.
        RequestLog log(options.logPath);
        if (!log.ok())
            return Fail("cannot write the request log " + options.logPath);
        Fleet fleet(storage, options.port, log);
        for (const Json::Value& display : options.displays) {
            if (!fleet.addDisplay(display, error)) {
                status = Fail(error);
                break;
            }
        }
        if (status == 0 && !fleet.startDiscovery(options.discoveryPort, error))
            status = Fail(error);
        // Built even when an earlier step failed, so the stop calls below run on every path.
        ControlServer control(fleet, log);
        if (status == 0 && !control.start(options.controlAddress, options.controlPort, error))
            status = Fail(error);
        if (status == 0) {
            std::printf("ready control=http://%s:%d displays=%zu\n", options.controlAddress.c_str(), control.port(),
                fleet.size());
            std::fflush(stdout);
            int received = 0;
            sigwait(&endSignals, &received);
        }
        // The control server was started after the fleet and is stopped before it.
        control.stop();
        fleet.stop();
    }
    if (temporary)
        std::filesystem::remove_all(storage, ignored);
    return status;
}
