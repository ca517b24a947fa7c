/*
 * Points the state at the shell's records, makes it the one in use and registers its file section
 * and rate and port service with the shell.
 */
#include "comm/comm_parts.h"

#include "comm/comm_file_section.h"
#include "shell/core/neighbour_services.h"

#include <optional>

namespace korvane::comm {

namespace {

class ComSetupAnswers final : public shell::ComSetupServices {
public:
    explicit ComSetupAnswers(ComSetup& setup) : setup_(setup) {}
    std::int32_t Baudrate() const override { return setup_.Baudrate; }
    std::int32_t Port() const override { return setup_.Port; }
    void ResetComSetup() override { setup_ = {1000, 0}; }

private:
    ComSetup& setup_;
};

} // namespace

void installCommParts(CommState& state, shell::ModelData& model, shell::SharedState& shared)
{
    state.Model = &model;
    state.Shared = &shared;
    // Static because the shell is given their addresses, which must outlive this call; installing
    // again rebuilds both objects in place.
    static std::optional<CommFileSection> section;
    static std::optional<ComSetupAnswers> comSetup;
    useCommState(state);
    section.emplace(state);
    comSetup.emplace(state.ComFrm);
    shell::installFileSection(&*section);
    shell::installComSetupServices(&*comSetup);
}

} // namespace korvane::comm
