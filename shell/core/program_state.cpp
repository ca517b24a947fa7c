/*
 * Holds both records as function-local statics, so each is built on first use; a reset assigns
 * over them, and references already handed out stay valid.
 */
#include "shell/core/program_state.h"

#include "shell/core/file_sections.h"

namespace korvane::shell {

namespace {
ModelData& modelInstance()
{
    static ModelData instance;
    return instance;
}
SharedState& sharedInstance()
{
    static SharedState instance;
    return instance;
}
} // namespace

ModelData& model() { return modelInstance(); }
SharedState& shared() { return sharedInstance(); }

void resetProgramState()
{
    modelInstance() = ModelData{};
    sharedInstance() = SharedState{};
    removeFileSections();
}

} // namespace korvane::shell
