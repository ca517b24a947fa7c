/*
 * Stores a module's objects in a map ordered by index and then subindex, and applies their rules
 * when they are read or written. An upload or download first locates its entry, then passes the
 * access check, and a download also passes the gate, length and value checks before it is
 * committed. Entry hooks can replace the plain read or store. Results are abort codes, with zero
 * for success, which is why a code can be tested directly in an if.
 */
#include "sim/module/object_dictionary.h"

#include "sim/module/abort_codes.h"

#include <algorithm>
#include <limits>

namespace korvane::sim::vok {

// Zero doubles as the mark for a type that is not numeric; isNumeric relies on it.
size_t numericSize(DataType type)
{
    switch (type) {
    case DataType::U8: return 1;
    case DataType::U16: return 2;
    case DataType::U32:
    case DataType::I32: return 4;
    default: return 0;
    }
}

bool isNumeric(DataType type) { return numericSize(type) != 0; }

// Values are held with the lowest byte first, so 34 12 reads as 0x1234. Missing bytes count as
// zero. Four bytes of FF give -1 for a signed entry and 4294967295 for an unsigned one.
int64_t Entry::number() const
{
    uint32_t raw = 0;
    for (size_t i = 0; i < value.size() && i < 4; ++i)
        raw |= uint32_t(value[i]) << (8 * i);
    if (type == DataType::I32)
        return int32_t(raw);
    return raw;
}

// Always writes the full width of the type and drops higher bits, so the caller must have checked
// the range. On a string or domain entry it leaves the value empty.
void Entry::setNumber(int64_t v)
{
    const size_t size = numericSize(type);
    value.assign(size, 0);
    const auto raw = uint32_t(v);
    for (size_t i = 0; i < size; ++i)
        value[i] = uint8_t(raw >> (8 * i));
}

Entry& ObjectDictionary::add(Entry entry)
{
    if (isNumeric(entry.type)) {
        // Both limits at zero stand for "none given" and are widened to the full range of the
        // type. An entry therefore cannot be limited to the single value 0 this way.
        if (entry.min == 0 && entry.max == 0) {
            switch (entry.type) {
            case DataType::U8: entry.max = 0xFF; break;
            case DataType::U16: entry.max = 0xFFFF; break;
            case DataType::U32: entry.max = 0xFFFFFFFF; break;
            default:
                entry.min = std::numeric_limits<int32_t>::min();
                entry.max = std::numeric_limits<int32_t>::max();
            }
        }
        // Brings the value to the width of its type; an empty one becomes zeros. This has to come
        // before the factory copy, so that a later reset restores a value of the right size.
        if (entry.value.size() != numericSize(entry.type))
            entry.setNumber(entry.number());
    }
    entry.factory = entry.value;
    // The key is worked out before the entry is moved from. The returned reference stays valid
    // while other entries come and go, as map nodes do not move.
    const uint32_t key = objectKey(entry.index, entry.sub);
    entries_.insert_or_assign(key, std::move(entry));
    return entries_.at(key);
}

// Pointers obtained earlier to entries of this index are invalid afterwards.
void ObjectDictionary::removeIndex(uint16_t index)
{
    std::erase_if(entries_, [index](const auto& kv) { return kv.second.index == index; });
}

Entry* ObjectDictionary::find(uint16_t index, uint8_t sub)
{
    auto it = entries_.find(objectKey(index, sub));
    return it == entries_.end() ? nullptr : &it->second;
}

const Entry* ObjectDictionary::find(uint16_t index, uint8_t sub) const
{
    auto it = entries_.find(objectKey(index, sub));
    return it == entries_.end() ? nullptr : &it->second;
}

bool ObjectDictionary::hasIndex(uint16_t index) const
{
    // The search lands on the lowest subindex present, so an index without subindex 0 is found
    // too.
    auto it = entries_.lower_bound(objectKey(index, 0));
    return it != entries_.end() && it->second.index == index;
}

uint32_t ObjectDictionary::locate(uint16_t index, uint8_t sub, Entry*& entry)
{
    entry = find(index, sub);
    if (entry)
        return abort::kNone;
    return hasIndex(index) ? abort::kNoSubindex : abort::kNoObject;
}

uint32_t ObjectDictionary::read(uint16_t index, uint8_t sub, Bytes& out)
{
    Entry* entry = nullptr;
    if (uint32_t code = locate(index, sub, entry))
        return code;
    if (entry->access == Access::WriteOnly)
        return abort::kWriteOnly;
    // The hook takes over completely: it fills the output and its code is the result.
    if (entry->onRead)
        return entry->onRead(*entry, out);
    out = entry->value;
    return abort::kNone;
}

// The order decides which code is returned when several rules are broken: existence, then access,
// then the gate, then length. Without a size the length is left to the check in write.
uint32_t ObjectDictionary::checkDownload(uint16_t index, uint8_t sub, std::optional<size_t> size)
{
    Entry* entry = nullptr;
    if (uint32_t code = locate(index, sub, entry))
        return code;
    if (entry->access == Access::ReadOnly)
        return abort::kReadOnly;
    if (entry->writeGate)
        if (uint32_t code = entry->writeGate(*entry))
            return code;
    if (size) {
        // A numeric entry takes up to four bytes whatever its own width; write judges the value
        // itself.
        const size_t limit = isNumeric(entry->type) ? 4 : entry->maxSize;
        if (*size > limit)
            return abort::kTooLong;
    }
    return abort::kNone;
}

uint32_t ObjectDictionary::write(uint16_t index, uint8_t sub, const Bytes& data)
{
    // Repeats the checks with the real length, as the gate may answer differently by now. Passing
    // them also guarantees that the entry exists and that numeric data has at most four bytes,
    // which the lookup and the shifts below depend on.
    if (uint32_t code = checkDownload(index, sub, data.size()))
        return code;
    Entry& entry = *find(index, sub);
    Bytes converted = data;
    if (isNumeric(entry.type)) {
        if (data.empty())
            return abort::kValueRange;
        uint32_t raw = 0;
        for (size_t i = 0; i < data.size(); ++i)
            raw |= uint32_t(data[i]) << (8 * i);
        const size_t size = numericSize(entry.type);
        int64_t v = raw;
        if (entry.type == DataType::I32) {
            // A shorter write to a signed object carries a signed value of its own width.
            const unsigned bits = unsigned(8 * data.size());
            // The single byte FE is 254 with its top bit set, so 256 is subtracted and -2 results.
            // Four bytes take the cast instead.
            v = bits < 32 && (raw >> (bits - 1)) & 1 ? int64_t(raw) - (int64_t(1) << bits) : int64_t(int32_t(raw));
        } else if (size < 4 && raw >> (8 * size) != 0) {
            // For a U8 entry the bytes 05 00 are accepted as 5, while 00 01 is 256 and refused
            // even when the entry clamps.
            return abort::kValueRange; // does not fit the object's width
        }
        if (v < entry.min || v > entry.max) {
            if (!entry.clamp)
                return abort::kValueRange;
            v = std::clamp(v, entry.min, entry.max);
        }
        // The number is encoded in a copy, so the entry still holds its old value when the hook
        // runs or refuses.
        Entry probe = entry;
        probe.setNumber(v);
        converted = probe.value;
    }
    // With a hook nothing is stored here; whether the entry's value changes is up to the hook.
    if (entry.onWrite)
        return entry.onWrite(entry, converted);
    entry.value = std::move(converted);
    return abort::kNone;
}

std::vector<Entry*> ObjectDictionary::range(uint16_t first, uint16_t last)
{
    std::vector<Entry*> out;
    // Relies on the map's order: it starts at the first index not below the range and stops at the
    // first one above it. The pointers lead into the dictionary itself, so changes through them
    // take effect there without the checks of write.
    for (auto it = entries_.lower_bound(objectKey(first, 0)); it != entries_.end() && it->second.index <= last; ++it)
        out.push_back(&it->second);
    return out;
}

} // namespace korvane::sim::vok
