/*
 * Checks the JSON helpers and the device records built on them. The typed getters return a default
 * for any value of the wrong kind, JsonToText writes one sorted line, and ParseJson refuses texts
 * beyond its limits, logging why. ParseDeviceInfo fills a DeviceInfo or DeviceItem from JSON with
 * per-field defaults and validation, and ToJson and DeviceInfoText write the sixteen persisted
 * members. Run-time fields such as notified, brightness and programs are never read or written.
 */
#include "devices/DeviceInfo.h"
#include "devices/DeviceItem.h"
#include "shell/JsonUtil.h"

#include "LogCapture.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonUtilTest, GetIntAcceptsOnlyWhole32BitNumbers)
{
    Json::Value value;
    ASSERT_TRUE(ParseJson(R"({"i":-5,"u":2147483647,"big":2147483648,"neg":-2147483649,"r":972.0,
        "f":972.5,"huge":1e12,"s":"1","b":true,"a":[1],"o":{},"n":null})",
        value));
    // Only whole numbers within the 32-bit int range are returned; 972.0 counts as whole.
    // Fractions, 1e12, one past either end, strings, booleans, arrays, objects, null and missing
    // keys all give the default 77.
    const std::pair<const char*, int> cases[] = {
        {"i", -5},
        {"u", 2147483647},
        {"big", 77},
        {"neg", 77},
        {"r", 972},
        {"f", 77},
        {"huge", 77},
        {"s", 77},
        {"b", 77},
        {"a", 77},
        {"o", 77},
        {"n", 77},
        {"missing", 77},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(JsonGetInt(value, key, 77), expected) << key;
    // A value that is not an object has no members, so the default comes back.
    EXPECT_EQ(JsonGetInt(Json::Value(), "i", 3), 3);
    EXPECT_EQ(JsonGetInt(Json::Value(Json::arrayValue), "i", 3), 3);
}

TEST(JsonUtilTest, GetStringDoesNotConvertNumbers)
{
    Json::Value value;
    // Only string values are returned: an empty string is kept, while a number gives the default
    // rather than its digits.
    ASSERT_TRUE(ParseJson(R"({"s":"text","n":12345,"e":""})", value));
    EXPECT_EQ(JsonGetString(value, "s", "d"), "text");
    EXPECT_EQ(JsonGetString(value, "e", "d"), "");
    EXPECT_EQ(JsonGetString(value, "n", "d"), "d");
    EXPECT_EQ(JsonGetString(value, "missing", "d"), "d");
    EXPECT_EQ(JsonGetString(Json::Value("scalar"), "s", "d"), "d");
}

TEST(JsonUtilTest, TextIsOneSortedLineWithALineFeed)
{
    Json::Value value;
    value["b"] = 1;
    value["a"]["z"] = "x";
    value["a"]["y"] = Json::Value(Json::arrayValue);
    value["a"]["y"].append(1);
    value["a"]["y"].append(2);
    // Keys are sorted at every level, nothing is spaced, and the text ends with one line feed.
    EXPECT_EQ(JsonToText(value), "{\"a\":{\"y\":[1,2],\"z\":\"x\"},\"b\":1}\n");
}

// Any text: a clear yes or no, never an exception, and an Err record naming the bound that cut.
TEST(JsonUtilTest, TextsBeyondTheLimitsAreRefusedWithAReason)
{
    // The limits here are 64 bytes, nesting 3 deep and 8 values, matching the reasons checked
    // below.
    const JsonLimits small{64, 3, 8};
    struct Case {
        const char* name;
        std::string text;
        bool parses;
        const char* reason; // in the Err record; null when none is written
    };
    // Brackets and commas inside strings or comments are not counted, so only real nesting and
    // values hit the bounds. The 74 bytes are the 70 x's plus the brackets and quotes. Plain
    // syntax errors fail with no Err record.
    const Case cases[] = {
        {"within every bound", R"({"a":[1,2,{"b":3}]})", true, nullptr},
        {"one level too deep", "[[[[1]]]]", false, "nested deeper than 3"},
        {"too many values", "[1,2,3,4,5,6,7,8,9]", false, "more than 8 values"},
        {"too many bytes", "[\"" + std::string(70, 'x') + "\"]", false, "74 bytes, more than 64"},
        {"brackets inside a string count for nothing", R"(["[[[[,,,,,,,,]]]]"])", true, nullptr},
        {"escaped quote keeps the string open", R"(["\"[[[[,,,,,,,,"])", true, nullptr},
        {"brackets in comments count for nothing", "/* [[[[ */ [1] // ]]],,,,,,,,", true, nullptr},
        {"string left open", "[\"abc\\", false, nullptr},
        {"not JSON", "{nope", false, nullptr},
        {"empty", "", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Seeded with 7 so a failed parse can be seen to leave the result untouched.
        Json::Value value(7);
        EXPECT_EQ(ParseJson(c.text, value, small), c.parses);
        if (!c.parses) {
            EXPECT_EQ(value, Json::Value(7)) << "the result is left as it was";
        }
        const QStringList errors = log.messages(QStringLiteral("Err"));
        if (c.reason) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.reason))) << errors[0].toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        }
    }
}

// The texts that made the parser throw or take gigabytes: refused at the cost of one pass.
TEST(JsonUtilTest, HostileRepliesAreRefusedNotParsed)
{
    // Nesting 5000 deep, a million open brackets and three million empty objects. Each must be
    // refused under both the default limits and kFileJsonLimits.
    const std::string cases[] = {
        Repeat("[", 5000) + Repeat("]", 5000),
        Repeat("{\"a\":", 5000) + "1" + Repeat("}", 5000),
        Repeat("[", 1000000),
        "{\"types\":[" + Repeat("{},", 3000000) + "{}]}",
    };
    for (const std::string& text : cases) {
        Json::Value value;
        EXPECT_FALSE(ParseJson(text, value)) << text.substr(0, 40);
        EXPECT_FALSE(ParseJson(text, value, kFileJsonLimits)) << text.substr(0, 40);
    }
    // What real replies and stores hold passes.
    Json::Value value;
    // A reply of 3001 entries must still pass the default limits.
    EXPECT_TRUE(ParseJson("{\"data\":[" + Repeat("{\"name\":\"Program\",\"size\":1024},", 3000) + "{}]}", value));
    EXPECT_EQ(value["data"].size(), 3001u);
}

TEST(DeviceInfoTest, ReadingRules)
{
    struct Case {
        const char* json;
        const char* field;
        int expected;
    };
    // action keeps only numeric 1 or 2, with 2.0 allowed, and anything else becomes 0. A
    // fractional width becomes 0. Non-numeric max sizes fall back to 1920 and 1080. A missing
    // missingHeartBeatCount becomes 10, but an explicit 0 is kept.
    const Case cases[] = {
        {R"({"action":5})", "action", 0},
        {R"({"action":"1"})", "action", 0},
        {R"({"action":1})", "action", 1},
        {R"({"action":2})", "action", 2},
        {R"({"action":2.0})", "action", 2},
        {R"({"width":972.0})", "width", 972},
        {R"({"width":972.5})", "width", 0},
        {R"({"max_width":"800"})", "max_width", 1920},
        {R"({"max_height":true})", "max_height", 1080},
        {R"({})", "missingHeartBeatCount", 10},
        {R"({"missingHeartBeatCount":0})", "missingHeartBeatCount", 0},
    };
    for (const Case& c : cases) {
        DeviceInfo record;
        ASSERT_TRUE(ParseDeviceInfo(c.json, record)) << c.json;
        Json::Value written;
        // Fields are checked as ToJson writes them, so reading and writing are tested together.
        record.ToJson(written);
        EXPECT_EQ(written[c.field].asInt(), c.expected) << c.json;
    }
}

TEST(DeviceInfoTest, SerialOnlyRecordGetsJsonDefaults)
{
    DeviceItem record;
    // A record with only a serial gets the JSON defaults, including the canvas size copied from
    // the default canvas.
    ASSERT_TRUE(ParseDeviceInfo(R"({"sn":"X"})", record));
    EXPECT_EQ(record.sn, "X");
    EXPECT_EQ(record.max_width, 1920);
    EXPECT_EQ(record.max_height, 1080);
    EXPECT_EQ(record.default_canvas_width, 1920);
    EXPECT_EQ(record.default_canvas_height, 1080);
    EXPECT_EQ(record.canvasWidth, 1920);
    EXPECT_EQ(record.canvasHeight, 1080);
    EXPECT_EQ(record.missingHeartBeatCount, 10);
    EXPECT_EQ(record.action, ActionUpdate);
    EXPECT_EQ(record.model + record.controller + record.ip + record.name, "");
    EXPECT_EQ(record.width + record.height + record.port_count + record.type + record.connectionType, 0);
}

TEST(DeviceInfoTest, NumericSerialReadsAsEmpty)
{
    DeviceInfo record;
    record.sn = "before";
    // A non-string serial replaces the old one with "" rather than keeping it.
    ASSERT_TRUE(ParseDeviceInfo(R"({"sn":12345})", record));
    EXPECT_EQ(record.sn, "");
}

TEST(DeviceInfoTest, InvalidJsonAndNullLeaveTheRecordUnchanged)
{
    // Truncated JSON, null, empty text and garbage all fail and leave every field as it was.
    for (const char* text : {"{\"sn\":", "null", "", "not json"}) {
        DeviceItem record;
        record.sn = "kept";
        record.width = 5;
        record.canvasWidth = 7;
        EXPECT_FALSE(ParseDeviceInfo(text, record)) << text;
        EXPECT_EQ(record.sn, "kept");
        EXPECT_EQ(record.width, 5);
        EXPECT_EQ(record.canvasWidth, 7);
    }
}

// Every persisted field holds a non-default value so none can pass by accident. The name carries
// quotes and a UTF-8 é to exercise escaping, and notified, brightness and programs are set to show
// they are not persisted.
DeviceItem SampleItem()
{
    DeviceItem record;
    record.sn = "LX10000001";
    record.model = "LX-C1";
    record.width = 288;
    record.height = 972;
    record.controller = "c9";
    record.port_count = 2;
    record.max_width = 3840;
    record.max_height = 2160;
    record.default_canvas_width = 1280;
    record.default_canvas_height = 720;
    record.ip = "192.168.77.10";
    record.connectionType = ConnectionNetwork;
    record.name = "Lobby \"east\" \xC3\xA9";
    record.type = RecordDisplay;
    record.missingHeartBeatCount = 0;
    record.action = ActionFound;
    record.notified = 1;
    record.brightness = 40;
    record.programs.push_back({"lan", "A", "A.vsn", 10, "md5", true, false});
    return record;
}

TEST(DeviceInfoTest, JsonFormHasSixteenMembersInKeyOrder)
{
    const std::string text = DeviceInfoText(SampleItem());
    EXPECT_EQ(text,
        "{\"action\":1,\"connectionType\":3,\"controller\":\"c9\",\"default_canvas_height\":720,"
        "\"default_canvas_width\":1280,\"height\":972,\"ip\":\"192.168.77.10\",\"max_height\":2160,"
        "\"max_width\":3840,\"missingHeartBeatCount\":0,\"model\":\"LX-C1\","
        "\"name\":\"Lobby \\\"east\\\" \\u00e9\",\"port_count\":2,\"sn\":\"LX10000001\",\"type\":0,"
        "\"width\":288}\n");
}

TEST(DeviceInfoTest, RoundTripKeepsTheJsonFieldsOnly)
{
    const DeviceItem original = SampleItem();
    DeviceItem copy;
    // notified is zeroed first so the check below shows that reading never sets it.
    copy.notified = 0;
    ASSERT_TRUE(ParseDeviceInfo(DeviceInfoText(original), copy));
    EXPECT_EQ(DeviceInfoText(copy), DeviceInfoText(original));
    EXPECT_EQ(copy.name, original.name);
    EXPECT_EQ(copy.notified, 0);
    EXPECT_EQ(copy.brightness, 0);
    EXPECT_TRUE(copy.programs.empty());
    // The canvas size is taken from default_canvas_width and default_canvas_height when read.
    EXPECT_EQ(copy.canvasWidth, 1280);
    EXPECT_EQ(copy.canvasHeight, 720);
}

TEST(DeviceInfoTest, ReadingKeepsRunTimeFieldsAndNotified)
{
    DeviceItem record = SampleItem();
    // Persisted fields missing from the JSON reset to their defaults, such as name to "", while
    // run-time fields keep their values.
    ASSERT_TRUE(ParseDeviceInfo(R"({"sn":"Y"})", record));
    EXPECT_EQ(record.notified, 1);
    EXPECT_EQ(record.brightness, 40);
    EXPECT_EQ(record.programs.size(), 1u);
    EXPECT_EQ(record.name, "");
}

TEST(DeviceInfoTest, CopyIsDeep)
{
    DeviceItem original = SampleItem();
    // Changing or growing the copy's programs must leave the original's list alone.
    DeviceItem copy = original;
    copy.programs.front().name = "changed";
    copy.programs.push_back({});
    EXPECT_EQ(original.programs.size(), 1u);
    EXPECT_EQ(original.programs.front().name, "A");
}

TEST(DeviceInfoTest, NewItemDefaults)
{
    const DeviceItem record;
    // A new item's max_width is 0, whereas reading JSON gives 1920, so defaults differ between
    // construction and parsing.
    EXPECT_EQ(record.max_width, 0);
    EXPECT_EQ(record.default_canvas_width, 1920);
    EXPECT_EQ(record.default_canvas_height, 1080);
    EXPECT_EQ(record.missingHeartBeatCount, 10);
    EXPECT_EQ(record.inputMode + record.brightness + record.colorTemp + record.canvasWidth + record.offsetX, 0);
}

} // namespace
