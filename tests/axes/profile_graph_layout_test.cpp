// Where the profile graph window puts its plot and when a resize lays it out anew.

#include "axes/profile_graph_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::axes {
namespace {

TEST(ProfileGraphLayout, LoadSizeAndPlotRectangle)
{
    // The plot starts at a fixed 600, 1080 and takes what the margins leave: 10950 - 1400 = 9550
    // wide and 7185 - 2100 = 5085 high. The second size shows the same margins at 3000 by 4000.
    EXPECT_EQ(ProfileGraphLoadSize(9000), QSize(10950, 7185));
    EXPECT_EQ(ProfileGraphPlotRect(10950, 7185), QRect(600, 1080, 9550, 5085));
    EXPECT_EQ(ProfileGraphPlotRect(3000, 4000), QRect(600, 1080, 1600, 1900));
}

TEST(ProfileGraphResize, MinimisedSmallAndRestoredWindowsKeepTheirLayout)
{
    // One resize event as the window reports it; layout tells whether the plot has to be laid out
    // anew for it.
    struct Step {
        bool minimised;
        int width, height;
        bool layout;
    };
    // The limits are 1500 wide and 3100 high, both included. The first usable size after a
    // minimise is skipped, and so is a size equal to the last one laid out. That is why the fourth
    // event of the case resized by the window system still gives false.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the first size lays out", {{false, 10950, 7185, true}}},
        {"3100 x 1500 is the least that lays out", {{false, 1500, 3100, true}}},
        {"below 3100 high", {{false, 10950, 3099, false}, {false, 10950, 3100, true}}},
        {"below 1500 wide", {{false, 1499, 7185, false}, {false, 1500, 7185, true}}},
        {"minimised, then restored: nothing until the next resize",
         {{false, 10950, 7185, true}, {true, 10950, 7185, false}, {false, 10950, 7185, false},
          {false, 9000, 7185, true}}},
        {"the same size again", {{false, 10950, 7185, true}, {false, 10950, 7185, false}, {false, 9000, 7185, true}}},
        {"minimised, restored and resized to the same size by the window system",
         {{false, 10950, 7185, true}, {true, 10950, 7185, false}, {false, 10950, 7185, false},
          {false, 10950, 7185, false}}},
        {"minimised twice in a row", {{true, 0, 0, false}, {true, 0, 0, false}, {false, 10950, 7185, false}}},
        {"a small size after a restore does not hold the restore back",
         {{true, 0, 0, false}, {false, 10950, 7185, false}, {false, 10950, 3000, false},
          {false, 10950, 7185, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule remembers earlier events, so each case needs its own object and its steps must
        // run in order.
        ProfileGraphResize rule;
        int i = 0;
        for (const Step& s : c.steps)
            EXPECT_EQ(rule.resized(s.minimised, s.width, s.height), s.layout) << "step " << i++;
    }
}

} // namespace
} // namespace korvane::axes
