/*
 * Tests the readers for display replies against the size of list a display can hold, and how a new
 * network configuration is built from a reply. For each reader the first test builds a JSON reply
 * with exactly the most entries that reader takes, then one more. It expects the first to be read
 * whole and marked readable, and the second to yield nothing plus a single error log line naming
 * the count. The second test feeds BuildNetworkConfiguration replies it must refuse, then one
 * well-formed reply whose output text is compared byte for byte.
 */
#include "comm/DeviceReplies.h"
#include "schedules/ScheduleBody.h"
#include "shell/JsonUtil.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Joins count copies of entry with commas and adds no brackets, so List("{}", 3) gives "{},{},{}"
// and a count of zero gives an empty string; callers wrap the result in the array's brackets.
std::string List(const std::string& entry, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : ",") + entry;
    return text;
}

// A list longer than any display keeps is refused whole, never read in part: a schedule or network
// configuration written back from a part would lose the rest.
TEST(DeviceRepliesTest, ListsBeyondWhatADisplayHoldsAreRefusedWhole)
{
    // Each case pairs a reader with the largest list it accepts; reply(n) builds a reply of n
    // entries, and read returns how many entries came out and sets its bool to whether the reply
    // counted as readable.
    struct Case {
        const char* name;
        size_t most;
        std::function<std::string(size_t)> reply;
        std::function<size_t(const std::string&, bool&)> read; // entries read; sets readable
    };
    const Case cases[] = {
        {"interfaces", 64, [](size_t n) { return R"({"types":[)" + List(R"({"type":"lan"})", n) + "]}"; },
            [](const std::string& reply, bool& readable) { return ReadNetworkInterfaces(reply, &readable).size(); }},
        {"programs", 5000, [](size_t n) { return R"({"data":[)" + List(R"({"name":"p"})", n) + "]}"; },
            [](const std::string& reply, bool& readable) { return ReadProgramList(reply, &readable).size(); }},
        {"schedule", 2000,
            [](size_t n) { return R"({"data":{"contentsSchedule":[)" + List(R"({"priority":1})", n) + "]}}"; },
            [](const std::string& reply, bool& readable) { return ReadScheduleReply(reply, &readable).size(); }},
        {"network configuration", 64, [](size_t n) { return R"({"types":[)" + List(R"({"type":"lan"})", n) + "]}"; },
            [](const std::string& reply, bool& readable) {
                Json::Value entry(Json::objectValue);
                entry["type"] = "wifi";
                Json::Value document;
                readable = BuildNetworkConfiguration(reply, entry, document);
                // The built document holds the read entries plus the one wifi entry added here, so
                // one is subtracted to count only what came from the reply; an unreadable reply
                // counts as zero.
                return readable ? document["types"].size() - 1 : 0;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool readable = false;
        // At the limit every entry is read, e.g. all 64 interfaces.
        EXPECT_EQ(c.read(c.reply(c.most), readable), c.most);
        EXPECT_TRUE(readable);

        // The capture starts here so that only the over-limit read's messages are counted.
        LogCapture log;
        // One past the limit, e.g. 65 interfaces, returns no entries at all rather than the first
        // 64.
        EXPECT_EQ(c.read(c.reply(c.most + 1), readable), 0u);
        const QStringList errors = log.messages(QStringLiteral("Err"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QStringLiteral("refused a list of %1 entries").arg(c.most + 1)))
            << errors[0].toStdString();
    }
}

// A new network configuration is made only from one the display gave whole; what it holds that we do not
// know goes back as it came.
TEST(DeviceRepliesTest, NetworkConfigurationIsBuiltOnlyOnAReadableOne)
{
    Json::Value entry(Json::objectValue);
    entry["type"] = "lan";
    entry["enabled"] = 1;
    // Each of these must be refused: empty text, text that is not JSON, a top-level array, "types"
    // as an object or as null, the list nested under another key, and a reply cut off mid-object.
    for (const char* unreadable : {"", "not json", "[]", R"({"types":{"0":{"type":"wifi"}}})", R"({"types":null})",
             R"({"network":{"types":[]}})", R"({"types":[{"type":"wifi")"}) {
        SCOPED_TRACE(unreadable);
        Json::Value document(Json::objectValue);
        EXPECT_FALSE(BuildNetworkConfiguration(unreadable, entry, document));
    }
    Json::Value document;
    ASSERT_TRUE(BuildNetworkConfiguration(
        R"({"version":2,"types":["wired0",{"type":"lan","mode":"static"},{"type":"wifi","enabled":1},{"enabled":1}]})",
        entry, document));
    // In the expected text the reply's lan entry is gone and the given entry comes last, the wifi
    // entry comes back with enabled 0 and empty ips, and the bare string, the entry without a type
    // and "version" pass through unchanged; the text ends in a newline.
    EXPECT_EQ(JsonToText(document),
        R"({"types":["wired0",{"enabled":0,"ips":{},"type":"wifi"},{"enabled":1},{"enabled":1,"type":"lan"}],)"
        R"("version":2})"
        "\n");
}

} // namespace
