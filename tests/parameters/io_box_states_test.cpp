// What the digital I/O windows show of one configuration word: the Force
// box, the Invert box and the word LED of an output, and the software input's
// boxes, by the word's bits and the module's software input count.
#include "parameters/io_box_states.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using parameters::BoxState;

// Pins how the digital I/O windows derive their boxes and LEDs from the configuration words and
// the software input count, and how single bits of a word are read and set. Each test fills a
// local ActualData, passes it to the state function and compares the result, so no window or
// device is involved. In an output word bit 31 is Force, bit 30 is Invert and the bits below
// select signals.
TEST(IoBoxStates, AnOutputWordDecidesItsForceBoxInvertBoxAndLed)
{
    struct Case {
        const char* what;
        std::uint32_t word;
        std::int32_t softwareInputs;
        BoxState invert;
        BoxState force;
        bool led;
    };
    // With software inputs present the LED is lit when bits 30 and 31 differ: 0x40000000 lights
    // it, 0xC0000000 does not. With a count of 0 bit 30 is ignored, so 0xC0000000 lights it. Any
    // bit from 0 to 29 disables the Force box but leaves its tick as bit 31 says.
    const Case cases[] = {
        {"nothing set", 0x00000000u, 1, {false, true}, {false, true}, false},
        {"inverted, not forced: lit", 0x40000000u, 1, {true, true}, {false, true}, true},
        {"inverted and forced: dark", 0xC0000000u, 1, {true, true}, {true, true}, false},
        {"forced only: lit", 0x80000000u, 1, {false, true}, {true, true}, true},
        {"no software input: Invert cleared, LED from bit 31 alone", 0xC0000000u, 0, {false, false}, {true, true}, true},
        {"a count below 0 counts as present", 0x40000000u, -1, {true, true}, {false, true}, true},
        {"a signal selected in bit 0: Force disabled", 0x80000001u, 1, {false, true}, {true, false}, true},
        {"a hidden bit 16 disables Force too", 0x00010000u, 1, {false, true}, {false, false}, false},
        {"hidden bit 29", 0x20000000u, 1, {false, true}, {false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        monitor::ActualData words;
        // Element 0 holds the count, not a configuration word.
        words.SoftwareInp[0] = c.softwareInputs;
        // Output words start at element 1, so element 1 appears at index 0 of the results.
        words.DigitalOut[1] = static_cast<std::int32_t>(c.word);
        const parameters::OutputBoxStates s = parameters::outputBoxStates(words, 2);
        EXPECT_EQ(s.invert[0], c.invert);
        EXPECT_EQ(s.force[0], c.force);
        EXPECT_EQ(s.wordLeds[0], c.led);
        EXPECT_EQ(s.invertCircles, c.softwareInputs != 0);
        for (int k = 0; k < parameters::IoRows; ++k)
            EXPECT_EQ(s.bits[0][k], (BoxState{(c.word >> k & 1u) != 0, true})) << "row " << k;
    }
}

TEST(IoBoxStates, OutputTwosForceBoxFollowsTheRuleOfTheOthersOnEveryModuleType)
{
    for (std::int32_t type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        monitor::ActualData words;
        // Bit 8 stands for any selected signal. Element 3 is the third output, index 2 in the
        // results.
        words.DigitalOut[3] = 0x00000100;
        EXPECT_FALSE(parameters::outputBoxStates(words, type).force[2].enabled);
        words.DigitalOut[3] = 0;
        EXPECT_TRUE(parameters::outputBoxStates(words, type).force[2].enabled);
    }
}

TEST(IoBoxStates, TheSoftwareInputsCountDecidesTheInputWindowsSoftwareAndInvertBoxes)
{
    struct Case {
        std::int32_t softwareInputs;
        bool columnEnabled;
        bool invertEnabled;
    };
    // A count below 0 (from a workspace file) opens the column but no Invert box.
    const Case cases[] = {{1, true, true}, {0, false, false}, {-1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.softwareInputs);
        monitor::ActualData words;
        // 0xC0000005 sets bits 0, 2, 30 and 31, so rows 0 and 2 of the software column are ticked
        // and row 1 is not.
        words.SoftwareInp = {c.softwareInputs, static_cast<std::int32_t>(0xC0000005u), 0};
        words.DigitalInp[1] = 0x40000000;
        // 0x8001 has bits 0 and 15 set, which light the first and last row LEDs checked below.
        words.DigitalInpValue = 0x8001;
        const parameters::InputBoxStates s = parameters::inputBoxStates(words, 2);
        EXPECT_EQ(s.softwareInput, (BoxState{true, c.columnEnabled}));
        EXPECT_EQ(s.bits[parameters::SoftwareColumn][0], (BoxState{true, c.columnEnabled}));
        EXPECT_EQ(s.bits[parameters::SoftwareColumn][1], (BoxState{false, c.columnEnabled}));
        EXPECT_EQ(s.bits[parameters::SoftwareColumn][2], (BoxState{true, c.columnEnabled}));
        // Bit 30 is set in both words, yet the tick goes too when the count is 0 or below: the box
        // is cleared, not merely disabled.
        EXPECT_EQ(s.invert[parameters::SoftwareColumn], (BoxState{c.invertEnabled, c.invertEnabled}));
        EXPECT_EQ(s.invert[0], (BoxState{c.invertEnabled, c.invertEnabled}));
        EXPECT_FALSE(s.wordLeds[0]);
        EXPECT_TRUE(s.rowLeds[0]);
        EXPECT_FALSE(s.rowLeds[1]);
        EXPECT_TRUE(s.rowLeds[15]);
    }
}

TEST(IoBoxStates, BitsAreReadAndSetOnTheWholeWord)
{
    struct Case {
        std::uint32_t word;
        int bit;
        bool set;
        std::uint32_t result;
    };
    // Bit 31 is the sign bit, so setting it in 0x12345678 gives 0x92345678 with the other bits
    // untouched. The last case sets a bit that is already set, which must change nothing.
    const Case cases[] = {
        {0x00000000u, 0, true, 0x00000001u},  {0x12345678u, 31, true, 0x92345678u},
        {0xFFFFFFFFu, 31, false, 0x7FFFFFFFu}, {0xFFFFFFFFu, 30, false, 0xBFFFFFFFu},
        {0x00AB0000u, 15, true, 0x00AB8000u},  {0x00AB8000u, 15, false, 0x00AB0000u},
        {0x00000004u, 2, true, 0x00000004u},
    };
    for (const Case& c : cases) {
        const auto result = static_cast<std::uint32_t>(parameters::withBit(static_cast<std::int32_t>(c.word), c.bit, c.set));
        EXPECT_EQ(result, c.result) << std::hex << c.word << " bit " << std::dec << c.bit;
        EXPECT_EQ(parameters::wordBit(static_cast<std::int32_t>(result), c.bit), c.set);
    }
}

} // namespace
} // namespace korvane::test
