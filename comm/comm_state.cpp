#include "comm/comm_state.h"

namespace korvane::comm {

namespace {

CommState builtIn;
CommState* inUse = &builtIn;

} // namespace

CommState& commState() { return *inUse; }

void useCommState(CommState& state) { inUse = &state; }

} // namespace korvane::comm
