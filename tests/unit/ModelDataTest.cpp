/*
 * Checks the static model data: the row order and sizes in ModelTable, the exact-case lookup of
 * FindModel, the shape of every serial in LegacySerials, and that LegacyDefaultInfo parses into
 * the expected DeviceInfo record.
 */
#include "devices/DeviceInfo.h"
#include "devices/LegacyDevices.h"
#include "devices/ModelTable.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

TEST(ModelDataTest, ModelTableRowsInOrder)
{
    ASSERT_EQ(ModelTable.size(), 7u);
    EXPECT_EQ(ModelTable[0].name, "LX-A1");
    EXPECT_EQ(ModelTable[5].name, "LX-C1");
    EXPECT_EQ(ModelTable[5].width, 288);
    EXPECT_EQ(ModelTable[5].height, 972);
    EXPECT_EQ(ModelTable[1].hardwareCode, ModelTable[2].hardwareCode);
    ASSERT_NE(FindModel("LX-C2"), nullptr);
    EXPECT_EQ(FindModel("LX-C2")->width, 224);
    // FindModel compares names case-sensitively, so the lower-case name is not found.
    EXPECT_EQ(FindModel("lx-c2"), nullptr);
}

TEST(ModelDataTest, LegacySerialsShareOnePrefixAndEndInFourHexDigits)
{
    const auto& serials = LegacySerials();
    ASSERT_EQ(serials.size(), 43u);
    // The prefix comes from the first serial. Each serial must repeat its first eight characters
    // and end in four characters that are digits or upper-case A to F.
    const std::string prefix = serials.begin()->substr(0, 8);
    for (const std::string& serial : serials) {
        ASSERT_EQ(serial.size(), 12u) << serial;
        EXPECT_EQ(serial.substr(0, 8), prefix);
        for (char digit : serial.substr(8))
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(digit)) || (digit >= 'A' && digit <= 'F')) << serial;
    }
}

TEST(ModelDataTest, LegacyDefaultInfoReadsAsTheLegacyModel)
{
    DeviceInfo record;
    ASSERT_TRUE(ParseDeviceInfo(LegacyDefaultInfo, record));
    EXPECT_EQ(record.model, "Glowpad1.9");
    EXPECT_EQ(record.width, 288);
    EXPECT_EQ(record.height, 972);
    EXPECT_EQ(record.controller, "c7v2");
    EXPECT_EQ(record.port_count, 6);
    EXPECT_EQ(record.max_width, 1920);
    EXPECT_EQ(record.max_height, 1080);
}

} // namespace
