#pragma once
// The keys a subsystem keeps in the settings and in the workspace file. The
// subsystem holds the values in its own state and installs a FileSection; the
// shell still walks each file once, in its fixed order, and hands its walker
// to every installed section at the places of that walk: among the file's
// paths, right after them, after the workspace's module sections, and after
// the file's own sections. The files' text stays as it is whoever owns the
// values.

#include <QString>

#include <cstdint>
#include <map>
#include <utility>

namespace korvane::shell {

// Reads a key into `value` (the empty text when it is missing) or writes the
// value under the key, as the walk in progress does.
class SectionIo {
public:
    virtual ~SectionIo() = default;
    virtual void text(const QString& section, const QString& key, QString& value) = 0;
    // A number by the file's own rules: `fallback` when the key is missing,
    // also when `valid` refuses the value read. Written as the file writes numbers.
    virtual void integer(const QString& section, const QString& key, std::int32_t& value, std::int32_t fallback,
                         bool (*valid)(std::int32_t) = nullptr) = 0;
};

class FileSection {
public:
    virtual ~FileSection() = default;
    // The subsystem's keys among the file's paths, in `section` (the
    // settings' "Startup", a workspace's "Global").
    virtual void walkPaths(SectionIo& io, const QString& section) = 0;
    // The subsystem's keys right after the paths, in the same section.
    virtual void walkAfterPaths(SectionIo& /*io*/, const QString& /*section*/) {}
    // The subsystem's own sections, after the file's.
    virtual void walkOwnSections(SectionIo& io) = 0;
    // The subsystem's sections right after the module's (the workspace file
    // only); most subsystems keep none there.
    virtual void walkModuleSections(SectionIo&) {}
    // "New" or a workspace read from a file took the old workspace's place;
    // `axes` the count of axis records it set.
    virtual void workspaceReplaced(int /*axes*/) {}
};

// Both files carry an installed section from then on; installing one twice
// keeps one entry.
void installFileSection(FileSection* section);
void removeFileSection(FileSection* section);
// All of them (a process that has just started).
void removeFileSections();

// Every installed section in the order of installation.
void walkPathSections(SectionIo& io, const QString& section);
void walkAfterPathSections(SectionIo& io, const QString& section);
void walkModuleSections(SectionIo& io);
void walkOwnSections(SectionIo& io);
void announceWorkspaceReplaced(int axes);

// A read that gives the sections nothing until commit(): walked in place of
// the reading walker, it keeps what that one reads, so a workspace that fails
// half-way leaves every subsystem's values as they were.
class StagedSectionRead final : public SectionIo {
public:
    explicit StagedSectionRead(SectionIo& read) : read_(read) {}
    void text(const QString& section, const QString& key, QString& value) override;
    void integer(const QString& section, const QString& key, std::int32_t& value, std::int32_t fallback,
                 bool (*valid)(std::int32_t)) override;
    // The values read go to the installed sections.
    void commit(const QString& pathsSection);

private:
    SectionIo& read_;
    // (section, key) to value
    std::map<std::pair<QString, QString>, QString> staged_;
    std::map<std::pair<QString, QString>, std::int32_t> stagedNumbers_;
};

} // namespace korvane::shell
