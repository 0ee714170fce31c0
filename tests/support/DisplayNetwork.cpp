/*
 * Sets up the veth pair, then starts the simulator on its addresses. The first failure's message
 * goes to m_error, and m_sim stays null if the veth pair failed.
 */
#include "DisplayNetwork.h"

DisplayNetwork::DisplayNetwork(const QStringList& displayAddresses, const QByteArray& fleetJson)
    : m_veth(QStringLiteral("lmh0"), QStringList{QStringLiteral("192.168.77.1/24")}, QStringLiteral("lmd0"),
        displayAddresses)
{
    if (!m_veth.ok()) {
        m_error = m_veth.error();
        return;
    }
    m_sim = std::make_unique<DisplaySimulator>(fleetJson);
    if (!m_sim->ok())
        m_error = m_sim->error();
}
