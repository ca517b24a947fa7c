#pragma once
// The motion-profile tab of the axis window without its widgets: which
// profile is shown, its grid rows, the last check and the cell it marked.
// The rows always show the points in their stored order and direction: when
// a check reorders the points or turns the direction, the rows are built
// again, so a later edit lands on the point its row shows.

#include <QString>

#include "axes/profile_buttons.h"
#include "axes/profile_check.h"
#include "axes/profile_grid.h"
#include "axes/profile_points.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

namespace korvane::axes {

struct GridCell {
    int row = 0;
    int column = 0;
    bool operator==(const GridCell&) const = default;
};

class ProfileEditor {
public:
    // Edits the profiles of `model`'s workspace; the buttons follow `shared`.
    ProfileEditor(shell::ModelData& model, const shell::SharedState& shared) : model_(model), shared_(shared) {}

    int SelectedAxis = 0;
    int SelectedProf = 0;   // 0 to 3
    bool ProfBackward = false;
    bool ProfileValid = false;
    // The cell the last failed check marked; row 0 when none is marked.
    GridCell MarkedCell;

    ProfileGrid grid;

    // The point array of the profile shown, in the workspace.
    ProfilePoints& points() const;

    struct CheckOutcome {
        ProfileCheckResult result;
        // A cell marked before that is no longer marked (row 0: none).
        GridCell cleared;
        // The rows were built again (reordered points or a turned direction).
        bool rowsRebuilt = false;
        // The cell that now shows the value just edited, when the rows were
        // built again; row 0 otherwise.
        GridCell edited;
    };

    // Builds the rows from the profile shown (direction first), then checks it.
    CheckOutcome actualize();
    // Checks the profile shown. A profile without points is not looked at:
    // ProfileValid becomes false and the mark stays.
    CheckOutcome check();
    // After a row command or a cell edit: the rows are written back into the
    // points (ProfileValid false until checked), then checked. `edited` is
    // the cell typed into, if any, so that the outcome can tell where its
    // point is listed after the check.
    CheckOutcome commitRows(GridCell edited = {});

    ProfileButtonStates buttonStates() const;
    // "Profile p name (exist in mem)" or "... (not in mem)" for profile 0 to 3 of the axis shown.
    QString listEntry(int profile) const;

private:
    shell::ModelData& model_;
    const shell::SharedState& shared_;
};

} // namespace korvane::axes
