#pragma once
// The record message definition file (*.mdf): comma-separated text lines, a
// header with the writing program's title and version, then each definition
// with its value lines. Files of program versions before 1.4.4 have no
// trace offset in their value lines.

#include "recorder/message_definitions.h"
#include "shell/program_info.h"

#include <QString>

#include <cstdint>

namespace korvane::recorder {

// The program version the definition files carry; files of newer versions
// are refused.
inline constexpr shell::ProgramVersion kDefinitionFileVersion{1, 4, 10};
constexpr std::int32_t versionNumber(const shell::ProgramVersion& v)
{
    return v.major * 10000 + v.minor * 100 + v.revision;
}

// What a definition file may cost: no more definitions than the editor
// keeps, no more values in one message than its data bits hold distinct
// fields, no more values in all than the editor's definitions hold. A file
// beyond them is refused as one of a bad format.
struct DefinitionFileLimits {
    std::int32_t definitions = kMaxDefinitions;
    std::int32_t valuesPerDefinition = kMessageBitFields;
    std::int64_t values = std::int64_t{kMaxDefinitions} * kMaxEditorValues;
};

enum DefinitionLoadResult : std::int32_t {
    DefinitionsRead = 0,
    DefinitionFileMissing = 1,
    NotADefinitionFile = 2,
    DefinitionFileTooNew = 3,
    DefinitionFileBroken = -1,
};

// RecMsgDefFrm.Load: reads the file into EditDefs; with toGlobal, a file read
// completely also becomes the recording's definitions (RecMsgDefs).
std::int32_t LoadDefinitionFile(RecMsgDefinitions& definitions, const QString& fileName, bool showMessages = false,
                                bool toGlobal = false, const DefinitionFileLimits& limits = {});
// RecMsgDefFrm.Save: 0 written, -1 not. fromGlobal first copies the
// recording's definitions into EditDefs; append adds them behind those of a
// file of the same version. A replaced file is written whole or not at all.
std::int32_t SaveDefinitionFile(RecMsgDefinitions& definitions, const QString& fileName, bool showMessages = false,
                                bool append = false, bool fromGlobal = false);

} // namespace korvane::recorder
