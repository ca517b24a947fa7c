// The start-up window's value boxes: what a text stores and how a stored
// value shows, in a locale with a decimal point.

#include "startup_tuning/startup_display.h"
#include "startup_tuning/startup_values.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace korvane::startup_tuning {
namespace {

class StartupValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(saved_); }
    QLocale saved_;
};

TEST_F(StartupValuesTest, ATextStoresClampedAndRoundedByItsRole)
{
    const struct {
        int k;
        const char* text;
        std::int32_t stored;
        const char* shown;
    } cases[] = {
        {0, "-120", -1000, "-100.0"},   // torque: 0.1 %, at most 100 %
        {0, "12.25", 122, "12.2"},      // halves to the even neighbour
        {1, "40000", 32767, "32767"},   // velocity
        {1, "abc", 0, "0"},             // no number
        {2, "", -1, ""},                // an empty step is not used
        {3, "0", 0, "0"},
        {7, "-500", -500, "-500"},
        {8, "-2.5", 25, "2.5"},         // time per step: its size, in 0.1 s
        {8, "5000", 10000, "1000.0"},
        {9, "150", 1000, "100.0"},      // torque limit
        {9, "-20", 200, "20.0"},
        // Texts that are no numbers, pasted: 0, as any other.
        {0, "NaN", 0, "0.0"},
        {0, "nan", 0, "0.0"},
        {0, "-inf", 0, "0.0"},
        {1, "inf", 0, "0"},
        {1, "Infinity", 0, "0"},
        {5, "nan", 0, "0"},
        {8, "inf", 0, "0.0"},
        {9, "NaN", 0, "0.0"},
        // Too large for a double: limited as any value out of range.
        {0, "-1e999", -1000, "-100.0"},
        {1, "1e999", 32767, "32767"},
        {9, "1e999", 1000, "100.0"},
    };
    for (const auto& c : cases) {
        const std::int32_t stored = storedStartupValue(c.k, QString::fromLatin1(c.text));
        EXPECT_EQ(stored, c.stored) << c.k << " '" << c.text << "'";
        EXPECT_EQ(startupValueText(c.k, stored), QString::fromLatin1(c.shown)) << c.k << " '" << c.text << "'";
    }
}

TEST_F(StartupValuesTest, CtrlPageStepsFollowTheRole)
{
    EXPECT_EQ(startupValueStep(0), 10.0);
    EXPECT_EQ(startupValueStep(9), 10.0);
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(startupValueStep(k), 50.0) << k;
    EXPECT_EQ(startupValueStep(8), 0.5);
}

TEST(StartupDisplayTest, NodeStateTextsAndStepColours)
{
    const struct {
        std::int32_t state;
        const char* text;
    } states[] = {{0, "Restart"},   {1, "Disconnected"}, {2, "Connecting"},      {3, "Preparing"},
                  {4, "Prepared"},  {5, "Operational"},  {127, "Pre-Operational"}, {254, "Undefined"}};
    for (const auto& s : states)
        EXPECT_EQ(startupNodeStateText(true, s.state), QString::fromLatin1(s.text)) << s.state;
    EXPECT_EQ(startupNodeStateText(false, 5), QStringLiteral("Offline"));

    EXPECT_EQ(stepBoxColor(2, 4, 4), 0x00FF8080u);
    EXPECT_EQ(stepBoxColor(2, 4, 5), 0x00FFFFFFu);
    EXPECT_EQ(stepBoxColor(0, 4, 4), shell::ButtonFaceColor);
}

} // namespace
} // namespace korvane::startup_tuning
