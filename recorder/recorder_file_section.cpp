#include "recorder/recorder_file_section.h"

namespace korvane::recorder {

void RecorderFileSection::walkPaths(shell::SectionIo& io, const QString& section)
{
    io.text(section, QStringLiteral("RecMsgDefPath"), state_.RecMsgDefPath);
}

void RecorderFileSection::walkOwnSections(shell::SectionIo& io)
{
    const QString section = QStringLiteral("MSGrecord");
    QString dir = state_.RecordDir;
    QString name = state_.RecordFileName;
    io.text(section, QStringLiteral("FilePath"), dir);
    // Written even when empty, so a new folder is never paired with an old name.
    io.text(section, QStringLiteral("FileName"), name);
    // A run writes into its own recording until it ends: a workspace read
    // meanwhile must not hand its data file, or a later save, another name.
    if (state_.capture.busy()) {
        const bool same = dir == state_.RecordDir && name == state_.RecordFileName;
        state_.RecordingNotLoaded = same ? QString() : dir + name;
        return;
    }
    state_.RecordingNotLoaded.clear();
    state_.RecordDir = dir;
    state_.RecordFileName = name;
}

} // namespace korvane::recorder
