// The ring of recent SDO failures: adding past the capacity replaces the
// oldest, the entries read back oldest first, and a resize keeps the newest.
#include "comm/sdo_error_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::comm {
namespace {

std::vector<std::int32_t> codesOf(const QVector<SdoErrorEntry>& entries)
{
    std::vector<std::int32_t> codes;
    for (const SdoErrorEntry& e : entries)
        codes.push_back(e.Code);
    return codes;
}

SdoErrorEntry withCode(std::int32_t code)
{
    SdoErrorEntry e;
    e.Code = code;
    return e;
}

TEST(SdoErrorRing, AddKeepsTheNewestOldestFirst)
{
    struct Case {
        int capacity;
        int added;
        std::vector<std::int32_t> held;
        int writeIndex;
    };
    const Case cases[] = {
        {3, 0, {}, 0},
        {3, 2, {1, 2}, 2},
        {3, 3, {1, 2, 3}, 0},
        {3, 7, {5, 6, 7}, 1},
        {1, 4, {4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " slots, " << c.added << " added");
        SdoErrorRing ring;
        ring.create(c.capacity);
        EXPECT_EQ(ring.SdoErrorList.size(), c.capacity + 1);
        for (int i = 1; i <= c.added; ++i)
            EXPECT_EQ(ring.add(withCode(i), c.capacity), (i - 1) % c.capacity) << "the slot written";
        EXPECT_EQ(codesOf(ring.oldestFirst(c.capacity)), c.held);
        EXPECT_EQ(ring.SdoErrorCount, static_cast<int>(c.held.size()));
        EXPECT_EQ(ring.SdoErrorWriteIndex, c.writeIndex);
    }
}

TEST(SdoErrorRing, RingWithoutSlotsOrListStillBehaves)
{
    SdoErrorRing empty;
    EXPECT_EQ(empty.add(withCode(1), 0), -1);
    EXPECT_TRUE(empty.oldestFirst(0).isEmpty());
    EXPECT_EQ(empty.SdoErrorCount, 0);

    // Never created: the first entry allocates the slots instead of being lost.
    SdoErrorRing unallocated;
    EXPECT_EQ(unallocated.add(withCode(9), 4), 0);
    EXPECT_EQ(unallocated.SdoErrorList.size(), 5);
    EXPECT_EQ(codesOf(unallocated.oldestFirst(4)), std::vector<std::int32_t>{9});

    // A write position left from a larger ring starts again at slot 0.
    SdoErrorRing shrunk;
    shrunk.create(10);
    shrunk.SdoErrorWriteIndex = 8;
    EXPECT_EQ(shrunk.add(withCode(2), 5), 0);
}

TEST(SdoErrorRing, ResizeKeepsTheNewestThatFit)
{
    SdoErrorRing ring;
    ring.create(4);
    for (int i = 1; i <= 6; ++i)   // holds 3 4 5 6, wrapped
        ring.add(withCode(i), 4);
    ring.resize(4, 2);
    EXPECT_EQ(codesOf(ring.oldestFirst(2)), (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(ring.SdoErrorWriteIndex, 0);
    ring.resize(2, 6);
    EXPECT_EQ(ring.SdoErrorList.size(), 7);
    EXPECT_EQ(codesOf(ring.oldestFirst(6)), (std::vector<std::int32_t>{5, 6}));
    ring.add(withCode(7), 6);
    EXPECT_EQ(codesOf(ring.oldestFirst(6)), (std::vector<std::int32_t>{5, 6, 7}));
}

} // namespace
} // namespace korvane::comm
