#pragma once

#include <QString>
#include <QStringList>

// A veth pair inside the test's network namespace, each end up with its addresses ("192.168.77.1/24").
// Simulated displays bind to the peer's addresses; the program under test uses the host end.
// Removed again when the object goes.
class VethPair final {
public:
    VethPair(const QString& hostName, const QStringList& hostAddresses, const QString& peerName,
        const QStringList& peerAddresses);
    ~VethPair();
    VethPair(const VethPair&) = delete;
    VethPair& operator=(const VethPair&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString hostName() const { return m_hostName; }
    QString peerName() const { return m_peerName; }

    // Adds one more address to the peer end, e.g. 192.168.42.129/24 for a display on USB.
    bool addPeerAddress(const QString& address);

private:
    bool ip(const QStringList& arguments);

    QString m_hostName;
    QString m_peerName;
    QString m_error;
    bool m_created = false;
};
