// The tuning window's parameter fields and the values it gives the device
// image, without the window and without a device.

#include "startup_tuning/tuning_fields.h"
#include "startup_tuning/tuning_values.h"

#include <gtest/gtest.h>

namespace korvane::startup_tuning {
namespace {

// One text typed into a field. For field 4, veltrqmode chooses between the velocity command (0)
// and the torque command (1); stored is the number the settings must hold and shown is the text
// the field gets back.
struct EntryCase {
    int field;
    std::int32_t veltrqmode;
    const char* text;
    std::int32_t stored;
    const char* shown;
};

TEST(TuningFieldsTest, EntriesAreScaledLimitedAndShownByTheFieldsRange)
{
    // Two scales with numbers: 25 % of a torque limit is 25 x 1.27 = 31.75, stored as 32 and shown
    // as 25.2; 5 % of the torque command is 5 x 327.67 = 1638.35, stored as 1638 and shown as
    // 5.00. The signed ranges are symmetric, so -32768 is limited to -32767.
    const EntryCase cases[] = {
        // Torque limits: 127 = 100 %, halves to the even neighbour.
        {5, 0, "50", 64, "50.4"},        {5, 0, "100", 127, "100.0"},   {5, 0, "0", 0, "0.0"},
        {5, 0, "150", 127, "100.0"},     {5, 0, "-5", 0, "0.0"},        {5, 0, "abc", 0, "0.0"},
        {12, 0, "25", 32, "25.2"},       {18, 0, "101", 127, "100.0"},
        // The velocity command and the mode-1 velocity.
        {4, 0, "40000", 32767, "32767"}, {4, 0, "-40000", -32767, "-32767"}, {4, 0, "32767", 32767, "32767"},
        {4, 0, "-32767", -32767, "-32767"}, {4, 0, "12.5", 12, "12"},   {4, 0, "x", 0, "0"},
        {8, 0, "40000", 32767, "32767"}, {8, 0, "-32768", -32767, "-32767"},
        // The torque command: 32767 = 100 %.
        {4, 1, "5", 1638, "5.00"},       {4, 1, "200", 32767, "100.00"}, {4, 1, "100", 32767, "100.00"},
        {4, 1, "-100", -32767, "-100.00"}, {4, 1, "no", 0, "0.00"},
        // Velocity scale and minimum velocity.
        {16, 0, "150", 100, "100"},      {16, 0, "100", 100, "100"},    {16, 0, "0", 0, "0"},
        {16, 0, "-1", 0, "0"},           {16, 0, "50", 50, "50"},       {17, 0, "300", 255, "255"},
        {17, 0, "255", 255, "255"},      {17, 0, "?", 0, "0"},
        // Fields without a range keep the 32-bit range.
        {7, 0, "2147483648", 2147483647, "2147483647"}, {7, 0, "-3000000000", -2147483647, "-2147483647"},
        {9, 0, "2.5", 2, "2"},           {9, 0, "3.5", 4, "4"},         {20, 0, "", 0, "0"},
        // Gain fields take numbers only.
        {0, 0, "12", 12, "12"},          {22, 0, " 30 ", 30, "30"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "Txt(" << c.field << ") " << c.veltrqmode << " '" << c.text << "'");
        TuningSettings s;
        s.mode0veltrqmode = c.veltrqmode;
        // The null last argument means that no device is connected, so the entry changes the
        // settings alone.
        applyFieldAction(c.field, TakeAction, QString::fromUtf8(c.text), s, nullptr);
        const FieldTexts shown = showField(c.field, s);
        // The field's value is a pointer to a member of TuningSettings, chosen by field and mode,
        // so this one line reads a different setting for each case.
        EXPECT_EQ(s.*tuningField(c.field, c.veltrqmode).value, c.stored);
        EXPECT_EQ(shown.text, QString::fromUtf8(c.shown));
    }
}

TEST(TuningFieldsTest, AGainFieldRefusesTextThatIsNoNumber)
{
    // These are the fields that require a number. The start value of 7 shows that the refused text
    // left the setting alone and did not turn it into 0.
    for (int field : {0, 1, 2, 3, 22, 23}) {
        SCOPED_TRACE(field);
        TuningSettings s;
        s.*tuningField(field, 0).value = 7;
        applyFieldAction(field, TakeAction, QStringLiteral("seven"), s, nullptr);
        EXPECT_EQ(s.*tuningField(field, 0).value, 7);
    }
}

// Texts that a C library may read as numbers but that are none, and a
// number too large for a double, through every kind of field: the gain
// fields refuse the first and the others take them as 0; the last is out of
// range like any other too large value.
TEST(TuningFieldsTest, OnlyFiniteNumbersAreTakenWhateverTheField)
{
    const char* const noNumbers[] = {"nan", "NaN", "inf", "-inf", "Infinity", " nan ", "+inf"};
    for (int field = 0; field < TuningFieldCount; ++field) {
        for (const std::int32_t veltrqmode : {0, 1}) {
            // The field's own strictNumber decides which outcome is right: a strict field keeps
            // the 7, another field goes to 0. Both values of veltrqmode are run because field 4
            // stands for a different setting in each.
            const TuningField& f = tuningField(field, veltrqmode);
            for (const char* text : noNumbers) {
                SCOPED_TRACE(testing::Message() << "Txt(" << field << ") " << veltrqmode << " '" << text << "'");
                TuningSettings s;
                s.mode0veltrqmode = veltrqmode;
                s.*f.value = 7;
                applyFieldAction(field, TakeAction, QString::fromLatin1(text), s, nullptr);
                EXPECT_EQ(s.*f.value, f.strictNumber ? 7 : 0);
            }
            for (const char* huge : {"1e999", "-1e999"}) {
                SCOPED_TRACE(testing::Message() << "Txt(" << field << ") " << veltrqmode << " '" << huge << "'");
                TuningSettings large, huger;
                large.mode0veltrqmode = huger.mode0veltrqmode = veltrqmode;
                // Turns 1e999 into 1e12 and -1e999 into -1e12. These fit a double but not 32 bits,
                // so they end at the limit of the field's range, and the text too large for a
                // double must end at the same limit.
                applyFieldAction(field, TakeAction, QString::fromLatin1(huge).replace("999", "12"), large, nullptr);
                applyFieldAction(field, TakeAction, QString::fromLatin1(huge), huger, nullptr);
                EXPECT_EQ(huger.*f.value, large.*f.value) << "taken as 1e12 is";
            }
        }
    }
}

TEST(TuningFieldsTest, StepsMoveTheValueAndItsPartner)
{
    TuningSettings s;
    s.mode0veltrqmode = 1;
    s.mode0trq = 1638;
    // A torque step is 5 %, which is 1638.35 counts; the sum 3276.35 is stored as 3276 and shows
    // as 10.00.
    applyFieldAction(4, StepUpAction, {}, s, nullptr);
    EXPECT_EQ(s.mode0trq, 3276);   // 1638 + 1638.35, rounded
    EXPECT_EQ(showField(4, s).text, "10.00");
    EXPECT_EQ(showField(4, s).unit, "[0..100%]");

    // KF2 follows KF1 only while above 0.
    s.allmodeKF1 = 5;
    s.allmodeKF2 = 0;
    applyFieldAction(0, StepUpAction, {}, s, nullptr);
    EXPECT_EQ(s.allmodeKF1, 6);
    EXPECT_EQ(s.allmodeKF2, 0);
    s.allmodeKF2 = 3;
    applyFieldAction(0, StepUpAction, {}, s, nullptr);
    EXPECT_EQ(s.allmodeKF1, 7);
    EXPECT_EQ(s.allmodeKF2, 4);
    const FieldTexts kf = showField(0, s);
    // Showing field 0 also gives the text for field 1, because a step on the first can change
    // both.
    EXPECT_EQ(kf.partner, 1);
    EXPECT_EQ(kf.partnerText, "4");

    // The P-gain off follows while it equals the P-gain.
    s.allmodePgain = 10;
    s.allmodePgainOff = 10;
    applyFieldAction(2, StepDownAction, {}, s, nullptr);
    EXPECT_EQ(s.allmodePgain, 9);
    EXPECT_EQ(s.allmodePgainOff, 9);
    // Once the two values differ they are no longer tied: the P-gain steps from 9 to 8 and the
    // other one stays at 4.
    s.allmodePgainOff = 4;
    applyFieldAction(2, StepDownAction, {}, s, nullptr);
    EXPECT_EQ(s.allmodePgain, 8);
    EXPECT_EQ(s.allmodePgainOff, 4);
    s.allmodeIgain = 2;
    s.allmodeIgainOff = 2;
    applyFieldAction(3, StepUpAction, {}, s, nullptr);
    EXPECT_EQ(s.allmodeIgainOff, 3);

    // Steps by field; the 32-bit range holds.
    s.mode1postol = 100;
    applyFieldAction(14, StepUpAction, {}, s, nullptr);
    EXPECT_EQ(s.mode1postol, 150);
    // The position starts ten below the top, so the step has to stop at the top and must not wrap
    // round to a negative position.
    s.mode1pos = 2147483647 - 10;
    applyFieldAction(7, StepUpAction, {}, s, nullptr);
    EXPECT_EQ(s.mode1pos, 2147483647);
}

TEST(TuningFieldsTest, OnlyFieldsWithASignChangeNegate)
{
    TuningSettings s;
    s.mode1pos = 1234;
    s.mode1Acc = 50;
    applyFieldAction(7, SignAction, {}, s, nullptr);
    applyFieldAction(9, SignAction, {}, s, nullptr);
    EXPECT_EQ(s.mode1pos, -1234);
    EXPECT_EQ(s.mode1Acc, 50);
}

TEST(TuningFieldsTest, WithoutADeviceAReadLeavesTheValue)
{
    TuningSettings s;
    s.mode1Acc = 77;
    applyFieldAction(9, ReadAction, {}, s, nullptr);
    EXPECT_EQ(s.mode1Acc, 77);
}

// One object asked for by its key, which is the index followed by two digits of subindex: 0x20110E
// is index 0x2011, subindex 0x0E.
struct ValueCase {
    std::int32_t key;
    std::int32_t mode;
    std::int32_t veltrqmode;
    std::int32_t expected;   // -1: left as passed
};

TEST(TuningValuesTest, EachObjectOfAnyAxisAnswersItsSettingByMode)
{
    // Nearly all settings here get a number of their own, so an object answered from the wrong
    // field shows up as a wrong number.
    TuningSettings s;
    s.allmodeKF1 = 101;
    s.allmodeKF2 = 102;
    s.allmodePgain = 103;
    s.allmodeIgain = 104;
    s.allmodegainfactor = 2;
    s.allmodePgainOff = 105;
    s.allmodeIgainOff = 106;
    s.mode0vel = 201;
    s.mode0trq = 202;
    s.mode0TrqLim = 203;
    s.mode0filtm = 204;
    s.mode1pos = 301;
    s.mode1postol = 302;
    s.mode1TrqLim = 303;
    s.mode1Acc = 304;
    s.mode1dec = 305;
    s.mode1Pgain = 306;
    s.mode1filtm = 307;
    s.mode1shape = 3;
    s.mode1SwitchTime = 308;
    s.mode2pos = 401;
    s.mode2postol = 402;
    s.mode2TrqLim = 403;
    s.mode2posvalid = 1;
    s.mode2Prof = 2;
    s.mode2velscale = 404;
    s.mode2vel = 405;
    s.mode2dyntm = 406;
    // The answer can depend on the mode: 0x201102 gives 301 in mode 1 and 401 in mode 2 but has no
    // answer in mode 0. 0x20110E gives 307 in mode 2 as well, because that mode shares the setting
    // of mode 1.
    const ValueCase cases[] = {
        {0x20100A, 0, 0, 101}, {0x20100B, 0, 0, 102}, {0x20100C, 0, 0, 103}, {0x20100D, 0, 0, 104},
        {0x20100E, 0, 0, 2},   {0x201015, 0, 1, 1},   {0x20101B, 0, 0, 105}, {0x20101C, 0, 0, 106},
        {0x201101, 5, 0, 5},   {0x201102, 0, 0, -1},  {0x201102, 1, 0, 301}, {0x201102, 2, 0, 401},
        {0x201103, 0, 0, -1},  {0x201103, 1, 0, 302}, {0x201103, 2, 0, 402}, {0x201104, 0, 0, 201},
        {0x201104, 0, 1, 202}, {0x201104, 0, 2, -1},  {0x201105, 0, 0, 203}, {0x201105, 1, 0, 303},
        {0x201105, 2, 0, 403}, {0x201105, 3, 0, -1},  {0x201106, 0, 0, 304}, {0x201107, 0, 0, 305},
        {0x201108, 0, 0, 306}, {0x201109, 0, 0, 1},   {0x20110A, 0, 0, 2},   {0x20110B, 0, 0, 404},
        {0x20110C, 0, 0, 405}, {0x20110D, 0, 0, 406}, {0x20110E, 0, 0, 204}, {0x20110E, 1, 0, 307},
        {0x20110E, 2, 0, 307}, {0x20110E, 7, 0, -1},  {0x20110F, 0, 0, 3},   {0x201110, 0, 0, 308},
        // Objects no field holds.
        {0x201004, 0, 0, -1},  {0x201111, 0, 0, -1},  {0x211009, 0, 0, -1},  {0x20400A, 0, 0, -1},
    };
    for (int axis = 0; axis < 3; ++axis)
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << c.key << " axis " << axis << " mode " << c.mode);
            s.SelectedMode = c.mode;
            s.mode0veltrqmode = c.veltrqmode;
            // The value goes in as -1 and tuningValue leaves it alone for an object it has no
            // setting for. Axis 2 asks for 0x20300A where axis 0 asks for 0x20100A and must get
            // the same answer, since the objects of each axis lie 0x10 indices after those of the
            // one before.
            std::int32_t value = -1;
            tuningValue(s, c.key + 0x1000 * axis, value);
            EXPECT_EQ(value, c.expected);
        }
}

} // namespace
} // namespace korvane::startup_tuning
