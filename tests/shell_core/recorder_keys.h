#pragma once
// The recorder's keys in the settings and the workspace file, over a state of
// the test's own, installed as the program installs them.

#include "recorder/recorder_file_section.h"
#include "shell/core/file_sections.h"

namespace korvane::test {

class RecorderKeys {
public:
    RecorderKeys() = default;
    RecorderKeys(const RecorderKeys&) = delete;
    RecorderKeys& operator=(const RecorderKeys&) = delete;
    ~RecorderKeys() { shell::removeFileSection(&section_); }

    // After resetProgramState, which removes every section.
    void install() { shell::installFileSection(&section_); }

    recorder::RecorderState state;

private:
    recorder::RecorderFileSection section_{state};
};

} // namespace korvane::test
