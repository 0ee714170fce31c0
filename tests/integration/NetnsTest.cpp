/*
 * Integration tests for the isolated network namespace: at the start, loopback must be the only
 * interface and must be up. A VethPair must create both links with their addresses, carry a UDP
 * datagram from one side's address to the other's, and delete the links once it goes out of scope.
 */
#include "TestEnv.h"
#include "VethPair.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

TEST(NetnsTest, OnlyLoopbackIsVisible)
{
    LUMASLAB_REQUIRE_NETNS();
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    ASSERT_EQ(interfaces.size(), 1);
    EXPECT_EQ(interfaces.front().name(), QStringLiteral("lo"));
    EXPECT_TRUE(interfaces.front().flags() & QNetworkInterface::IsUp);
}

TEST(NetnsTest, VethPairCarriesDatagramsBetweenItsAddresses)
{
    LUMASLAB_REQUIRE_NETNS();
    {
        VethPair veth(QStringLiteral("lmtest0"), {QStringLiteral("192.168.77.1/24")}, QStringLiteral("lmtest1"),
            {QStringLiteral("192.168.77.10/24")});
        ASSERT_TRUE(veth.ok()) << veth.error().toStdString();
        ASSERT_TRUE(veth.addPeerAddress(QStringLiteral("192.168.42.129/24"))) << veth.error().toStdString();

        const QNetworkInterface peer = QNetworkInterface::interfaceFromName(QStringLiteral("lmtest1"));
        QStringList addresses;
        for (const QNetworkAddressEntry& entry : peer.addressEntries())
            addresses << entry.ip().toString();
        EXPECT_TRUE(addresses.contains(QStringLiteral("192.168.77.10")));
        EXPECT_TRUE(addresses.contains(QStringLiteral("192.168.42.129")));

        QUdpSocket display;
        // Port 0 lets the system pick a free port, and the client sends to whatever port
        // display.localPort() reports.
        ASSERT_TRUE(display.bind(QHostAddress(QStringLiteral("192.168.77.10")), 0));
        QUdpSocket client;
        ASSERT_TRUE(client.bind(QHostAddress(QStringLiteral("192.168.77.1")), 0));
        ASSERT_EQ(client.writeDatagram("ping", display.localAddress(), display.localPort()), 4);
        ASSERT_TRUE(display.waitForReadyRead(2000));
        QHostAddress from;
        char buffer[8] = {};
        EXPECT_EQ(display.readDatagram(buffer, sizeof buffer, &from), 4);
        EXPECT_EQ(from.toString(), QStringLiteral("192.168.77.1"));
    }
    // A nonzero exit from "ip link show lmtest0" means the link no longer exists.
    EXPECT_NE(
        RunProgram(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("show"), QStringLiteral("lmtest0")}),
        0)
        << "removed again";
}

} // namespace
