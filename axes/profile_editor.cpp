/*
 * Keeps the grid, the direction and the error mark in step with the selected workspace profile.
 * actualize() fills the grid from the points, commitRows() writes the grid back into them, and
 * both end in check(), which may reorder the points and refill the grid. The outcome tells the
 * caller which cells to repaint.
 */
#include "axes/profile_editor.h"

#include "axes/profile_masks.h"

namespace korvane::axes {

ProfilePoints& ProfileEditor::points() const
{
    return model_.WorkspaceAxes.at(SelectedAxis).Profile.at(SelectedProf).Points;
}

ProfileEditor::CheckOutcome ProfileEditor::actualize()
{
    ProfilePoints& shown = points();
    // The direction must be known before the fill, which lays out the rows by it.
    ProfBackward = SetProfileDirectionFlag(shown);
    grid.fill(shown, ProfBackward);
    return check();
}

ProfileEditor::CheckOutcome ProfileEditor::check()
{
    CheckOutcome outcome;
    // Reset before the early return, so a profile without points counts as not valid although its
    // mark is kept.
    ProfileValid = false;
    ProfilePoints& shown = points();
    outcome.result = CheckProfile(shown);
    if (!outcome.result.checked)
        return outcome;
    // The old mark is handed out before it is overwritten, so the caller can unpaint it.
    if (MarkedCell.row > 0 && MarkedCell.column > 0)
        outcome.cleared = MarkedCell;
    MarkedCell = {};
    ProfileValid = outcome.result.valid;
    if (!outcome.result.valid && outcome.result.markRow > 0)
        MarkedCell = {outcome.result.markRow, outcome.result.markColumn};
    if (outcome.result.reordered || outcome.result.backward != ProfBackward) {
        ProfBackward = outcome.result.backward;
        grid.fill(shown, ProfBackward);
        outcome.rowsRebuilt = true;
    }
    return outcome;
}

ProfileEditor::CheckOutcome ProfileEditor::commitRows(GridCell edited)
{
    grid.writeBack(points());
    ProfileValid = false;
    // check() may change ProfBackward, but the edited row was numbered under the old direction.
    const bool backwardBefore = ProfBackward;
    CheckOutcome outcome = check();
    if (outcome.rowsRebuilt && edited.row > 0) {
        const int last = lastIndex(points());
        // The row is turned into its point, followed through the reversal, and turned back into a
        // row. With n = 5, a reversal moves point 1 to 5 - 1 = 4.
        int point = pointOfRow(edited.row, last, backwardBefore);
        // The check reverses points 1 to n - 1 when the first lies above the last.
        if (outcome.result.reordered)
            point = last - point;
        // The mapping is its own inverse: the row of a point is found as the point of a row.
        outcome.edited = {pointOfRow(point, last, ProfBackward), edited.column};
    }
    return outcome;
}

ProfileButtonStates ProfileEditor::buttonStates() const
{
    const shell::SharedState& s = shared_;
    return profileButtonStates(
        {s.DeviceProfile, s.ProfilesInDevice, GetProfilesInWorkspace(model_), ProfileValid, lastIndex(points())});
}

QString ProfileEditor::listEntry(int profile) const
{
    const shell::ProfileSlot& slot = model_.WorkspaceAxes.at(SelectedAxis).Profile.at(profile);
    return QStringLiteral("Profile %1 %2%3")
        .arg(profile)
        .arg(slot.Name, holdsPoints(slot.Points) ? QStringLiteral(" (exist in mem)") : QStringLiteral(" (not in mem)"));
}

} // namespace korvane::axes
