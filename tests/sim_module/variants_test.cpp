// Module variants made by configuration, and injected faults.

#include "module_fixture.h"

#include "sim/module/abort_codes.h"

namespace korvane::test {
namespace {

using sim::vok::SdoFault;
namespace abort = sim::vok::abort;

class VariantTest : public ModuleTest {};
KORVANE_MODULE_PATHS(VariantTest);

TEST_P(VariantTest, ConfigurationShapesTheDictionary)
{
    auto c = defaultConfig();
    c.model = sim::vok::Model::Ners;
    c.axes = 1;
    c.setParameterEntries = 26;
    c.motionControlEntries = 13;
    c.softwareInputs = false;
    c.deviceType = 0x000F0191;
    c.errorHistoryCapacity = 2;
    c.softwareVersion = "3.07.0002";
    start(c);
    // These reads show that the configured values reach the dictionary, so every field of c is set
    // before start(c) is called.
    EXPECT_EQ(readValue(0x1000, 0), 0x000F0191u);
    EXPECT_EQ(readValue(0x2000, 2), 2u) << "Ners 3 kHz in the program's type list";
    EXPECT_EQ(readValue(0x2000, 3), 1u);
    EXPECT_EQ(upload(0x100A, 0), "3.07.0002");
    EXPECT_EQ(readValue(0x2010, 0), 26u);
    EXPECT_EQ(readValue(0x2011, 0), 13u);
    // Each entry count leaves its next subindex missing: 26 entries end at 0x1A, so 0x1B is
    // refused, and 13 end at 0x0D, so 0x0E is. 0x2020 belongs to the second axis, which a one-axis
    // module lacks, and 0x1003 sub 3 lies past the history capacity of 2.
    const struct {
        uint16_t index;
        uint8_t sub;
        uint32_t code;
    } missing[] = {
        {0x2010, 0x1B, abort::kNoSubindex}, {0x2010, 0x1C, abort::kNoSubindex}, {0x2011, 0x0E, abort::kNoSubindex},
        {0x2020, 0x00, abort::kNoObject},   {0x2121, 0x01, abort::kNoObject},   {0x2009, 0x01, abort::kNoObject},
        {0x1003, 0x03, abort::kNoSubindex},
    };
    for (const auto& m : missing) {
        // Reset for each row, so a code left by the row before cannot pass for this one.
        uint32_t code = 0;
        readValue(m.index, m.sub, &code);
        EXPECT_EQ(code, m.code) << std::hex << m.index << "." << int(m.sub);
    }
}

TEST_P(VariantTest, FaultsPerObject)
{
    start();
    module->setFault(0x1000, 0, {SdoFault::Kind::Silence});
    EXPECT_TRUE(exchange(sdoRequest(0x601, 0x40, 0x1000, 0), 1s).empty());

    // A new fault on the same object replaces the earlier one: the silent object now answers. The
    // code goes out low byte first, 0x06060000 as 00 00 06 06.
    module->setFault(0x1000, 0, {SdoFault::Kind::Abort, {}, 0x06060000});
    EXPECT_EQ(describe(exchange(sdoRequest(0x601, 0x40, 0x1000, 0))), "581 80 00 10 00 00 00 06 06");

    module->setFault(0x1000, 0, {SdoFault::Kind::Delay, 300ms});
    send(sdoRequest(0x601, 0x40, 0x1000, 0));
    EXPECT_TRUE(wait(300ms).empty());
    EXPECT_EQ(wait(1ms).size(), 1u);

    module->setFault(0x1000, 0, {SdoFault::Kind::WrongMultiplexor});
    // Only the subindex is wrong, 01 where 00 was asked for.
    EXPECT_EQ(describe(exchange(sdoRequest(0x601, 0x40, 0x1000, 0))), "581 43 00 10 01 64 00 00 00");

    module->setFault(0x1008, 0, {SdoFault::Kind::WrongToggle});
    exchange(sdoRequest(0x601, 0x40, 0x1008, 0));
    // The first segment request has toggle 0, so a correct reply would start with 00; 10 has the
    // toggle bit set. The data is intact: "VOK Ner", the first seven characters.
    EXPECT_EQ(describe(exchange(frame(0x601, {0x60, 0, 0, 0, 0, 0, 0, 0}))), "581 10 56 4F 4B 20 4E 65 72");

    module->setFault(0x1008, 0, {SdoFault::Kind::Stall, 2s});
    // A new initiate request drops the unfinished upload above and starts the toggle at 0 again.
    exchange(sdoRequest(0x601, 0x40, 0x1008, 0));
    send(frame(0x601, {0x60, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(wait(2s).empty());
    EXPECT_EQ(wait(2ms).size(), 1u);
    // The stall holds back one segment only; SegmentInterval below delays each. The
    // eight-character name takes two segments, hence toggles 0x60 and 0x70.
    EXPECT_EQ(exchange(frame(0x601, {0x70, 0, 0, 0, 0, 0, 0, 0})).size(), 1u);

    module->setFault(0x1008, 0, {SdoFault::Kind::SegmentInterval, 1s});
    exchange(sdoRequest(0x601, 0x40, 0x1008, 0));
    for (uint8_t toggle : {0x60, 0x70}) {
        send(frame(0x601, {toggle, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_TRUE(wait(1s).empty());
        EXPECT_EQ(wait(2ms).size(), 1u);
    }

    module->clearFaults();
    EXPECT_EQ(upload(0x1008, 0), "VOK Nerx");
}

} // namespace
} // namespace korvane::test
