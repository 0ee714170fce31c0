/*
 * Builds a two-hop network for integration tests and starts the display simulator behind it. Two
 * `unshare` processes each hold a new network namespace, one for the router and one for the
 * displays. Veth pairs then join the test's namespace (lmp0) to the router (lmr0), and the router
 * (lmr1) to the displays (lmd1). Forwarding and routes are added in both directions. Every step
 * goes through `run` or `in`, which record the failing command and its output in `m_error`. The
 * constructor stops at the first failure. The destructor stops the simulator, then both holders,
 * then deletes lmp0 if it was made.
 */
#include "RoutedNetwork.h"

#include "CliRun.h"
#include "TestEnv.h"

#include <QNetworkInterface>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Milliseconds `startNamespace` waits for a holder process to print its pid.
constexpr int kStartMs = 10000;

// The test's own namespace, holding loopback and at most the links tests make ("lm…").
bool InTestNamespace()
{
    // Both conditions must hold: the variable must equal "1", and every interface must be loopback
    // or start with "lm". Otherwise the constructor refuses to touch any interface.
    if (qEnvironmentVariable("LUMASLAB_TEST_NETNS") != u"1")
        return false;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    return std::all_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface& entry) {
        return (entry.flags() & QNetworkInterface::IsLoopBack) || entry.name().startsWith(u"lm");
    });
}

} // namespace

// Each failure returns early with `m_error` set, so `ok()` is false and `m_sim` stays null.
RoutedNetwork::RoutedNetwork(const QStringList& displayAddresses, const QByteArray& fleetJson)
{
    if (!InTestNamespace()) {
        m_error = QStringLiteral("refusing to change interfaces outside a private network namespace");
        return;
    }
    // The second namespace is not started if the first fails.
    if (!startNamespace(m_router, m_routerPid) || !startNamespace(m_displays, m_displaysPid))
        return;
    const QString ip = QStringLiteral("ip");
    // Computer ↔ router.
    if (!run(Argv{ip, "link", "add", "lmp0", "type", "veth", "peer", "name", "lmr0", "netns", m_routerPid}))
        return;
    // Set as soon as lmp0 exists, so the destructor deletes it even if a later step fails. lmp0
    // sits in the test's own namespace and does not vanish with the holder processes.
    m_linked = true;
    if (!run(Argv{ip, "addr", "add", "192.168.80.2/24", "dev", "lmp0"}) || !run(Argv{ip, "link", "set", "lmp0", "up"})
        || !in(m_routerPid, Argv{ip, "addr", "add", "192.168.80.1/24", "dev", "lmr0"})
        || !in(m_routerPid, Argv{ip, "link", "set", "lmr0", "up"}))
        return;
    // Router ↔ displays.
    if (!in(m_routerPid,
            Argv{ip, "link", "add", "lmr1", "type", "veth", "peer", "name", "lmd1", "netns", m_displaysPid})
        || !in(m_routerPid, Argv{ip, "addr", "add", "192.168.81.1/24", "dev", "lmr1"})
        || !in(m_routerPid, Argv{ip, "link", "set", "lmr1", "up"})
        || !in(m_routerPid, Argv{"sysctl", "-q", "-w", "net.ipv4.ip_forward=1"}))
        return;
    // Every requested address goes on lmd1. The first one that cannot be added stops construction.
    for (const QString& address : displayAddresses) {
        if (!in(m_displaysPid, Argv{ip, "addr", "add", address, "dev", "lmd1"}))
            return;
    }
    if (!in(m_displaysPid, Argv{ip, "link", "set", "lmd1", "up"})
        || !in(m_displaysPid, Argv{ip, "link", "set", "lo", "up"})
        || !in(m_displaysPid, Argv{ip, "route", "add", "default", "via", "192.168.81.1"})
        || !run(Argv{ip, "route", "add", "192.168.81.0/24", "via", "192.168.80.1"}))
        return;
    // The simulator's command is prefixed with `nsenter -t <pid> -n`, so it listens inside the
    // displays' namespace.
    m_sim = std::make_unique<DisplaySimulator>(fleetJson, QStringList{},
        QStringList{QStringLiteral("nsenter"), QStringLiteral("-t"), m_displaysPid, QStringLiteral("-n")});
    if (!m_sim->ok())
        m_error = m_sim->error();
}

RoutedNetwork::~RoutedNetwork()
{
    // The simulator is stopped first, while its namespace still exists.
    m_sim.reset();
    // The namespaces go with their last process, and their ends of the links with them.
    m_displays.stop(1000);
    m_router.stop(1000);
    // Only the computer's end needs explicit deletion. The exit code of this cleanup is not
    // checked.
    if (m_linked)
        RunProgram(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("lmp0")});
}

bool RoutedNetwork::routerIp(const QStringList& arguments)
{
    return in(m_routerPid, QStringList{QStringLiteral("ip")} << arguments);
}

// A namespace of its own held open by a process that only waits; its pid names the namespace.
bool RoutedNetwork::startNamespace(ChildProcess& holder, QString& pid)
{
    // The shell prints its own pid and then execs sleep, so that pid stays the holder's and names
    // the namespace for up to 600 seconds.
    if (!holder.start(QStringLiteral("unshare"),
            {QStringLiteral("-n"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("echo pid=$$; exec sleep 600")})) {
        m_error = holder.error();
        return false;
    }
    // The trailing newline in the pattern keeps a partly written number from being taken as the
    // pid.
    static const QRegularExpression said(QStringLiteral(R"(pid=(\d+)\n)"));
    if (!holder.waitForOutput(
            [](const QByteArray& output) { return said.match(QString::fromUtf8(output)).hasMatch(); }, kStartMs)) {
        m_error = QStringLiteral("no namespace: ") + QString::fromUtf8(holder.output());
        return false;
    }
    // The output already matched inside the wait, so capture 1 holds the digits.
    pid = said.match(QString::fromUtf8(holder.output())).captured(1);
    return true;
}

bool RoutedNetwork::run(const QStringList& command)
{
    QString output;
    // The first element is the program and the rest are its arguments. An exit code of 0 counts as
    // success.
    if (RunProgram(command.first(), command.mid(1), &output) == 0)
        return true;
    // The error reads as the whole command line, then ": ", then the program's trimmed output.
    m_error = command.join(u' ') + QStringLiteral(": ") + output.trimmed();
    return false;
}

bool RoutedNetwork::in(const QString& pid, const QStringList& command)
{
    // Only the network namespace of the given pid is entered, with `-n`. Mounts and the filesystem
    // stay the test's own.
    return run(QStringList{QStringLiteral("nsenter"), QStringLiteral("-t"), pid, QStringLiteral("-n")} << command);
}
