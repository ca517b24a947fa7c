#include "shell/core/file_sections.h"

#include <algorithm>
#include <vector>

namespace korvane::shell {

namespace {

std::vector<FileSection*>& installed()
{
    static std::vector<FileSection*> sections;
    return sections;
}

using StagedValues = std::map<std::pair<QString, QString>, QString>;

class Replay final : public SectionIo {
public:
    explicit Replay(const StagedValues& staged) : staged_(staged) {}
    void text(const QString& section, const QString& key, QString& value) override
    {
        const auto found = staged_.find({section, key});
        if (found != staged_.end())
            value = found->second;
    }

private:
    const StagedValues& staged_;
};

} // namespace

void installFileSection(FileSection* section)
{
    auto& sections = installed();
    if (std::find(sections.begin(), sections.end(), section) == sections.end())
        sections.push_back(section);
}

void removeFileSection(FileSection* section)
{
    auto& sections = installed();
    sections.erase(std::remove(sections.begin(), sections.end(), section), sections.end());
}

void removeFileSections() { installed().clear(); }

void walkPathSections(SectionIo& io, const QString& section)
{
    for (FileSection* s : installed())
        s->walkPaths(io, section);
}

void walkOwnSections(SectionIo& io)
{
    for (FileSection* s : installed())
        s->walkOwnSections(io);
}

void StagedSectionRead::text(const QString& section, const QString& key, QString&)
{
    QString value;
    read_.text(section, key, value);
    staged_[{section, key}] = value;
}

void StagedSectionRead::commit(const QString& pathsSection)
{
    Replay replay(staged_);
    walkPathSections(replay, pathsSection);
    walkOwnSections(replay);
}

} // namespace korvane::shell
