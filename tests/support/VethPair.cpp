/*
 * Builds a veth pair with the ip program in four stages: create the link, add host addresses, add
 * peer addresses, and bring both ends up. The first failing step stops construction and leaves its
 * message in m_error. The destructor deletes the host end only when the link was made.
 */
#include "VethPair.h"

#include "TestEnv.h"

VethPair::VethPair(const QString& hostName, const QStringList& hostAddresses, const QString& peerName,
    const QStringList& peerAddresses)
    : m_hostName(hostName),
      m_peerName(peerName)
{
    // InPrivateNetns is true only while loopback is the sole interface, so a second VethPair in
    // the same namespace is refused here.
    if (!InPrivateNetns()) {
        m_error = QStringLiteral("refusing to change interfaces outside a private network namespace");
        return;
    }
    if (!ip({QStringLiteral("link"), QStringLiteral("add"), hostName, QStringLiteral("type"), QStringLiteral("veth"),
            QStringLiteral("peer"), QStringLiteral("name"), peerName}))
        return;
    // Set right after the link exists, so a later failing step still has the destructor remove it.
    m_created = true;
    for (const QString& address : hostAddresses) {
        if (!ip({QStringLiteral("addr"), QStringLiteral("add"), address, QStringLiteral("dev"), hostName}))
            return;
    }
    for (const QString& address : peerAddresses) {
        if (!addPeerAddress(address))
            return;
    }
    for (const QString& name : {hostName, peerName}) {
        if (!ip({QStringLiteral("link"), QStringLiteral("set"), name, QStringLiteral("up")}))
            return;
    }
}

VethPair::~VethPair()
{
    // Deleting one end of a veth pair removes both. The exit code is ignored.
    if (m_created)
        RunProgram(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), m_hostName});
}

bool VethPair::addPeerAddress(const QString& address)
{
    return ip({QStringLiteral("addr"), QStringLiteral("add"), address, QStringLiteral("dev"), m_peerName});
}

bool VethPair::ip(const QStringList& arguments)
{
    QString output;
    const int code = RunProgram(QStringLiteral("ip"), arguments, &output);
    if (code == 0)
        return true;
    m_error = QStringLiteral("ip ") + arguments.join(u' ') + QStringLiteral(": ") + output.trimmed();
    return false;
}
