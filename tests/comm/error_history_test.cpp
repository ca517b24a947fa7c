/*
 * Checks the ring buffer of error entries through its indices, its changed flag and its two
 * position lists. Pushes advance a write index that wraps at Size, while markShown moves a second
 * index up to it, so the entries between the two are the unshown ones. The tests compare slots
 * with the codes pushed into them, which makes an overwritten or misplaced entry visible.
 */
#include "comm/error_history.h"

#include <gtest/gtest.h>

#include <tuple>

namespace korvane::test {
namespace {

comm::ErrorHistoryEntry entryWithCode(int code)
{
    comm::ErrorHistoryEntry e;
    e.ErrorCode = code;
    return e;
}

TEST(ErrorHistory, ErrorHistoriesStartEmpty)
{
    // Two histories only: the field's and the emergencies'.
    EXPECT_EQ(std::tuple_size_v<comm::ErrorHistories>, 2u);
    EXPECT_EQ(comm::ErrorHistory::Size, 128);
    comm::ErrorHistories histories;
    for (const comm::ErrorHistory& h : histories) {
        EXPECT_EQ(h.writeIndex(), 0);
        EXPECT_EQ(h.firstIndex(), 0);
        EXPECT_EQ(h.count(), 0);
        EXPECT_FALSE(h.changed());
        EXPECT_TRUE(h.newestFirst().empty());
        EXPECT_TRUE(h.unshown().empty());
    }

    // Emptied again, each keeps its changed flag.
    for (comm::ErrorHistory& h : histories) {
        // Six pushes with markShown after the fifth leave the write index at 6 and the first index
        // at 5, so the zeros below can come from clear alone.
        for (int n = 0; n < 5; ++n)
            h.push(entryWithCode(n));
        h.markShown();
        h.push(entryWithCode(5));
        h.setChanged(true);
        h.clear();
        EXPECT_EQ(h.writeIndex(), 0);
        EXPECT_EQ(h.firstIndex(), 0);
        EXPECT_EQ(h.count(), 0);
        EXPECT_TRUE(h.changed()) << "left as it was";
        EXPECT_TRUE(h.newestFirst().empty());
    }
}

TEST(ErrorHistory, AFullRingOverwritesTheOldest)
{
    comm::ErrorHistory h;
    // Codes 0 to 129 go into 128 slots: 128 and 129 wrap into slots 0 and 1, and code 2 is the
    // oldest survivor.
    for (int n = 0; n < comm::ErrorHistory::Size + 2; ++n)
        h.push(entryWithCode(n));
    EXPECT_EQ(h.count(), comm::ErrorHistory::Size);
    EXPECT_EQ(h.writeIndex(), 2);
    EXPECT_EQ(h.newest(), 1);
    EXPECT_EQ(h.at(0).ErrorCode, comm::ErrorHistory::Size);
    EXPECT_EQ(h.at(1).ErrorCode, comm::ErrorHistory::Size + 1);
    EXPECT_EQ(h.at(2).ErrorCode, 2) << "the oldest left";
    const std::vector<int> positions = h.newestFirst();
    ASSERT_EQ(positions.size(), std::size_t(comm::ErrorHistory::Size));
    EXPECT_EQ(positions.front(), 1);
    EXPECT_EQ(positions[2], 127);
    EXPECT_EQ(positions.back(), 2);
}

TEST(ErrorHistory, UnshownPositionsUntilMarkedShown)
{
    comm::ErrorHistory h;
    h.push(entryWithCode(1));
    h.push(entryWithCode(2));
    EXPECT_EQ(h.unshown(), (std::vector<int>{0, 1}));
    h.markShown();
    EXPECT_TRUE(h.unshown().empty());
    EXPECT_EQ(h.firstIndex(), 2);
    h.push(entryWithCode(3));
    EXPECT_EQ(h.unshown(), std::vector<int>{2});

    // A full ring keeps at most Size - 1 unshown, the newest of them.
    for (int n = 0; n < comm::ErrorHistory::Size + 3; ++n)
        h.push(entryWithCode(100 + n));
    // The 134th push leaves the write index at 6. The list runs from slot 7 around to slot 5,
    // codes 104 to 230, which is 127 entries.
    const std::vector<int> unshown = h.unshown();
    ASSERT_EQ(unshown.size(), std::size_t(comm::ErrorHistory::Size - 1));
    EXPECT_EQ(unshown.back(), h.newest());
    EXPECT_EQ(h.at(unshown.front()).ErrorCode, 100 + 4);
}

} // namespace
} // namespace korvane::test
