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

void InitErrorHistories()
{
    for (int list = 0; list < 2; ++list) {
        ErrorHistoryHeader& header = model().ErrorHistoryHeaders[list];
        header.Capacity = 128;
        header.WriteIndex = 0;
        header.FirstIndex = 0;
        header.Count = 0;
    }
}

} // namespace korvane::shell
