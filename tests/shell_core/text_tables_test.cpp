/*
 * Checks the fixed error texts the program shows: the entries of the tables that InitErrorTexts
 * fills, and the lookup functions that turn an SDO abort code, or an error kind with its code,
 * into a text. The fixture fills the tables before each test and hands out one read-only reference
 * to them. Texts are compared letter for letter, unusual spellings included, so changing a tested
 * word in a table fails here.
 */
#include <gtest/gtest.h>

#include "shell/core/text_tables.h"

namespace korvane::shell {
namespace {

class TextTablesTest : public ::testing::Test {
protected:
    void SetUp() override { InitErrorTexts(); }
    // Bound when the fixture is built, which is before SetUp runs, so InitErrorTexts has to fill
    // this same object in place for the tests to see the texts.
    const ErrorTextTables& t = errorTexts();
};

TEST_F(TextTablesTest, TextsStandVerbatim)
{
    struct Case {
        const QString& actual;
        const char* expected;
    };
    const Case cases[] = {
        {t.ModulStatus1Texts[0], "Recovery resistor circuit error"},
        {t.ModulStatus1Texts[2], "Aux. low voltage not ok +/-15V(GND)"},
        {t.ModulStatus1Texts[4], "Over temperature at modul"},
        {t.ModulStatus1Texts[15], "Wrong DSP program version"},
        {t.ModulStatus2Texts[14], "RTC not set"},
        {t.ModulStatus2Texts[15], "RTC-Battery low"},
        {t.AxisErrorTexts[0], "Motor phase / IGBT power failure"},
        {t.AxisErrorTexts[15], "Drive parameter wrong"},
        {t.AxisWarningTexts[6], "Reference position not set"},
        {t.AutoPhaseResultTexts[2], "Axis disabled because of a internel error"},
        {t.AutoPhaseResultTexts[3], "Time out during waiting for finish (30sec)"},
        {t.AutoPhaseStepTexts[8], "Restore original axis parameter"},
        {t.SdoAbortTexts[0], "Toggle bit not alternated"},
        {t.SdoAbortTexts[9], "General parameter incompatibilty reason"},
        {t.SdoAbortTexts[19], "Maximum value is less then minimum value"},
        {t.SdoAbortTexts[23], "Object dctionary dynamic generation fails or no object dictionary is present"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST_F(TextTablesTest, UnlistedEntriesAreEmpty)
{
    EXPECT_TRUE(t.ModulStatus1Texts[5].isEmpty());
    EXPECT_TRUE(t.ModulStatus1Texts[32].isEmpty());
    EXPECT_TRUE(t.AxisErrorTexts[7].isEmpty());
    EXPECT_TRUE(t.AutoPhaseResultTexts[0].isEmpty());
    EXPECT_TRUE(t.AutoPhaseResultTexts[4].isEmpty());
    EXPECT_TRUE(t.AutoPhaseStepTexts[9].isEmpty());
    for (int i = 24; i <= 32; ++i)
        EXPECT_TRUE(t.SdoAbortTexts[i].isEmpty()) << i;
    for (int i = 0; i < 24; ++i)
        EXPECT_FALSE(t.SdoAbortTexts[i].isEmpty()) << i;
    // The count catches a text at an index not tested by name: of the seven filled entries, 0, 2,
    // 4 and 15 are the ones checked above.
    int modulStatus1 = 0;
    for (const QString& text : t.ModulStatus1Texts)
        modulStatus1 += text.isEmpty() ? 0 : 1;
    EXPECT_EQ(modulStatus1, 7);
}

TEST_F(TextTablesTest, AbortCodesAndErrorWindowTexts)
{
    EXPECT_EQ(sdoAbortText(0x05030000), "Toggle bit not alternated");
    EXPECT_EQ(sdoAbortText(0x06020000), "Object does not exist in the object dictionary");
    // Compared with the table itself, which ties this code to index 23, the last abort text in
    // use.
    EXPECT_EQ(sdoAbortText(0x08000023), t.SdoAbortTexts[23]);
    EXPECT_EQ(sdoAbortText(0x08000000), "");   // the general error has no text

    EXPECT_EQ(sdoErrorKindText(0), "Write");
    EXPECT_EQ(sdoErrorKindText(4), "Baudrate");
    EXPECT_EQ(sdoErrorKindText(-1), "");
    // The third argument is 0 where it plays no part; the next check, kind 0 with code 4, puts the
    // text of that abort code behind a fixed prefix.
    EXPECT_EQ(sdoErrorCodeText(1, 2, 0), "Toggel bit error");
    EXPECT_EQ(sdoErrorCodeText(0, 4, 0x06010002),
              "Abort SDO msg received: Attempt to write a read only object");
    EXPECT_EQ(sdoErrorCodeText(1, 10, 0), "Time out");
    EXPECT_EQ(sdoErrorCodeText(2, 4096, 0), "Overflow of a value");
    // A code without an entry gives Undefined, while an unknown kind, as -1 above, gives an empty
    // text.
    EXPECT_EQ(sdoErrorCodeText(1, 99, 0), "Undefined");
    EXPECT_EQ(sdoErrorCodeText(3, -5, 0), "CAN Adapter not found");
    EXPECT_EQ(sdoErrorDetailText(3), "Could not install CAN-Adapter");
    EXPECT_EQ(sdoErrorCodeText(4, 1, 0), "Baudrate failure");
    EXPECT_EQ(sdoErrorDetailText(4), "Could not find a right baudrate");
    EXPECT_EQ(sdoErrorDetailText(1), "");
}

} // namespace
} // namespace korvane::shell
