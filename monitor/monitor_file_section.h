#pragma once
// Monitoring's keys in the workspace file: the configuration words of the
// digital outputs, inputs and software input after the module's sections.
// A new or loaded workspace clears the status words the module reported.

#include "monitor/monitor_state.h"
#include "shell/core/file_sections.h"

namespace korvane::monitor {

class MonitorFileSection final : public shell::FileSection {
public:
    explicit MonitorFileSection(MonitorState& state) : actual_(state.DeviceActual) {}

    // Monitoring keeps no paths and no sections of its own.
    void walkPaths(shell::SectionIo&, const QString&) override {}
    void walkOwnSections(shell::SectionIo&) override {}
    void walkModuleSections(shell::SectionIo& io) override;
    // The module's status words and the status and actual values of the
    // axes the workspace sets no longer describe it.
    void workspaceReplaced(int axes) override;

private:
    ActualData& actual_;
};

} // namespace korvane::monitor
