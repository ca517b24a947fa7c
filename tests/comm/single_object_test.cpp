/*
 * Exercises single-object SDO reads and writes against a simulated module, then the error ring on
 * its own. After a call the tests compare the returned code, the caller's copy of the device
 * value, the frames that went out and the entries left in the ring. SetUp connects a module and
 * empties the wire log, so request counts start from zero. Faults and onWrite hooks on the
 * module's dictionary entries steer how it answers. The ring belongs to the shared comm state, so
 * a case that needs an empty one calls CreateSdoErrorList first.
 */
#include "chain_fixture.h"

#include "comm/single_object.h"
#include "shell/core/runtime_error_numbers.h"
#include "sim/module/sdo_server.h"

namespace korvane::test {
namespace {

using sim::vok::SdoFault;
using namespace std::chrono_literals;

class SingleObjectTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        module = &connect();
        // Clearing after the connection keeps whatever connecting sent out of the counts.
        chain->clearWire();
    }
    // Counts frames to 0x601, the SDO request id of node 1 (0x600 plus the node id). A transfer in
    // several segments therefore counts more than once.
    std::size_t requests() { return chain->sentCount(0x601); }

    // Not owned: it points at the object connect() returns by reference, and SetUp sets it anew
    // for each test.
    ServoModule* module = nullptr;
};

// A key is the index shifted left by 8 bits plus the subindex: 0x201004 is index 0x2010, subindex
// 4, the same entry that find(0x2010, 4) returns.
constexpr std::int32_t MaxVelocityKey = 0x201004;   // axis 0, 32-bit, clamped by the module

TEST_F(SingleObjectTest, WriteObjectCases)
{
    // Taken from the module's own entry, so the clamping case still holds if the limit in the
    // dictionary changes.
    const std::int64_t clampMax = module->dictionary().find(0x2010, 4)->max;
    struct Case {
        const char* name;
        double value;
        // False selects the overload without a device pointer. Nothing can be compared or read
        // back then, so the value is sent unconditionally and the local copy keeps its start
        // value.
        bool withDevice;
        std::int32_t device;
        std::int32_t result;
        std::int32_t deviceAfter;
        std::vector<std::pair<std::int32_t, std::int32_t>> entries;   // kind, code
        // 0 when the device copy already equals the value, 1 for a write alone, 2 for a write
        // followed by its read-back.
        std::size_t requests;   // write and read-back
    };
    const std::int32_t clamped = static_cast<std::int32_t>(clampMax);
    // An entry with code 4096 appears when the value read back differs from the one asked for.
    // 2500.5 lies midway between 2500 and 2501 and goes to the even 2500, so it is recorded just
    // like a clamped value. The plain change from 1000 to 1500 reads back exactly and records
    // nothing.
    const Case cases[] = {
        {"equal values", 1500, true, 1500, 0, 1500, {}, 0},
        {"5 against 5.0", 5.0, true, 5, 0, 5, {}, 0},
        {"differs", 1500, true, 1000, 0, 1500, {}, 2},
        {"rounds half to even", 2500.5, true, 0, 0, 2500, {{2, 4096}}, 2},
        {"clamped by the device", double(clampMax) + 1000, true, 0, 0, clamped, {{2, 4096}}, 2},
        {"without device value", 1800, false, 0, 0, 0, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        comm::CreateSdoErrorList(100);
        chain->clearWire();
        // WriteObject changes the value through the pointer, and the table is const, so each case
        // works on its own copy.
        std::int32_t device = c.device;
        const std::int32_t r =
            c.withDevice ? comm::WriteObject(MaxVelocityKey, c.value, &device) : comm::WriteObject(MaxVelocityKey, c.value);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(device, c.deviceAfter);
        std::vector<std::pair<std::int32_t, std::int32_t>> got;
        for (const auto& e : errors())
            got.emplace_back(e.Kind, e.Code);
        EXPECT_EQ(got, c.entries);
        EXPECT_EQ(requests(), c.requests);
    }
    // A refused write is recorded and leaves the device value; no read-back.
    comm::CreateSdoErrorList(100);
    chain->clearWire();
    module->setFault(0x2010, 4, {SdoFault::Kind::Abort, 0ms, 0x06090030});
    std::int32_t device = 42;
    EXPECT_EQ(comm::WriteObject(MaxVelocityKey, 43, &device), SDO_ERR_ABORTED);
    // A refused write never reaches the read-back, so the old 42 is still what the caller knows of
    // the device. A failed read-back behaves differently and sets a number to 0.
    EXPECT_EQ(device, 42);
    EXPECT_EQ(requests(), 1u);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorWrite);
}

TEST_F(SingleObjectTest, ReadBackTimeoutAfterAGoodWrite)
{
    // The module takes the value and then falls silent on the object.
    auto silentAfterWrite = [this](sim::vok::Entry& e, const sim::vok::Bytes& data) -> std::uint32_t {
        // The hook has to store the data itself; the later check for 1700 relies on it.
        e.value = data;
        // Set from within the write, so that only the following read meets the silence. A fault
        // set before the call would hit the write instead.
        module->setFault(e.index, e.sub, {SdoFault::Kind::Silence});
        // Zero stands for no abort code, so the write is confirmed as good.
        return 0;
    };
    module->dictionary().find(0x2010, 4)->onWrite = silentAfterWrite;
    std::int32_t device = 77;
    EXPECT_EQ(comm::WriteObject(MaxVelocityKey, 1700, &device), comm::SdoTimeout);
    EXPECT_EQ(device, 0) << "the failed read-back leaves 0";
    // The module holds 1700 although the caller got a time-out and 0: this result does not mean
    // that the value was not written.
    EXPECT_EQ(odNumber(*module, 0x2010, 4), 1700);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorRead);
    EXPECT_EQ(errors()[0].Code, comm::SdoTimeout);

    // A text keeps the written text when its read-back fails.
    QString text = "Axis 1";
    // The same hook serves both objects because it takes index and subindex from the entry it is
    // given.
    module->dictionary().find(0x2010, 1)->onWrite = silentAfterWrite;
    EXPECT_EQ(comm::WriteObject(0x201001, QString("Main"), &text), comm::SdoTimeout);
    EXPECT_EQ(text, "Main");
}

TEST_F(SingleObjectTest, TextsAreWrittenAndReadBackFresh)
{
    // A device that keeps only the first three characters.
    auto* entry = module->dictionary().find(0x2010, 1);
    entry->onWrite = [](sim::vok::Entry& e, const sim::vok::Bytes& data) -> std::uint32_t {
        // The minimum guards short texts: for two bytes, begin() + 3 would point past the end of
        // the data.
        e.value.assign(data.begin(), data.begin() + std::min<std::size_t>(3, data.size()));
        return 0;
    };
    QString device = "Axis 1";
    EXPECT_EQ(comm::WriteObject(0x201001, QString("Spindl"), &device), 0);
    EXPECT_EQ(device, "Spi") << "the shortened text, not a mix with the written one";
    // A text that comes back changed is recorded with the same code 4096 as a rounded or clamped
    // number.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorOverflow);
    EXPECT_EQ(errors()[0].Code, 4096);

    // Equal texts are not sent; the comparison is case-sensitive.
    chain->clearWire();
    device = "Spi";
    EXPECT_EQ(comm::WriteObject(0x201001, QString("Spi"), &device), 0);
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(comm::WriteObject(0x201001, QString("SPI"), &device), 0);
    // The number of frames depends on the text's length, so the test asks only that something was
    // sent.
    EXPECT_GT(requests(), 0u);

    // Too long for the transfer buffer: refused and recorded, nothing sent.
    comm::CreateSdoErrorList(100);
    chain->clearWire();
    EXPECT_EQ(comm::WriteObject(0x201001, QString(300, 'x'), &device), SDO_ERR_LENGTH);
    EXPECT_EQ(requests(), 0u);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorWrite);
}

TEST_F(SingleObjectTest, ReadObjectFillsEveryFieldKind)
{
    QString text = "old";
    EXPECT_EQ(comm::ReadObject(0x100800, text), 0);
    EXPECT_EQ(text, "VOK Nerx");
    std::int32_t value = 0;
    EXPECT_EQ(comm::ReadObject(0x201004, value), 0);
    EXPECT_EQ(value, odNumber(*module, 0x2010, 4));

    // A value too large for a byte field keeps the field and records a run-time error.
    std::uint8_t byte = 9;
    // The result is still 0 because the transfer itself succeeded; only storing a value above 255
    // in the byte failed, and that shows in the ring alone.
    EXPECT_EQ(comm::ReadObject(0x201004, byte), 0);
    EXPECT_EQ(byte, 9);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorRuntime);
    EXPECT_EQ(errors()[0].Flag, 1);
    EXPECT_EQ(errors()[0].ErrNumber, shell::OverflowError);

    // A failed read leaves 0 or an empty text, and a Read entry.
    module->setFault(0x1008, 0, {SdoFault::Kind::Abort, 0ms, 0x06020000});
    EXPECT_EQ(comm::ReadObject(0x100800, text), SDO_ERR_ABORTED);
    EXPECT_TRUE(text.isEmpty());
    std::int16_t word = 5;
    // No fault is set for this object: the abort is the module's own answer to a key it does not
    // know.
    EXPECT_EQ(comm::ReadObject(0x123400, word), SDO_ERR_ABORTED);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(errors().back().Kind, shell::SdoErrorRead);
    EXPECT_EQ(errors().back().ObjectKey, 0x123400);
    // The entry keeps the abort code the module sent, so the error window can name it.
    EXPECT_EQ(static_cast<std::uint32_t>(errors().back().Value), 0x06020000u);
    // A second, different code shows that Value follows the module's answer and is not a fixed
    // number.
    module->setFault(0x1008, 0, {SdoFault::Kind::Abort, 0ms, 0x06090031});
    comm::ReadObject(0x100800, text);
    EXPECT_EQ(static_cast<std::uint32_t>(errors().back().Value), 0x06090031u);
    // A time-out carries no abort code.
    module->setFault(0x1008, 0, {SdoFault::Kind::Silence, 0ms, 0});
    // The short time-out of 0.05 s keeps the wait for the silent module brief.
    EXPECT_EQ(comm::ReadObject(0x100800, text, 0.05), comm::SdoTimeout);
    EXPECT_EQ(errors().back().Value, 0);
}

class ErrorRingTest : public CommChainTest {};

TEST_F(ErrorRingTest, RingKeepsTheNewestEntries)
{
    struct Case {
        int size;
        int added;
        int count;
        int writeIndex;
    };
    // The write index is the number added modulo the size: 5 entries in 3 slots give 5 mod 3 = 2
    // and leave codes 3, 4 and 5, so the oldest is 5 - 3 + 1 = 3. With 501 in 500 slots the index
    // is 1 and the oldest code is 2.
    for (const Case c : {Case{3, 5, 3, 2}, Case{1, 2, 1, 0}, Case{100, 7, 7, 7}, Case{500, 501, 500, 1}}) {
        comm::CreateSdoErrorList(c.size);
        // Codes start at 1 because a code of 0 can count as success and be dropped. Each code also
        // tells the entry's age.
        for (int i = 1; i <= c.added; ++i)
            comm::AddSdoError(0x100000 + i, i, shell::SdoErrorRead);
        const auto& ring = comm::commState().SdoErrors;
        EXPECT_EQ(ring.SdoErrorCount, c.count) << c.size;
        EXPECT_EQ(ring.SdoErrorWriteIndex, c.writeIndex) << c.size;
        const auto held = errors();
        ASSERT_EQ(static_cast<int>(held.size()), c.count);
        EXPECT_EQ(held.back().Code, c.added) << "the newest entry is before the write index";
        EXPECT_EQ(held.front().Code, c.added - c.count + 1);
    }
}

TEST_F(ErrorRingTest, WhatIsAddedAndWhatIsDropped)
{
    shell::shared().Settings.OptionMasks.OptionFlags = shell::OptionDirectErrorMessage;
    // The code passed in comes back whether or not an entry is stored, so the return value does
    // not tell the two apart.
    EXPECT_EQ(comm::AddSdoError(0x100000, 0, 1), 0);              // success: nothing
    EXPECT_EQ(comm::AddSdoError(0, 0, -1, 1, 0, 13), 0);          // run-time error entry
    EXPECT_EQ(comm::AddSdoError(0, -14, 3), -14);                 // install
    EXPECT_EQ(comm::AddSdoError(0, 1, 4), 1);                     // baud rate right after: dropped
    // The dropped call did not become the last entry, so the install entry is still the newest and
    // this one is dropped too.
    EXPECT_EQ(comm::AddSdoError(0, 1, 4), 1);                     // still dropped
    EXPECT_EQ(comm::AddSdoError(0x100800, 10, 1, 0, 0x1234), 10);
    EXPECT_EQ(comm::AddSdoError(0, 1, 4), 1);                     // after another kind: added
    // Seven calls leave four entries: the success and two baud rate calls are gone, which leaves
    // kinds -1, 3, 1 and 4 in that order.
    const auto held = errors();
    ASSERT_EQ(held.size(), 4u);
    EXPECT_EQ(held[0].Kind, -1);
    EXPECT_EQ(held[0].ErrNumber, 13);
    EXPECT_EQ(held[1].Kind, 3);
    EXPECT_EQ(held[2].Value, 0x1234);
    EXPECT_EQ(held[2].ErrNumber, 0);
    EXPECT_EQ(held[3].Kind, 4);
    EXPECT_GT(held[3].Date, 40000.0);
    EXPECT_GE(held[3].Time, 0.0);
    EXPECT_LT(held[3].Time, 1.0);
    // The host is flagged once for the whole series, while the direct messages count per entry.
    EXPECT_EQ(host.flagged, 1);
    EXPECT_EQ(host.shown.size(), 4u) << "direct error messages show every entry";
    EXPECT_TRUE(comm::commState().SdoErrors.SdoErrorListChanged);

    // Through the shell's service interface.
    shell::sdoErrorServices().AddSdoError(0x200001, 5, 0);
    EXPECT_EQ(errors().size(), 5u);
}

} // namespace
} // namespace korvane::test
