/*
 * Checks two pieces of broadcast discovery: the hex text of an IPv4 address, and the list of
 * directed broadcast addresses built from the computer's interfaces, including the trace lines
 * written while building it. Ip packs the dotted parts with the first one highest, so Ip(192, 168,
 * 1, 255) is 0xc0a801ff. The second test points the log at a file in the test folder, raises the
 * threshold so trace lines are written, and resets both before reading the file back.
 */
#include "devices/DeviceDiscover.h"
#include "shell/Log.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>

namespace {

constexpr std::uint32_t Ip(int a, int b, int c, int d)
{
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16)
        | (static_cast<std::uint32_t>(c) << 8) | static_cast<std::uint32_t>(d);
}

TEST(DiscoveryAddressTest, HexFormPutsTheFirstDottedByteLowest)
{
    EXPECT_EQ(HexAddressText(Ip(192, 168, 1, 255)), "ff01a8c0");
    EXPECT_EQ(HexAddressText(Ip(255, 255, 255, 0)), "ffffff");
    EXPECT_EQ(HexAddressText(Ip(10, 0, 0, 1)), "100000a");
}

TEST(DiscoveryAddressTest, OneDirectedBroadcastPerUsableInterface)
{
    const QString logPath = QDir(TestWorkFolder()).filePath(QStringLiteral("discovery.log"));
    SetLogFilePath(logPath.toStdString());
    SetLogThreshold(4);
    const std::vector<InterfaceAddress> interfaces = {
        {Ip(127, 0, 0, 1), Ip(255, 0, 0, 0), true}, {Ip(192, 168, 1, 10), Ip(255, 255, 255, 0), false},
        {Ip(169, 254, 3, 4), Ip(255, 255, 0, 0), false}, {Ip(10, 20, 30, 40), Ip(255, 255, 240, 0), false},
        {Ip(192, 168, 1, 11), Ip(255, 255, 255, 0), false}, // a second address on the same net: kept
    };
    EXPECT_EQ(CollectBroadcastAddresses(interfaces),
        (std::vector<std::uint32_t>{Ip(192, 168, 1, 255), Ip(10, 20, 31, 255), Ip(192, 168, 1, 255)}));
    SetLogThreshold(0);
    SetLogFilePath({});

    const QString log = QString::fromUtf8(ReadFile(logPath));
    EXPECT_TRUE(log.contains(u"<Trace> : Found number of network Interfaces:5\n"));
    EXPECT_TRUE(log.contains(u"<Trace> : ignoring LOOPBACK\n"));
    EXPECT_TRUE(log.contains(u"<Trace> : ignoring 169.254.*.*\n"));
    EXPECT_TRUE(log.contains(u"<Trace> : IP: 0xa01a8c0, net mask: 0xffffff, broadcast: 0xff01a8c0\n"));
}

} // namespace
