// The axis window's axis list and the axis it shows.

#include "axes/axis_selection.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

// Descriptions are set for three axes but the table goes up to two, so "unused" must not appear:
// AxesNum decides the length of the list, not the filled descriptions.
TEST(AxisSelection, TheListNamesEachAxisOfTheWorkspaceModule)
{
    shell::ModelData model;
    model.WorkspaceAxes[0].Desc = QStringLiteral("X left");
    model.WorkspaceAxes[1].Desc = QStringLiteral("Y");
    model.WorkspaceAxes[2].Desc = QStringLiteral("unused");
    const struct {
        std::uint8_t axes;
        QStringList entries;
    } cases[] = {
        {0, {"No Axis"}},
        {1, {"Axis 1  X left"}},
        {2, {"Axis 1  X left", "Axis 2  Y"}},
    };
    for (const auto& c : cases) {
        model.WorkspaceModul.AxesNum = c.axes;
        // The cast makes the count print as a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(axes::axisListEntries(model), c.entries) << int(c.axes) << " axes";
    }
}

TEST(AxisSelection, AnAxisTheModuleLacksShowsTheFirst)
{
    const struct {
        int selected;
        std::uint8_t axes;
        // Indexes count from 0, so with two axes index 2 is already outside and falls back to 0.
        // Without axes the result is 0 too, not a negative index.
        int shown;
    } cases[] = {{0, 3, 0}, {2, 3, 2}, {2, 2, 0}, {1, 0, 0}, {-1, 3, 0}};
    for (const auto& c : cases) {
        shell::ModulData modul;
        modul.AxesNum = c.axes;
        EXPECT_EQ(axes::shownAxis(c.selected, modul), c.shown) << c.selected << " of " << int(c.axes);
    }
}

} // namespace
} // namespace korvane::test
