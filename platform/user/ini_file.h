#pragma once
// INI files with the rules of the Windows profile-string calls, which the
// workspace, project-list and hardware files were written with:
//
// - section and key names compare without regard to case (ASCII) and are
//   trimmed; values are trimmed of blanks and tabs on reading;
// - the first of two sections or keys with the same name is the one that
//   counts; the later ones stay in the file untouched;
// - a missing file, section or key gives the caller's default, while a key that
//   is present with an empty value gives the empty text;
// - writing a key rewrites only its line, or adds it after the last entry of its
//   section; a new section goes to the end of the file; every other line
//   (comments, blank lines, lines we cannot parse) is kept as it was;
// - lines starting with ";" are comments; there is no limit on line length.
//
// Values that hold CR, LF or NUL cannot be written as they are without breaking
// the line structure (and a value "x\n[Other]\nkey=1" would inject a section).
// Such values are stored escaped: the text "\@" followed by the value in which
// "\" is written "\\", CR "\r", LF "\n" and NUL "\0". A value that itself starts
// with "\@", also after leading blanks, is escaped the same way, so every value
// reads back exactly as it was written (apart from the trimming of leading and
// trailing blanks). Values without those characters are stored literally, so a
// file stays readable and editable by hand.
//
// Look-ups go through indexes of the sections and of each section's keys, so
// reading every key of a file takes time in proportion to the file's size.
//
// Line ends: an existing file keeps the style of its first line end; new files
// get CR LF, the usual line end of INI files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvane::platform {

// The outcome of an operation that can fail; `error` names the file and the cause.
struct IniStatus {
    bool ok = true;
    std::string error;

    explicit operator bool() const { return ok; }
    static IniStatus success() { return {}; }
    static IniStatus failure(std::string why) { return {false, std::move(why)}; }
};

// Files above this size are refused rather than read into memory (the
// largest workspace files are some hundred kilobytes).
inline constexpr std::uintmax_t kIniMaxFileSize = 4u * 1024u * 1024u;

// An INI file held in memory. Edits keep every untouched line as it was.
class IniDocument {
public:
    enum class LineEnding { CrLf, Lf };

    IniDocument();
    // Never fails: lines that are neither sections nor entries are kept as text.
    static IniDocument parse(std::string_view text);

    // Replaces the content with the file's. A missing file gives an empty
    // document and success; a file that cannot be read (not a regular file,
    // larger than kIniMaxFileSize, I/O error) gives an error and leaves the
    // document as it was.
    IniStatus load(const std::filesystem::path& file);
    // Saves with writeFileAtomically (atomic_file.h): the old file survives
    // any failure whole.
    IniStatus save(const std::filesystem::path& file) const;
    std::string text() const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key, std::string_view fallback) const;
    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;

    // Names as spelled in the file, in file order, each once.
    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keyNames(std::string_view section) const;
    // The entries of a section in file order (first of duplicate keys only).
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    // Fails only for a name that would break the file (empty, or with a line
    // break or NUL; a section name with "]"; a key name with "=" or starting
    // with "[" or ";").
    IniStatus setValue(std::string_view section, std::string_view key, std::string_view value);
    // Return whether something was removed.
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

    LineEnding lineEnding() const { return lineEnding_; }
    void setLineEnding(LineEnding ending) { lineEnding_ = ending; }

private:
    struct Line {
        std::string text;           // the line as it stands in the file, without its line end
        std::uint32_t keyBegin = 0; // where the trimmed key of an entry line lies in `text`
        std::uint32_t keyLength = 0;// 0 for lines that are not entries

        bool isEntry() const { return keyLength > 0; }
        std::string_view key() const { return std::string_view(text).substr(keyBegin, keyLength); }
        static Line entry(std::string_view key, std::string_view stored);
    };
    // Names compared without regard to ASCII case; looked up by string_view.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct SameName {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    using NameIndex = std::unordered_map<std::string, std::size_t, NameHash, SameName>;

    struct Section {
        std::string name;       // trimmed; empty for the lines before the first section
        std::string headerText; // the "[name]" line as it stands
        bool hasHeader = false;
        std::vector<Line> lines;
        NameIndex keyIndex;   // key -> position in `lines` of its first entry

        void indexKey(std::size_t position);
        void reindexKeys();
    };

    const Section* findSection(std::string_view name) const;
    Section* findSection(std::string_view name);
    static const Line* findEntry(const Section& section, std::string_view key);
    void addSection(Section section);
    void reindexSections();

    std::vector<Section> sections_;     // sections_[0]: lines before the first header
    NameIndex sectionIndex_; // name -> position in `sections_` of its first header
    LineEnding lineEnding_ = LineEnding::CrLf;
    bool byteOrderMark_ = false;    // a UTF-8 mark before the first line, kept on saving
};

// Per-key access to a file on disk, like GetPrivateProfileString and
// WritePrivateProfileString. Reads never fail: an unreadable file gives the
// default. Each write reads the file, changes the one key and saves it
// atomically; a file that cannot be read is not overwritten.
std::string readIniString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view fallback);
IniStatus writeIniString(const std::filesystem::path& file, std::string_view section,
                         std::string_view key, std::string_view value);
IniStatus deleteIniKey(const std::filesystem::path& file, std::string_view section, std::string_view key);
IniStatus deleteIniSection(const std::filesystem::path& file, std::string_view section);
std::vector<std::string> readIniSectionNames(const std::filesystem::path& file);
std::vector<std::string> readIniKeyNames(const std::filesystem::path& file, std::string_view section);

// The value escaping described above.
std::string encodeIniValue(std::string_view value);
std::string decodeIniValue(std::string_view stored);

} // namespace korvane::platform
