/*
 * Checks the node list's entry texts, its slots and its separate counter. Adding and removing
 * change the slots only; the counter moves through countOne and uncountOne and returns to zero
 * with restartCount or clear. Node numbers without a slot must be accepted by each call and leave
 * no entry.
 */
#include "comm/node_list.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

TEST(NodeListEntry, NumberInThreeDigitsAndTheNameWithoutPadding)
{
    // Four letters and 251 null characters make a 255-character name; the nulls are cut off like
    // trailing blanks.
    EXPECT_EQ(comm::NodeList::EntryText(5, QStringLiteral("Nerx") + QString(251, QChar(0))),
              QStringLiteral("005 Nerx"));
    EXPECT_EQ(comm::NodeList::EntryText(127, QStringLiteral("Drive  ")), QStringLiteral("127 Drive"));
}

TEST(NodeList, AddAndRemoveLeaveTheCountAlone)
{
    comm::NodeList list;
    list.add(7, QStringLiteral("Nerx  "));
    EXPECT_TRUE(list.listed(7));
    EXPECT_EQ(list.entry(7), QStringLiteral("007 Nerx"));
    EXPECT_EQ(list.count(), 0) << "counted only by the search that found it";
    list.countOne();
    list.add(7, QStringLiteral("Other"));
    EXPECT_EQ(list.entry(7), QStringLiteral("007 Other"));
    EXPECT_EQ(list.count(), 1);
    list.remove(7);
    EXPECT_FALSE(list.listed(7));
    EXPECT_TRUE(list.entry(7).isEmpty());
    EXPECT_EQ(list.count(), 1);
}

TEST(NodeList, TheCountNeverGoesBelowZero)
{
    comm::NodeList list;
    list.countOne();
    list.uncountOne();
    // The second call finds the count at zero already. The countOne after it must give 1, which a
    // hidden negative count would not.
    list.uncountOne();
    EXPECT_EQ(list.count(), 0);
    list.countOne();
    EXPECT_EQ(list.count(), 1);
    list.restartCount();
    EXPECT_EQ(list.count(), 0);
}

TEST(NodeList, ClearEmptiesTheSlotsUpToTheLastNodeOnly)
{
    comm::NodeList list;
    // Node 11 lies one past the bound given to clear, so it shows that the bound is inclusive and
    // that later slots survive.
    for (int node : {0, 3, 10, 11})
        list.add(node, QStringLiteral("x"));
    list.countOne();
    list.clear(10);
    for (int node : {0, 3, 10})
        EXPECT_FALSE(list.listed(node)) << node;
    EXPECT_TRUE(list.listed(11));
    EXPECT_EQ(list.count(), 0);
}

TEST(NodeList, NumbersWithoutASlotAreNeverListed)
{
    comm::NodeList list;
    // The first two numbers sit just outside the valid range 0 to Slots - 1, whose upper end is
    // tried last.
    for (int node : {-1, comm::NodeList::Slots, 1000}) {
        list.add(node, QStringLiteral("x"));
        EXPECT_FALSE(list.listed(node)) << node;
        EXPECT_TRUE(list.entry(node).isEmpty()) << node;
        list.remove(node);
    }
    list.add(comm::NodeList::Slots - 1, QStringLiteral("x"));
    EXPECT_TRUE(list.listed(comm::NodeList::Slots - 1));
}

} // namespace
} // namespace korvane::test
