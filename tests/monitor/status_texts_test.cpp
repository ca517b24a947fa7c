// The texts of the status lists, clock and actual-value labels.

#include "monitor/status_texts.h"
#include "shell/core/text_tables.h"

#include <gtest/gtest.h>

namespace korvane::monitor {
namespace {

TEST(StatusTextsTest, OneNumberedLinePerSetBitInAscendingOrder)
{
    shell::InitErrorTexts();
    const auto& texts = shell::errorTexts().ModulStatus1Texts;
    const QStringList lines = StatusLines(static_cast<std::int32_t>(0x80000011u), texts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("01: ") + texts[0]);
    EXPECT_EQ(lines[1], QStringLiteral("05: ") + texts[4]);
    EXPECT_EQ(lines[2], QStringLiteral("32: ") + texts[31]);
    EXPECT_TRUE(StatusLines(0, texts).isEmpty());
    // An empty text still gives its numbered line.
    std::array<QString, 33> blank{};
    EXPECT_EQ(StatusLines(1 << 9, blank), QStringList{QStringLiteral("10: ")});
}

TEST(StatusTextsTest, TabPictures)
{
    EXPECT_EQ(StatusPicture(true, true), QStringLiteral("ErrorWarning"));
    EXPECT_EQ(StatusPicture(true, false), QStringLiteral("Error"));
    EXPECT_EQ(StatusPicture(false, true), QStringLiteral("Warning"));
    EXPECT_EQ(StatusPicture(false, false), QString());

    struct Case {
        int fieldCount, emergencyCount, newestCode;
        const char* picture;
    };
    const Case cases[] = {
        {2, 3, 0x2310, "ErrorWarning"},
        {2, 3, 0x0000, "Warning"},   // the newest emergency is an error reset
        {0, 3, 0x2310, "Error"},
        {0, 3, 0x0000, ""},
        {0, 0, 0x2310, ""},          // a stale code without entries
        {0, 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmergencyTabPicture(c.fieldCount, c.emergencyCount, c.newestCode), QLatin1String(c.picture))
            << c.fieldCount << " " << c.emergencyCount << " " << c.newestCode;
}

TEST(StatusTextsTest, DeviceClockInLocalTime)
{
    // 0x40000000 s after 1970 on the device's scale, no summer time in January.
    const ClockTexts winter = DeviceClockTexts(0x40000000);
    EXPECT_EQ(winter.time, QStringLiteral("05:37:04"));
    EXPECT_EQ(winter.date, QStringLiteral("10. Jan., 2004"));
    // 1 July 2004 00:00 device time plus eight hours and the summer hour.
    const ClockTexts summer = DeviceClockTexts(1088640000);
    EXPECT_EQ(summer.time, QStringLiteral("17:00:00"));
    EXPECT_EQ(summer.date, QStringLiteral("30. Jun., 2004"));
}

TEST(StatusTextsTest, ActualValuesWholeAndInTenths)
{
    monitor::AxisActual axis;
    axis.Position = -123456;
    axis.Velocity = 3000;
    axis.Torque = 123;
    axis.MotorLoadLevel = -5;
    axis.PWRSectionDriveLoadLevel = 0;
    axis.PWRWaterValveOutput = 1000;
    axis.TorqueRes = 7;
    const std::array<QString, 7> expected{"-123456", "3000", "12.3", "-0.5", "0.0", "100.0", "0.7"};
    EXPECT_EQ(ActualValueTexts(axis), expected);
}

} // namespace
} // namespace korvane::monitor
