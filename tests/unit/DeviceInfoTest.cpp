#include "devices/DeviceInfo.h"
#include "devices/DeviceItem.h"
#include "devices/JsonUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonUtilTest, GetIntAcceptsOnlyWhole32BitNumbers)
{
    Json::Value value;
    ASSERT_TRUE(ParseJson(R"({"i":-5,"u":2147483647,"big":2147483648,"neg":-2147483649,"r":972.0,
        "f":972.5,"huge":1e12,"s":"1","b":true,"a":[1],"o":{},"n":null})",
        value));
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
    EXPECT_EQ(JsonGetInt(Json::Value(), "i", 3), 3);
    EXPECT_EQ(JsonGetInt(Json::Value(Json::arrayValue), "i", 3), 3);
}

TEST(JsonUtilTest, GetStringDoesNotConvertNumbers)
{
    Json::Value value;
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
    EXPECT_EQ(JsonToText(value), "{\"a\":{\"y\":[1,2],\"z\":\"x\"},\"b\":1}\n");
}

TEST(DeviceInfoTest, ReadingRules)
{
    struct Case {
        const char* json;
        const char* field;
        int expected;
    };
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
        record.ToJson(written);
        EXPECT_EQ(written[c.field].asInt(), c.expected) << c.json;
    }
}

TEST(DeviceInfoTest, SerialOnlyRecordGetsJsonDefaults)
{
    DeviceItem record;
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
    ASSERT_TRUE(ParseDeviceInfo(R"({"sn":12345})", record));
    EXPECT_EQ(record.sn, "");
}

TEST(DeviceInfoTest, InvalidJsonAndNullLeaveTheRecordUnchanged)
{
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
    copy.notified = 0;
    ASSERT_TRUE(ParseDeviceInfo(DeviceInfoText(original), copy));
    EXPECT_EQ(DeviceInfoText(copy), DeviceInfoText(original));
    EXPECT_EQ(copy.name, original.name);
    EXPECT_EQ(copy.notified, 0);
    EXPECT_EQ(copy.brightness, 0);
    EXPECT_TRUE(copy.programs.empty());
    EXPECT_EQ(copy.canvasWidth, 1280);
    EXPECT_EQ(copy.canvasHeight, 720);
}

TEST(DeviceInfoTest, ReadingKeepsRunTimeFieldsAndNotified)
{
    DeviceItem record = SampleItem();
    ASSERT_TRUE(ParseDeviceInfo(R"({"sn":"Y"})", record));
    EXPECT_EQ(record.notified, 1);
    EXPECT_EQ(record.brightness, 40);
    EXPECT_EQ(record.programs.size(), 1u);
    EXPECT_EQ(record.name, "");
}

TEST(DeviceInfoTest, CopyIsDeep)
{
    DeviceItem original = SampleItem();
    DeviceItem copy = original;
    copy.programs.front().name = "changed";
    copy.programs.push_back({});
    EXPECT_EQ(original.programs.size(), 1u);
    EXPECT_EQ(original.programs.front().name, "A");
}

TEST(DeviceInfoTest, NewItemDefaults)
{
    const DeviceItem record;
    EXPECT_EQ(record.max_width, 0);
    EXPECT_EQ(record.default_canvas_width, 1920);
    EXPECT_EQ(record.default_canvas_height, 1080);
    EXPECT_EQ(record.missingHeartBeatCount, 10);
    EXPECT_EQ(record.inputMode + record.brightness + record.colorTemp + record.canvasWidth + record.offsetX, 0);
}

} // namespace
