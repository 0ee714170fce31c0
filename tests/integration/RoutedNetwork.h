#pragma once

#include "ChildProcess.h"
#include "DisplaySimulator.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// Displays behind a router, all inside the test's own namespace: the test process (the computer) at
// 192.168.80.2/24, a router namespace at 192.168.80.1 and 192.168.81.1 forwarding between the two, and a
// display namespace on 192.168.81.0/24 where lumaslab-display-sim serves the fleet. The computer reaches
// 192.168.81.0/24 through a route; its broadcasts stop at the router. Both namespaces end with the object.
class RoutedNetwork final {
public:
    RoutedNetwork(const QStringList& displayAddresses, const QByteArray& fleetJson);
    ~RoutedNetwork();
    RoutedNetwork(const RoutedNetwork&) = delete;
    RoutedNetwork& operator=(const RoutedNetwork&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Only valid when ok(). Requests are read from its log; it cannot be changed.
    DisplaySimulator& sim() { return *m_sim; }

    // Runs `ip ARGUMENTS` in the router's namespace, e.g. to drop one display's traffic.
    bool routerIp(const QStringList& arguments);

private:
    bool startNamespace(ChildProcess& holder, QString& pid);
    bool run(const QStringList& command);
    bool in(const QString& pid, const QStringList& command);

    ChildProcess m_router;
    ChildProcess m_displays;
    QString m_routerPid;
    QString m_displaysPid;
    bool m_linked = false;
    std::unique_ptr<DisplaySimulator> m_sim;
    QString m_error;
};
