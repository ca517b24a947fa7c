/*
 * Parses INI text into sections of lines, edits those lines and joins them again, with hash
 * indexes for look-ups by name. parse fills sections_ in file order and text() writes it back in
 * the same order, so lines it cannot interpret pass through. The indexes hold positions in the
 * vectors, so edits that shift positions must bring them up to date. The free functions for files
 * load a fresh document per call; the writing ones go through changeFile, which holds one mutex
 * over load, change and save.
 */
#include "ini_file.h"

#include "atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {
namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kEscapeMark = "\\@";

// The result is a view into the argument's text and must not outlive it.
std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// Works on ASCII letters only and ignores the locale, so the bytes of UTF-8 names pass unchanged
// and comparisons give the same result in any environment.
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string foldCase(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = lower(c);
    return folded;
}

bool hasLineBreakOrNul(std::string_view s)
{
    // The length 3 is explicit because a string_view made from the literal alone would stop at the
    // NUL and not search for it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The section name of a header line "[name]", or nothing for other lines.
std::optional<std::string_view> headerName(std::string_view trimmedLine)
{
    if (trimmedLine.empty() || trimmedLine.front() != '[')
        return std::nullopt;
    auto inside = trimmedLine.substr(1);
    // Text after the first "]" is ignored, so "[Main] x" names "Main". Without a "]", find gives
    // npos and the whole rest of the line is the name.
    return trim(inside.substr(0, inside.find(']')));
}

std::string_view rawValue(std::string_view entryLine)
{
    // Splits at the first "=", as parse does, so "a=b=c" has the value "b=c".
    return trim(entryLine.substr(entryLine.find('=') + 1));
}

// Reads a whole regular file; a missing file is `missing`, not an error.
IniStatus readWholeFile(const std::filesystem::path& file, std::string& content, bool& missing)
{
    missing = false;
    auto failure = [&](const std::string& why) {
        return IniStatus::failure("Cannot read " + file.string() + ": " + why);
    };
    // Non-blocking, so that a FIFO given by mistake cannot hang the caller.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is not a directory, so the file cannot exist
        // either.
        if (errno == ENOENT || errno == ENOTDIR) {
            missing = true;
            return IniStatus::success();
        }
        return failure(std::strerror(errno));
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        return failure(std::strerror(err));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return failure("not a regular file");
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kIniMaxFileSize) {
        ::close(fd);
        return failure("the file is larger than " + std::to_string(kIniMaxFileSize) + " bytes");
    }
    std::string data;
    data.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return failure(std::strerror(err));
        }
        data.append(buffer, static_cast<std::size_t>(n));
        // Tested again while reading, because the file can grow after fstat and the first check
        // would then no longer bound the memory used.
        if (data.size() > kIniMaxFileSize) {
            ::close(fd);
            return failure("the file is larger than " + std::to_string(kIniMaxFileSize) + " bytes");
        }
    }
    ::close(fd);
    content = std::move(data);
    return IniStatus::success();
}

// Serialises the read-modify-write of the per-key calls within the process.
std::mutex& fileWriteMutex()
{
    static std::mutex m;
    return m;
}

// `change` returns false when it refuses or has nothing to change; then the
// file is left alone.
template <typename Change>
IniStatus changeFile(const std::filesystem::path& file, Change change)
{
    // Held from load to save, so that two threads changing different keys cannot each write back a
    // document without the other's change. Other processes are not held off by it.
    std::lock_guard lock(fileWriteMutex());
    IniDocument document;
    if (auto status = document.load(file); !status)
        return status;
    IniStatus refused;
    // `refused` starts out as success, so a deletion that finds nothing reports success without
    // saving, while a rejected setValue has put its failure there.
    if (!change(document, refused))
        return refused;
    return document.save(file);
}

} // namespace

std::string encodeIniValue(std::string_view value)
{
    // Leading blanks are trimmed on reading, so a mark after them would be taken
    // for the escape.
    const auto firstNonBlank = std::min(value.find_first_not_of(kBlanks), value.size());
    // For a value of blanks only the search gives npos; min turns that into the size, since
    // substr(npos) would throw.
    if (!hasLineBreakOrNul(value) && !value.substr(firstNonBlank).starts_with(kEscapeMark))
        return std::string(value);
    // Once the mark is written, every backslash has to be doubled so that decoding is unambiguous.
    // The value \@x is stored as \@\\@x; decoding drops the mark and turns the pair back into one
    // backslash.
    std::string out(kEscapeMark);
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out;
}

std::string decodeIniValue(std::string_view stored)
{
    if (!stored.starts_with(kEscapeMark))
        return std::string(stored);
    std::string out;
    for (std::size_t i = kEscapeMark.size(); i < stored.size(); ++i) {
        const char c = stored[i];
        // A backslash at the very end has nothing to pair with and is kept as it is.
        if (c != '\\' || i + 1 == stored.size()) {
            out += c;
            continue;
        }
        switch (stored[++i]) {
        case '\\': out += '\\'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case '0': out += '\0'; break;
        default: // not one of ours: keep it as written
            out += '\\';
            out += stored[i];
        }
    }
    return out;
}

// The key is placed at the start of the new text, hence the 0 for keyBegin. No blanks are put
// around "=".
IniDocument::Line IniDocument::Line::entry(std::string_view key, std::string_view stored)
{
    std::string text;
    text.reserve(key.size() + 1 + stored.size());
    text.append(key).append("=").append(stored);
    return Line{std::move(text), 0, static_cast<std::uint32_t>(key.size())};
}

// Folds case just as SameName does: names that compare equal must hash equal, or the map would
// miss them.
std::size_t IniDocument::NameHash::operator()(std::string_view name) const
{
    // FNV-1a over the lower-case name.
    std::size_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(lower(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool IniDocument::SameName::operator()(std::string_view a, std::string_view b) const
{
    return sameName(a, b);
}

void IniDocument::Section::indexKey(std::size_t position)
{
    // emplace leaves an existing key alone, so indexing lines in ascending order keeps the first
    // of several duplicates.
    keyIndex.emplace(std::string(lines[position].key()), position);
}

void IniDocument::Section::reindexKeys()
{
    keyIndex.clear();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isEntry())
            indexKey(i);
}

IniDocument::IniDocument()
{
    // This section without a header takes the lines before the first "[name]". It stays out of
    // sectionIndex_, so no look-up by name reaches it.
    sections_.push_back({});
}

void IniDocument::addSection(Section section)
{
    // The size before push_back is the position the section is about to take, and the name has to
    // be copied before the section is moved. An earlier section of the same name keeps its index
    // entry.
    sectionIndex_.emplace(section.name, sections_.size());
    sections_.push_back(std::move(section));
}

void IniDocument::reindexSections()
{
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].hasHeader)
            sectionIndex_.emplace(sections_[i].name, i);
}

IniDocument IniDocument::parse(std::string_view text)
{
    IniDocument document;
    if (text.starts_with(kUtf8Mark)) {
        document.byteOrderMark_ = true;
        text.remove_prefix(kUtf8Mark.size());
    }
    // Only the first line break decides; text without one keeps the default CrLf.
    if (const auto firstBreak = text.find('\n'); firstBreak != std::string_view::npos)
        document.lineEnding_ = (firstBreak > 0 && text[firstBreak - 1] == '\r') ? LineEnding::CrLf : LineEnding::Lf;

    while (!text.empty()) {
        // Without a further "\n" the rest of the text is the last line. A final "\n" adds no empty
        // line, and since text() ends every line, an unterminated last line gains a line end on
        // saving.
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The CR belongs to the line end, which text() adds again; left in place, it would come
        // out doubled in a CrLf document.
        if (line.ends_with('\r'))
            line.remove_suffix(1);

        const auto trimmed = trim(line);
        // Headers are tested before entries, so "[a]=b" opens a section "a" and is not a key.
        if (const auto name = headerName(trimmed)) {
            document.addSection({std::string(*name), std::string(line), true, {}, {}});
            continue;
        }
        Line parsed{std::string(line)};
        if (!trimmed.starts_with(';')) {
            if (const auto equals = trimmed.find('='); equals != std::string_view::npos) {
                const auto key = trim(trimmed.substr(0, equals));
                parsed.keyBegin = static_cast<std::uint32_t>(key.data() - line.data());
                parsed.keyLength = static_cast<std::uint32_t>(key.size());
            }
        }
        // Lines go to the section opened last. Under a repeated header that is the later copy,
        // whose keys the look-ups do not see.
        Section& section = document.sections_.back();
        section.lines.push_back(std::move(parsed));
        if (section.lines.back().isEntry())
            section.indexKey(section.lines.size() - 1);
    }
    return document;
}

IniStatus IniDocument::load(const std::filesystem::path& file)
{
    std::string content;
    bool missing = false;
    // Returning before the assignment is what leaves the document unchanged on an error.
    if (auto status = readWholeFile(file, content, missing); !status)
        return status;
    *this = missing ? IniDocument() : parse(content);
    return IniStatus::success();
}

IniStatus IniDocument::save(const std::filesystem::path& file) const
{
    std::string error;
    if (!writeFileAtomically(file, text(), &error))
        return IniStatus::failure(error);
    return IniStatus::success();
}

std::string IniDocument::text() const
{
    const std::string_view newline = lineEnding_ == LineEnding::CrLf ? "\r\n" : "\n";
    std::string out;
    if (byteOrderMark_)
        out += kUtf8Mark;
    for (const auto& section : sections_) {
        if (section.hasHeader) {
            out += section.headerText;
            out += newline;
        }
        for (const auto& line : section.lines) {
            out += line.text;
            out += newline;
        }
    }
    return out;
}

const IniDocument::Section* IniDocument::findSection(std::string_view name) const
{
    const auto found = sectionIndex_.find(trim(name));
    return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

IniDocument::Section* IniDocument::findSection(std::string_view name)
{
    // The const overload does the search, and the cast only takes off the const added here. The
    // pointer goes stale when sections_ grows or shrinks.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniDocument::Line* IniDocument::findEntry(const Section& section, std::string_view key)
{
    const auto found = section.keyIndex.find(trim(key));
    return found == section.keyIndex.end() ? nullptr : &section.lines[found->second];
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    const auto* s = findSection(section);
    const auto* entry = s ? findEntry(*s, key) : nullptr;
    if (!entry)
        return std::nullopt;
    return decodeIniValue(rawValue(entry->text));
}

std::string IniDocument::value(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto found = value(section, key);
    return found ? std::move(*found) : std::string(fallback);
}

bool IniDocument::hasSection(std::string_view section) const
{
    return findSection(section) != nullptr;
}

bool IniDocument::hasKey(std::string_view section, std::string_view key) const
{
    const auto* s = findSection(section);
    return s && findEntry(*s, key);
}

std::vector<std::string> IniDocument::sectionNames() const
{
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& section : sections_) {
        // insert reports true only the first time a folded name appears, so "Main" followed by
        // "MAIN" yields just "Main".
        if (section.hasHeader && seen.insert(foldCase(section.name)).second)
            names.push_back(section.name);
    }
    return names;
}

std::vector<std::string> IniDocument::keyNames(std::string_view section) const
{
    std::vector<std::string> names;
    // The temporary vector lives until the loop ends, so its keys can be moved out.
    for (auto& [key, value] : entries(section))
        names.push_back(std::move(key));
    return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> result;
    const auto* s = findSection(section);
    if (!s)
        return result;
    std::unordered_set<std::string> seen;
    for (const auto& line : s->lines) {
        // Folding is used only for the duplicate test; the result carries the key as the file
        // spells it and the value already decoded.
        if (line.isEntry() && seen.insert(foldCase(line.key())).second)
            result.emplace_back(line.key(), decodeIniValue(rawValue(line.text)));
    }
    return result;
}

IniStatus IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    section = trim(section);
    key = trim(key);
    // A "]" inside the name would end it early on the next reading: "a]b" would come back as "a".
    if (section.empty() || hasLineBreakOrNul(section) || section.find(']') != std::string_view::npos)
        return IniStatus::failure("Invalid INI section name \"" + std::string(section) + "\"");
    if (key.empty() || hasLineBreakOrNul(key) || key.find('=') != std::string_view::npos || key.front() == '['
        || key.front() == ';')
        return IniStatus::failure("Invalid INI key name \"" + std::string(key) + "\"");

    const std::string stored = encodeIniValue(value);
    Section* s = findSection(section);
    if (!s) {
        Section added{std::string(section), "[" + std::string(section) + "]", true, {Line::entry(key, stored)}, {}};
        // Indexed before the move into sections_; the new section has a single line, at position
        // 0.
        added.indexKey(0);
        addSection(std::move(added));
        return IniStatus::success();
    }
    // Line::entry copies the key into the new text before the assignment replaces the text that
    // entry->key() points into. The file's spelling of the key stays, but blanks around it and "="
    // go: "Size = 1" becomes "Size=2".
    if (auto* entry = const_cast<Line*>(findEntry(*s, key))) {
        *entry = Line::entry(entry->key(), stored);
        return IniStatus::success();
    }
    // base() of the reverse iterator is one past the last entry, so the new line lands ahead of
    // trailing comments and blank lines. With a=1, b=2 and a blank line it goes to position 2; in
    // a section without entries, to position 0.
    auto lastEntry = std::find_if(s->lines.rbegin(), s->lines.rend(), [](const Line& l) { return l.isEntry(); });
    const auto at = lastEntry == s->lines.rend() ? s->lines.begin() : lastEntry.base();
    const auto position = static_cast<std::size_t>(at - s->lines.begin());
    s->lines.insert(at, Line::entry(key, stored));
    if (position + 1 < s->lines.size()) {
        // Lines after the new entry (comments, blank lines) moved down by one.
        for (auto& [name, line] : s->keyIndex)
            if (line >= position)
                ++line;
    }
    s->indexKey(position);
    return IniStatus::success();
}

bool IniDocument::removeKey(std::string_view section, std::string_view key)
{
    Section* s = findSection(section);
    if (!s)
        return false;
    key = trim(key);
    // Duplicates of the key go as well; otherwise the next one would become the value that counts.
    if (std::erase_if(s->lines, [&](const Line& l) { return l.isEntry() && sameName(l.key(), key); }) == 0)
        return false;
    // Erasing lines shifts the positions of those behind them, so the index is built anew.
    s->reindexKeys();
    return true;
}

bool IniDocument::removeSection(std::string_view section)
{
    // Every section of that name goes, so that no later duplicate comes to light.
    section = trim(section);
    // The hasHeader test keeps sections_[0] in place even for an empty name; parse and setValue
    // count on it being there.
    if (std::erase_if(sections_, [&](const Section& s) { return s.hasHeader && sameName(s.name, section); }) == 0)
        return false;
    reindexSections();
    return true;
}

std::string readIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                          std::string_view fallback)
{
    IniDocument document;
    // Reached only when the file exists but cannot be read. A missing file loads as an empty
    // document, and value() then supplies the fallback.
    if (!document.load(file))
        return std::string(fallback);
    return document.value(section, key, fallback);
}

IniStatus writeIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                         std::string_view value)
{
    // With a missing file the change starts from an empty document, which is then saved under that
    // path.
    return changeFile(file, [&](IniDocument& d, IniStatus& refused) {
        refused = d.setValue(section, key, value);
        return refused.ok;
    });
}

IniStatus deleteIniKey(const std::filesystem::path& file, std::string_view section, std::string_view key)
{
    // When no such key exists nothing is saved, so a deletion does not create a missing file.
    return changeFile(file, [&](IniDocument& d, IniStatus&) { return d.removeKey(section, key); });
}

IniStatus deleteIniSection(const std::filesystem::path& file, std::string_view section)
{
    return changeFile(file, [&](IniDocument& d, IniStatus&) { return d.removeSection(section); });
}

std::vector<std::string> readIniSectionNames(const std::filesystem::path& file)
{
    IniDocument document;
    // A missing file, an unreadable one and one without sections all give an empty list, so the
    // caller cannot tell them apart.
    return document.load(file) ? document.sectionNames() : std::vector<std::string>{};
}

std::vector<std::string> readIniKeyNames(const std::filesystem::path& file, std::string_view section)
{
    IniDocument document;
    return document.load(file) ? document.keyNames(section) : std::vector<std::string>{};
}

} // namespace korvane::platform
