#pragma once
// The record message definition file (*.mdf): comma-separated text lines, a
// header with the writing program's title and version, then each definition
// with its value lines. Files of program versions before 1.4.4 have no
// trace offset in their value lines.

#include "recorder/message_definitions.h"

#include <QString>

#include <cstdint>

namespace korvane::recorder {

// The version the definition files carry and accept (newer ones are refused).
struct FileVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
    std::int32_t number() const { return major * 10000 + minor * 100 + revision; }
};
inline constexpr FileVersion kDefinitionFileVersion{1, 4, 10};

enum DefinitionLoadResult : std::int32_t {
    DefinitionsRead = 0,
    DefinitionFileMissing = 1,
    NotADefinitionFile = 2,
    DefinitionFileTooNew = 3,
    DefinitionFileBroken = -1,
};

// RecMsgDefFrm.Load: reads the file into EditDefs; with toGlobal, a file read
// completely also becomes the program's definitions.
std::int32_t LoadDefinitionFile(const QString& fileName, bool showMessages = false, bool toGlobal = false);
// RecMsgDefFrm.Save: 0 written, -1 not. fromGlobal first copies the program's
// definitions into EditDefs; append adds them behind those of a file of the
// same version. A replaced file is written whole or not at all.
std::int32_t SaveDefinitionFile(const QString& fileName, bool showMessages = false, bool append = false,
                                bool fromGlobal = false);

} // namespace korvane::recorder
