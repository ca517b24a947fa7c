#pragma once
// A subsystem's keys in the settings and the workspace file, over a state of
// the test's own, installed as the program installs them.

#include "monitor/monitor_file_section.h"
#include "recorder/recorder_file_section.h"
#include "shell/core/file_sections.h"

namespace korvane::test {

template <class State, class Section>
class SubsystemKeys {
public:
    SubsystemKeys() = default;
    SubsystemKeys(const SubsystemKeys&) = delete;
    SubsystemKeys& operator=(const SubsystemKeys&) = delete;
    ~SubsystemKeys() { shell::removeFileSection(&section_); }

    // After resetProgramState, which removes every section.
    void install() { shell::installFileSection(&section_); }

    State state;

private:
    Section section_{state};
};

using MonitorKeys = SubsystemKeys<monitor::MonitorState, monitor::MonitorFileSection>;
using RecorderKeys = SubsystemKeys<recorder::RecorderState, recorder::RecorderFileSection>;

} // namespace korvane::test
