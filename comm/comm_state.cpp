/*
 * Keeps an unowned pointer to the state in use, at first the built-in one, and asserts that the
 * shell's records are set before handing them out.
 */
#include "comm/comm_state.h"

#include <cassert>

namespace korvane::comm {

namespace {

CommState builtIn;
CommState* inUse = &builtIn;

} // namespace

shell::ModelData& CommState::model() const
{
    assert(Model && "comm's parts are installed with the shell's record");
    return *Model;
}

shell::SharedState& CommState::shared() const
{
    assert(Shared && "comm's parts are installed with the shell's record");
    return *Shared;
}

CommState& commState() { return *inUse; }

void useCommState(CommState& state) { inUse = &state; }

} // namespace korvane::comm
