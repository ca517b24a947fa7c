#pragma once
// comm's keys in the settings and in the workspace file: the communication
// setup's rate and port and the project transfer window's paths. The settings
// keep the port and rate before the paths, a workspace keeps the paths first
// and the rate and port after every path.

#include "comm/comm_state.h"
#include "shell/core/file_sections.h"

namespace korvane::comm {

class CommFileSection final : public shell::FileSection {
public:
    explicit CommFileSection(CommState& state) : state_(state) {}

    void walkPaths(shell::SectionIo& io, const QString& section) override;
    void walkAfterPaths(shell::SectionIo& io, const QString& section) override;
    void walkOwnSections(shell::SectionIo&) override {}

private:
    CommState& state_;
};

} // namespace korvane::comm
