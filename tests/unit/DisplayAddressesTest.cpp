// Addresses the user gives for displays beyond the local broadcast: what is taken, the address book, and
// the subnet scan's reach (with a fetcher that records instead of sending).

#include "StoreTestFixture.h"
#include "comm/UdpSocket.h"
#include "devices/DisplayAddressBook.h"
#include "devices/DisplayAddressInput.h"
#include "devices/DisplayProbe.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace {

using Kind = DisplayAddressInput::Kind;

TEST(DisplayAddressInputTest, TakesOneAddressOrASubnetUpToASlash22)
{
    // For accepted rows canonical is the expected normalised text; for refused rows it is only the
    // start of the error message.
    const struct {
        const char* text;
        Kind kind;
        const char* canonical; // or the start of the refusal
    } cases[] = {
        {"192.168.5.20", Kind::Address, "192.168.5.20"},
        {"  10.0.0.7 ", Kind::Address, "10.0.0.7"},
        {"192.168.5.0/24", Kind::Subnet, "192.168.5.0/24"},
        {"192.168.5.77/24", Kind::Subnet, "192.168.5.0/24"},
        {"10.1.6.9/22", Kind::Subnet, "10.1.4.0/22"},
        {"10.1.6.9/32", Kind::Subnet, "10.1.6.9/32"},
        {"10.1.0.0/21", Kind::Invalid, "The subnet is too large"},
        {"10.0.0.0/8", Kind::Invalid, "The subnet is too large"},
        {"127.0.0.1", Kind::Invalid, "This address belongs to the computer itself"},
        {"224.0.0.1", Kind::Invalid, "This is not the address of a single display"},
        {"255.255.255.255", Kind::Invalid, "This is not the address of a single display"},
        {"0.0.0.0", Kind::Invalid, "This is not the address of a single display"},
        {"", Kind::Invalid, "Enter an IPv4 address"},
        {"192.168.5", Kind::Invalid, "Enter an IPv4 address"},
        {"192.168.5.256", Kind::Invalid, "Enter an IPv4 address"},
        {"192.168.5.020", Kind::Invalid, "Enter an IPv4 address"},
        {"192.168.5.0/", Kind::Invalid, "Enter an IPv4 address"},
        {"192.168.5.0/33", Kind::Invalid, "Enter an IPv4 address"},
        {"192.168.5.0/024", Kind::Invalid, "Enter an IPv4 address"},
        {"192.168.5.0/24x", Kind::Invalid, "Enter an IPv4 address"},
        {"display.example", Kind::Invalid, "Enter an IPv4 address"},
    };
    for (const auto& c : cases) {
        const DisplayAddressInput input = ParseDisplayAddressInput(c.text);
        EXPECT_EQ(input.kind, c.kind) << c.text;
        if (c.kind == Kind::Invalid) {
            // rfind with position 0 can only match at the start, so this checks that the error
            // begins with the expected text.
            EXPECT_EQ(input.error.rfind(c.canonical, 0), 0u) << c.text << ": " << input.error;
        } else {
            EXPECT_EQ(input.text(), c.canonical) << c.text;
        }
    }
}

// The computer's own networks tell their broadcast and network addresses, which reach every display there or
// none; a /31 or /32 has neither.
TEST(DisplayAddressInputTest, ALocalNetworksBroadcastIsRefused)
{
    // The /24 has both a network and a broadcast address, the /31 has neither, and the loopback
    // entry is flagged as such.
    const std::vector<InterfaceAddress> local = {{0xc0a84d01u, 0xffffff00u, false}, // 192.168.77.1/24
        {0x0a000001u, 0xfffffffeu, false}, // 10.0.0.1/31
        {0x7f000001u, 0xff000000u, true}};
    const struct {
        const char* text;
        const char* refusal; // start of it; empty when taken
    } cases[] = {
        {"192.168.77.255", "This is the broadcast address of a local network"},
        {"192.168.77.0", "This is the address of a local network itself"},
        {"192.168.77.254", ""},
        {"192.168.78.255", ""},
        {"10.0.0.0", ""},
        {"10.0.0.1", ""},
    };
    for (const auto& c : cases) {
        const DisplayAddressInput input = ParseDisplayAddressInput(c.text, local);
        // An empty refusal always matches at position 0, so for accepted rows only the kind check
        // below decides.
        EXPECT_EQ(input.error.rfind(c.refusal, 0), 0u) << c.text << ": " << input.error;
        EXPECT_EQ(input.kind, *c.refusal ? Kind::Invalid : Kind::Address) << c.text;
        // Without the local networks every row is an ordinary address, so the refusals come only
        // from the list passed in.
        EXPECT_EQ(ParseDisplayAddressInput(c.text).kind, Kind::Address) << "without the networks: " << c.text;
    }
    // A local network given as a subnet is still taken, as something to scan.
    EXPECT_EQ(ParseDisplayAddressInput("192.168.77.0/24", local).kind, Kind::Subnet) << "a subnet to scan";
}

TEST(DisplayAddressInputTest, SubnetHostsLeaveOutTheNetworkAndBroadcastAddress)
{
    const auto hosts = [](const char* network, int prefix) {
        std::uint32_t address = 0;
        EXPECT_TRUE(ParseDottedAddress(network, address));
        std::vector<std::string> texts;
        for (const std::uint32_t host : SubnetHostAddresses(address, prefix))
            texts.push_back(DottedAddress(host));
        return texts;
    };
    // A /30 loses its first and last address, leaving two; a /31 and a /32 keep every address.
    EXPECT_EQ(hosts("10.0.0.0", 30), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(hosts("10.0.0.4", 31), (std::vector<std::string>{"10.0.0.4", "10.0.0.5"}));
    EXPECT_EQ(hosts("10.0.0.9", 32), (std::vector<std::string>{"10.0.0.9"}));
    // A /22 spans 1024 addresses, 1022 once the network and broadcast addresses are left out; a
    // /21 is beyond the scan's reach and yields none.
    const std::vector<std::string> wide = hosts("10.0.4.0", 22);
    ASSERT_EQ(wide.size(), 1022u);
    EXPECT_EQ(wide.front(), "10.0.4.1");
    EXPECT_EQ(wide.back(), "10.0.7.254");
    EXPECT_TRUE(hosts("10.0.0.0", 21).empty());
}

// The scan asks every host address of the subnet exactly once and nothing else; displays answer at two.
TEST(DisplayScanTest, AsksEachHostOnceAndStopsWhenCancelled)
{
    std::mutex mutex;
    std::multiset<std::string> asked;
    std::atomic<bool> cancel{false};
    const AddressFetcher fetch = [&](const std::string& url, int timeoutMs, HttpOutcome* outcome) {
        EXPECT_EQ(timeoutMs, 250);
        const std::string host = url.substr(7, url.find('/', 7) - 7);
        {
            // The set is shared, so each insert is taken under the mutex.
            const std::lock_guard lock(mutex);
            asked.insert(url);
        }
        const bool display = host == "10.9.8.20" || host == "10.9.8.200";
        *outcome = display ? HttpOutcome::Answered : HttpOutcome::NoAnswer;
        return display ? R"({"sn":"SN-)" + host + R"(","model":"LX-A1"})" : std::string();
    };
    std::size_t reported = 0;
    const std::vector<DeviceInfo> found = ScanDisplayAddresses(
        SubnetHostAddresses(0x0a090800u, 24), fetch, 250,
        [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, 254u);
            EXPECT_EQ(done, ++reported); // one at a time, in order
        },
        cancel);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].ip, "10.9.8.20");
    EXPECT_EQ(found[0].sn, "SN-10.9.8.20");
    EXPECT_EQ(found[1].ip, "10.9.8.200");
    // Every host once, and the name page of each display found.
    EXPECT_EQ(asked.size(), 256u);
    for (int host = 1; host <= 254; ++host)
        EXPECT_EQ(asked.count("http://10.9.8." + std::to_string(host) + "/lumaslab_api/api/get-device-info"), 1u);
    EXPECT_EQ(asked.count("http://10.9.8.20/api/terminal.json"), 1u);
    EXPECT_EQ(asked.count("http://10.9.8.200/api/terminal.json"), 1u);

    asked.clear();
    // With cancel already set the scan sends nothing and reports nothing found.
    cancel = true;
    EXPECT_TRUE(ScanDisplayAddresses(SubnetHostAddresses(0x0a090800u, 24), fetch, 250, {}, cancel).empty());
    EXPECT_TRUE(asked.empty());
}

// devices() is the folder holding the book; aside() lists the copies of a damaged book moved out
// of the way.
class DisplayAddressBookTest : public StoreTest {
protected:
    QString devices() const { return path(QStringLiteral("data/Lumaslab/Devices")); }
    QStringList aside() const { return EntriesStartingWith(devices(), QStringLiteral("addresses.json.corrupt-")); }
};

TEST_F(DisplayAddressBookTest, RemembersInOrderOnceAndForgets)
{
    // With no book on disk the list is empty.
    EXPECT_TRUE(LoadDisplayAddresses().empty());
    ASSERT_TRUE(RememberDisplayAddresses({"192.168.5.20", "192.168.5.21"}));
    // An address already in the book is not added again, and the order of first appearance is
    // kept.
    ASSERT_TRUE(RememberDisplayAddresses({"192.168.5.21", "10.0.0.7"}));
    EXPECT_EQ(LoadDisplayAddresses(), (std::vector<std::string>{"192.168.5.20", "192.168.5.21", "10.0.0.7"}));
    // The file holds a single object with one array and ends in a newline.
    EXPECT_EQ(ReadFile(DisplayAddressBookPath()), "{\"addresses\":[\"192.168.5.20\",\"192.168.5.21\",\"10.0.0.7\"]}\n");
    // A text that is not one display's address is refused whole.
    EXPECT_FALSE(RememberDisplayAddresses({"10.0.0.8", "10.0.0.0/24"}));
    EXPECT_FALSE(RememberDisplayAddresses({"127.0.0.1"}));
    ASSERT_TRUE(ForgetDisplayAddress("192.168.5.21"));
    EXPECT_EQ(LoadDisplayAddresses(), (std::vector<std::string>{"192.168.5.20", "10.0.0.7"}));
}

TEST_F(DisplayAddressBookTest, ADamagedBookIsMovedAsideAndCountsAsEmpty)
{
    // Damage of every kind: empty, cut off, wrong top-level type, addresses not an array, a part
    // above 255, a non-string, loopback, an address with extra text after it, stray bytes, a very
    // long run of spaces and deep nesting.
    const QByteArray cases[] = {
        "",
        "{\"addresses\":[",
        "[\"192.168.5.20\"]",
        "{\"addresses\":\"192.168.5.20\"}",
        "{\"addresses\":[\"192.168.5.20\",\"192.168.5.300\"]}",
        "{\"addresses\":[\"192.168.5.20\",7]}",
        "{\"addresses\":[\"127.0.0.1\"]}",
        "{\"addresses\":[\"192.168.5.20/lumaslab_api/api/reset#\"]}",
        QByteArray("\xff\xfe\x00{\x01", 5),
        "{\"addresses\":[" + QByteArray(300000, ' ') + "]}",
        "{\"addresses\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}",
    };
    // For each case the load is empty and exactly one aside copy exists with the same bytes; it is
    // removed so the next case again expects one.
    for (const QByteArray& text : cases) {
        put(QStringLiteral("data/Lumaslab/Devices/addresses.json"), text);
        EXPECT_TRUE(LoadDisplayAddresses().empty()) << text.left(30).toStdString();
        ASSERT_EQ(aside().size(), 1) << text.left(30).toStdString();
        EXPECT_EQ(ReadFile(devices() + u'/' + aside()[0]), text);
        QFile::remove(devices() + u'/' + aside()[0]);
    }
    // Each move aside is also logged as an error.
    EXPECT_TRUE(logText().contains("<Err> : Address book damaged, moved aside to "));

    // A change to a damaged book keeps the damaged file too.
    put(QStringLiteral("data/Lumaslab/Devices/addresses.json"), "not json");
    // Remembering onto a damaged book starts from an empty list, and the damaged text is still
    // moved aside, giving one copy.
    ASSERT_TRUE(RememberDisplayAddresses({"192.168.5.20"}));
    EXPECT_EQ(LoadDisplayAddresses(), std::vector<std::string>{"192.168.5.20"});
    EXPECT_EQ(aside().size(), 1);
}

} // namespace
