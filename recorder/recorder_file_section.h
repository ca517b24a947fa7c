#pragma once
// The recorder's keys in the settings and in the workspace file: the
// definitions file among the paths, the current recording in "MSGrecord".

#include "recorder/recorder_state.h"
#include "shell/core/file_sections.h"

namespace korvane::recorder {

class RecorderFileSection final : public shell::FileSection {
public:
    explicit RecorderFileSection(RecorderState& state) : state_(state) {}

    void walkPaths(shell::SectionIo& io, const QString& section) override;
    void walkOwnSections(shell::SectionIo& io) override;

private:
    RecorderState& state_;
};

} // namespace korvane::recorder
