/*
 * Keeps the process-wide list of installed sections and hands a walker to each in turn. For a read
 * that may fail, StagedSectionRead stands in as the walker and collects the values; commit() then
 * walks the sections again with a Replay, which delivers them. A section must not install or
 * remove sections during a walk, since that would change the list being iterated.
 */
#include "shell/core/file_sections.h"

#include <algorithm>
#include <vector>

namespace korvane::shell {

namespace {

// Holds plain pointers without owning them, so a section has to be removed before it is destroyed.
std::vector<FileSection*>& installed()
{
    static std::vector<FileSection*> sections;
    return sections;
}

template <class Value>
using Staged = std::map<std::pair<QString, QString>, Value>;

// A key that was not staged leaves the subsystem's value as it is.
template <class Value>
void replay(const Staged<Value>& staged, const QString& section, const QString& key, Value& value)
{
    const auto found = staged.find({section, key});
    if (found != staged.end())
        value = found->second;
}

class Replay final : public SectionIo {
public:
    Replay(const Staged<QString>& texts, const Staged<std::int32_t>& numbers) : texts_(texts), numbers_(numbers) {}
    void text(const QString& section, const QString& key, QString& value) override
    {
        replay(texts_, section, key, value);
    }
    // Fallback and validity check go unused, as both were handed to the reading walker when the
    // number was staged.
    void integer(const QString& section, const QString& key, std::int32_t& value, std::int32_t,
                 bool (*)(std::int32_t)) override
    {
        replay(numbers_, section, key, value);
    }

private:
    const Staged<QString>& texts_;
    const Staged<std::int32_t>& numbers_;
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

void walkModuleSections(SectionIo& io)
{
    for (FileSection* s : installed())
        s->walkModuleSections(io);
}

void walkAfterPathSections(SectionIo& io, const QString& section)
{
    for (FileSection* s : installed())
        s->walkAfterPaths(io, section);
}

void walkOwnSections(SectionIo& io)
{
    for (FileSection* s : installed())
        s->walkOwnSections(io);
}

void announceWorkspaceReplaced(int axes)
{
    for (FileSection* s : installed())
        s->workspaceReplaced(axes);
}

// The caller's variable is left unnamed and untouched; the text goes into a local and from there
// into the map.
void StagedSectionRead::text(const QString& section, const QString& key, QString&)
{
    QString value;
    read_.text(section, key, value);
    staged_[{section, key}] = value;
}

void StagedSectionRead::integer(const QString& section, const QString& key, std::int32_t& value,
                                std::int32_t fallback, bool (*valid)(std::int32_t))
{
    // The reader works on a copy, so the subsystem keeps its number until commit().
    std::int32_t read = value;
    read_.integer(section, key, read, fallback, valid);
    stagedNumbers_[{section, key}] = read;
}

// The section name is part of each staged key, so it has to be the one used for the path walks
// while reading; under another name the lookups find nothing.
void StagedSectionRead::commit(const QString& pathsSection)
{
    Replay replay(staged_, stagedNumbers_);
    walkPathSections(replay, pathsSection);
    walkAfterPathSections(replay, pathsSection);
    walkModuleSections(replay);
    walkOwnSections(replay);
}

} // namespace korvane::shell
