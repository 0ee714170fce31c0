// Displays that answer nonsense, through the real HTTP client: every read gives its default, says it got
// no usable answer, and never throws or parses what it cannot afford.

#include "comm/CTerminalInterface.h"
#include "config/DisplayClock.h"
#include "devices/DeviceDiscover.h"
#include "devices/DeviceItem.h"

#include "DisplayNetwork.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <string>
#include <vector>

namespace {

// Sets one simulated display against six hostile replies in turn and checks each read the terminal
// interface offers, going through the real HTTP client. For each reply, answerWith installs it as
// the display's reply fault. Each entry of Reads then runs on a fresh CTerminalInterface built
// over the shared DeviceItem record. Each read must give its default and raise unansweredExchanges
// above zero, and a reply marked cutByALimit must also leave an Err record mentioning refused JSON
// text. Last, a discovery probe of the same display through FetchDeviceInfo must find no record.
const QString kDisplay = QStringLiteral("192.168.77.10");

// One reply body the display gives in place of a real answer, with a label that SCOPED_TRACE shows
// on failure.
struct Hostile {
    const char* name;
    std::string reply;
    bool cutByALimit; // refused before parsing, with an Err record that says so
};

std::vector<Hostile> HostileReplies()
{
    // The first five entries are marked as cut by a limit: deep nesting, a million unclosed
    // brackets, a million array elements and a 4 MiB string. The last is seven bytes that are not
    // text plus three NULs, which must fail without tripping a limit. The explicit length 7 and
    // the separate std::string(3, '\0') are needed because a plain char pointer would stop at a
    // NUL.
    return {
        {"arrays nested 5000 deep", Repeat("[", 5000) + Repeat("]", 5000), true},
        {"objects nested 5000 deep", Repeat("{\"data\":", 5000) + "1" + Repeat("}", 5000), true},
        {"a million open brackets", Repeat("[", 1000000), true},
        {"a million interfaces", "{\"types\":[" + Repeat("{},", 1000000) + "{}]}", true},
        {"four MiB of name", "{\"name\":\"" + std::string(4 * 1024 * 1024, 'n') + "\"}", true},
        {"bytes that are no text", std::string("\x7f\xff{[\"\x01\xfe", 7) + std::string(3, '\0'), false},
    };
}

// One read and the check that it gave its default.
struct Read {
    const char* name;
    // Runs one call on the terminal and returns true only when its result is that call's default.
    std::function<bool(CTerminalInterface&)> givesDefault;
};

std::vector<Read> Reads()
{
    return {
        {"GetName", [](CTerminalInterface& t) { return t.GetName().empty(); }},
        {"GetRtc", [](CTerminalInterface& t) { return ReadDisplayClock(t.GetRtc()).time.empty(); }},
        {"GetBrightness",
            [](CTerminalInterface& t) {
                // Seeded with a marker: the read must return false and leave 77 in place, which
                // proves nothing was written to it.
                int percent = 77;
                return !t.GetBrightness(percent) && percent == 77;
            }},
        {"GetColorTemperature",
            [](CTerminalInterface& t) {
                int kelvin = 77;
                return !t.GetColorTemperature(kelvin) && kelvin == 77;
            }},
        {"GetProgramList", [](CTerminalInterface& t) { return t.GetProgramList().empty(); }},
        {"GetInputMode", [](CTerminalInterface& t) { return t.GetInputMode() == 0; }},
        {"GetNetworkInterfaces", [](CTerminalInterface& t) { return t.GetNetworkInterfaces().empty(); }},
        {"GetActiveInterface", [](CTerminalInterface& t) { return t.GetActiveInterface().type.empty(); }},
        {"GetOffset",
            [](CTerminalInterface& t) {
                // GetOffset's return value is not checked; the only check is that both outputs
                // keep their seeds, 4 and 5.
                int x = 4;
                int y = 5;
                t.GetOffset(x, y);
                return x == 4 && y == 5;
            }},
        {"GetSchedule", [](CTerminalInterface& t) { return t.GetSchedule().empty(); }},
        {"SetLanDhcp", [](CTerminalInterface& t) { return !t.SetLanDhcp(); }},
    };
}

class HostileReplyTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        // The simulated network holds one display at kDisplay, and m_record is pointed at it.
        m_network = std::make_unique<DisplayNetwork>(
            QStringList{kDisplay + QStringLiteral("/24")}, R"({"displays":[{"ip":"192.168.77.10","sn":"LX10"}]})");
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        m_record.ip = kDisplay.toStdString();
        m_record.max_width = 1000;
        m_record.max_height = 1000;
    }

    void answerWith(const std::string& reply)
    {
        // fromLatin1 with an explicit size maps every byte, NULs included, to one character, so
        // the whole reply goes into the fault JSON.
        const QJsonObject faults{{QStringLiteral("reply"), QString::fromLatin1(reply.data(), qsizetype(reply.size()))}};
        ASSERT_TRUE(m_network->sim().setFaults(kDisplay, QJsonDocument(faults).toJson(QJsonDocument::Compact)));
    }

    std::unique_ptr<DisplayNetwork> m_network;
    DeviceItem m_record;
};

TEST_F(HostileReplyTest, EveryReadGivesItsDefaultAndCountsAsUnanswered)
{
    for (const Hostile& hostile : HostileReplies()) {
        SCOPED_TRACE(hostile.name);
        answerWith(hostile.reply);
        for (const Read& read : Reads()) {
            SCOPED_TRACE(read.name);
            // A new LogCapture and terminal for each read, so the Err check and
            // unansweredExchanges count only that read.
            LogCapture log;
            CTerminalInterface terminal(&m_record);
            EXPECT_TRUE(read.givesDefault(terminal));
            EXPECT_GT(terminal.unansweredExchanges(), 0) << "a caller must be able to tell it got no answer";
            if (hostile.cutByALimit) {
                EXPECT_TRUE(log.messages(QStringLiteral("Err")).filter(QStringLiteral("JSON text refused")).size() > 0)
                    << log.text().left(2000).toStdString();
            }
        }
        // Discovery's probe of the same display finds no record in it.
        DeviceInfo record;
        // The probe fetches through its own default CHttpClient with the timeout FetchDeviceInfo
        // passes in.
        const ProbeFetcher fetch = [](const std::string& url, int timeoutMs) {
            return CHttpClient().GetPageDirect(QString::fromStdString(url), timeoutMs);
        };
        // 3000 ms timeout. A false return means no device record could be taken from the hostile
        // reply.
        EXPECT_FALSE(FetchDeviceInfo(fetch, kDisplay.toStdString(), 3000, record));
    }
}

} // namespace
