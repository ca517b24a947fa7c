// Array transfer: one element per frame, resumed after a full FIFO.

#include "canlib/array_transfer.h"
#include "scripted_can.h"

#include <gtest/gtest.h>

namespace korvane::canlib::test {
namespace {

// Return value 1 means the pass is complete, even if nothing had to be sent. A frame carries the
// element number in its first byte and the value in the last four, low byte first. The 8 in the
// control record is a byte offset on the receiving side and adds two elements, so source[2]
// travels as number 4.
TEST(ArrayTransfer, SendsOnlyChangedElementsUnlessForced)
{
    ScriptedCan can;
    std::int32_t source[4] = {10, 20, 30, -1};
    std::int32_t shadow[4] = {10, 20, 30, -1};
    tCANcopyCtl ctl{0, 16, 0, 8, 0};
    EXPECT_EQ(copyArray(can, 5, source, shadow, &ctl), 1);
    EXPECT_TRUE(can.objectFrames.empty());

    source[2] = 0x12345678;
    EXPECT_EQ(copyArray(can, 5, source, shadow, &ctl), 1);
    ASSERT_EQ(can.objectFrames.size(), 1u);
    EXPECT_EQ(can.objectFrames[0].first, 5);
    EXPECT_EQ(can.objectFrames[0].second, (Frame{4, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}));
    // The shadow takes over what was sent, so the next pass finds no difference.
    EXPECT_EQ(shadow[2], 0x12345678);

    can.objectFrames.clear();
    ctl.force = 1;
    EXPECT_EQ(copyArray(can, 5, source, shadow, &ctl), 1);
    ASSERT_EQ(can.objectFrames.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(can.objectFrames[i].second[0], 2 + i);
    EXPECT_EQ(can.objectFrames[3].second, (Frame{5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ctl.curOffset, 0);
}

TEST(ArrayTransfer, FullFifoDefersTheRestOfThePass)
{
    ScriptedCan can;
    std::int32_t source[4] = {1, 2, 3, 4};
    tCANcopyCtl ctl{0, 16, 0, 0, 0};
    // The third put reports a full FIFO. The call returns 0 and keeps the offset of the unsent
    // element, 2 elements of 4 bytes, where the next call goes on. Without a shadow, each element
    // is sent.
    can.putResults = {1, 1, 0};
    EXPECT_EQ(copyArray(can, 7, source, nullptr, &ctl), 0);
    EXPECT_EQ(ctl.curOffset, 8);
    EXPECT_EQ(can.objectFrames.size(), 2u);
    EXPECT_EQ(copyArray(can, 7, source, nullptr, &ctl), 1);
    ASSERT_EQ(can.objectFrames.size(), 4u);
    EXPECT_EQ(can.objectFrames[2].second[0], 2);
    EXPECT_EQ(can.objectFrames[3].second[4], 4);
    EXPECT_EQ(ctl.curOffset, 0);

    // A negative put result is passed on unchanged, unlike a full FIFO.
    can.putResults = {-108};
    EXPECT_EQ(copyArray(can, 7, source, nullptr, &ctl), -108);
    EXPECT_EQ(copyArray(can, 7, nullptr, nullptr, &ctl), CAN_ERR_NO_INPUT);
    EXPECT_EQ(copyArray(can, 7, source, nullptr, nullptr), CAN_ERR_NO_CONTROL);

    // A pass that ended restarts where the control record says.
    ctl = {8, 16, 1, 0, 16};
    can.objectFrames.clear();
    EXPECT_EQ(copyArray(can, 7, source, nullptr, &ctl), 1);
    ASSERT_EQ(can.objectFrames.size(), 2u);
    EXPECT_EQ(can.objectFrames[0].second[0], 2);
    EXPECT_EQ(ctl.curOffset, 8);
}

TEST(ArrayTransfer, ReadStoresElementsInsideTheArray)
{
    ScriptedCan can;
    std::int32_t array[2] = {0, 0};
    EXPECT_EQ(readArrayElement(can, 9, array, 8), 0);
    can.push(9, {1, 0, 0xAA, 0xBB, 0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(readArrayElement(can, 9, array, 8), 1);
    EXPECT_EQ(array[1], 0x12345678);
    // Element 2 would start at byte 8, just past the 8 bytes given, so the frame is used up and
    // nothing is written.
    can.push(9, {2, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(readArrayElement(can, 9, array, 8), 1) << "taken, but beyond the array";
    EXPECT_EQ(array[0], 0);
    EXPECT_EQ(array[1], 0x12345678);
    EXPECT_EQ(readArrayElement(can, 9, nullptr, 8), CAN_ERR_NO_OUTPUT);
    // A receive error is reported as 0, the same as no frame waiting.
    can.getResult = CAN_ERR_NODE_NOT_OPEN;
    EXPECT_EQ(readArrayElement(can, 9, array, 8), 0);
}

} // namespace
} // namespace korvane::canlib::test
