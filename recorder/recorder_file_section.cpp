#include "recorder/recorder_file_section.h"

namespace korvane::recorder {

void RecorderFileSection::walkPaths(shell::SectionIo& io, const QString& section)
{
    io.text(section, QStringLiteral("RecMsgDefPath"), state_.RecMsgDefPath);
}

void RecorderFileSection::walkOwnSections(shell::SectionIo& io)
{
    const QString section = QStringLiteral("MSGrecord");
    io.text(section, QStringLiteral("FilePath"), state_.RecordDir);
    // Written even when empty, so a new folder is never paired with an old name.
    io.text(section, QStringLiteral("FileName"), state_.RecordFileName);
}

} // namespace korvane::recorder
