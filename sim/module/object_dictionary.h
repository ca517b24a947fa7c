#pragma once
// The module's object dictionary: a table of entries with their type, access,
// value, factory default, limits and optional hooks. The layout of a module
// variant is pure data built elsewhere; this class only stores and checks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::sim::vok {

enum class DataType { U8, U16, U32, I32, VisibleString, Domain };
enum class Access { ReadOnly, ReadWrite, WriteOnly };

using Bytes = std::vector<uint8_t>;

// Size in bytes of a numeric type, 0 for strings and domains.
size_t numericSize(DataType type);
bool isNumeric(DataType type);

struct Entry {
    uint16_t index = 0;
    uint8_t sub = 0;
    DataType type = DataType::U32;
    Access access = Access::ReadOnly;
    Bytes value;
    Bytes factory;
    // Numeric limits; a value outside is clamped when `clamp`, else refused.
    int64_t min = 0;
    int64_t max = 0;
    bool clamp = false;
    // Longest string or domain accepted.
    size_t maxSize = 0;
    // Kept by "save" and reloaded at reset.
    bool stored = false;
    // Part of the file store: written to non-volatile memory as soon as a download completes.
    bool fileStore = false;

    // Produces the value to upload (instead of `value`); returns an abort code or 0.
    std::function<uint32_t(Entry&, Bytes&)> onRead;
    // Called before a download starts and again before it is committed; returns an abort code or 0.
    std::function<uint32_t(Entry&)> writeGate;
    // Commits a checked value (instead of storing it in `value`); returns an abort code or 0.
    std::function<uint32_t(Entry&, const Bytes&)> onWrite;

    int64_t number() const;
    void setNumber(int64_t v);
    std::string text() const { return std::string(value.begin(), value.end()); }
    void setText(const std::string& s) { value.assign(s.begin(), s.end()); }
    void resetToFactory() { value = factory; }
};

class ObjectDictionary {
public:
    // Adds (or replaces) an entry; its factory default is its value at this point.
    Entry& add(Entry entry);
    void removeIndex(uint16_t index);

    Entry* find(uint16_t index, uint8_t sub);
    const Entry* find(uint16_t index, uint8_t sub) const;
    bool hasIndex(uint16_t index) const;

    // Finds the entry or gives the abort code for a missing object or subindex.
    uint32_t locate(uint16_t index, uint8_t sub, Entry*& entry);

    // Reads the value to upload, with the access check.
    uint32_t read(uint16_t index, uint8_t sub, Bytes& out);
    // Checks that a download of `size` bytes (when known) may start.
    uint32_t checkDownload(uint16_t index, uint8_t sub, std::optional<size_t> size);
    // Checks, converts and commits a downloaded value.
    uint32_t write(uint16_t index, uint8_t sub, const Bytes& data);

    // Entries whose index lies in [first, last].
    std::vector<Entry*> range(uint16_t first, uint16_t last);
    std::map<uint32_t, Entry>& entries() { return entries_; }

private:
    std::map<uint32_t, Entry> entries_;
};

inline uint32_t objectKey(uint16_t index, uint8_t sub) { return (uint32_t(index) << 8) | sub; }

} // namespace korvane::sim::vok
