#pragma once

#include "DisplaySimulator.h"
#include "VethPair.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// The test's own display network: the host end of a veth pair at 192.168.77.1/24, the displays'
// addresses ("192.168.77.10/24") on the other end, and lumaslab-display-sim serving the fleet there.
//
//   DisplayNetwork network({"192.168.77.10/24"}, R"({"displays":[{"ip":"192.168.77.10"}]})");
//   ASSERT_TRUE(network.ok()) << network.error().toStdString();
class DisplayNetwork final {
public:
    DisplayNetwork(const QStringList& displayAddresses, const QByteArray& fleetJson);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    VethPair& veth() { return m_veth; }
    // Only valid when ok().
    DisplaySimulator& sim() { return *m_sim; }

private:
    VethPair m_veth;
    std::unique_ptr<DisplaySimulator> m_sim; // started once its addresses exist
    QString m_error;
};
