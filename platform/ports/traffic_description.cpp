/*
 * Turns the text entries of one section into a TrafficDescription. parseTrafficSection matches
 * each key without regard to case and hands the value to small parsers, which return an empty
 * optional, or false, unless they understand the whole text. A rejected value is reported through
 * the callback and the loop goes on, so one pass can report several problems. A description is
 * returned in either case, so the callback is the only sign that something was wrong.
 */
#include "platform/ports/traffic_description.h"

#include "platform/ports/hardware_description.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

namespace korvane::ports {
namespace {

std::string lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 0x7F can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // The third part is a length, not an end position: for " ab " the first kept index is 1 and
    // the last is 2, which gives 2 characters.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Decimal or 0x-hex, with an optional minus sign.
std::optional<std::int64_t> integer(const std::string& raw)
{
    std::string text = lower(trim(raw));
    const bool negative = text.starts_with('-');
    if (negative)
        text.erase(0, 1);
    int base = 10;
    // from_chars does not accept a 0x prefix, so it is cut off and expressed as the base. "-0x1F"
    // loses its sign, then its prefix, parses "1f" as 31 and is returned as -31.
    if (text.starts_with("0x")) {
        text.erase(0, 2);
        base = 16;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The parse must end exactly at the last character, which refuses "12ab"; a number too large
    // for 64 bits arrives here as an error code.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

// Both limits are themselves allowed. Text that is no number and a number outside the limits give
// the same empty result, so callers need a single check.
std::optional<std::int64_t> inRange(const std::string& text, std::int64_t min, std::int64_t max)
{
    const auto value = integer(text);
    if (!value || *value < min || *value > max)
        return std::nullopt;
    return value;
}

// Milliseconds, fractions allowed, up to a day.
std::optional<std::chrono::nanoseconds> milliseconds(const std::string& raw)
{
    const std::string text = trim(raw);
    double ms = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // from_chars also reads "nan", which both range comparisons would let through, hence the
    // isfinite test.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(ms) || ms < 0
        || ms > 86'400'000.0)
        return std::nullopt;
    // 2.5 ms becomes 2,500,000 ns. The one-day limit keeps the product at 8.64e13 or less, well
    // inside 64 bits.
    return std::chrono::nanoseconds(std::llround(ms * 1e6));
}

// "counter", "time:65000", "ramp:0:100:50" or hex bytes; false when not understood.
bool parseData(const std::string& raw, TrafficDescription& t)
{
    const std::string text = lower(trim(raw));
    std::vector<std::string> parts;
    std::stringstream split(text);
    for (std::string part; std::getline(split, part, ':');)
        parts.push_back(part);
    if (text.empty() || parts.empty())
        return false;
    if (parts[0] == "counter" || parts[0] == "time") {
        t.data = parts[0] == "counter" ? TrafficDescription::Data::Counter : TrafficDescription::Data::Time;
        if (parts.size() == 1)
            return true;
        const auto start = integer(parts[1]);
        t.start = start.value_or(0);
        return parts.size() == 2 && start;
    }
    if (parts[0] == "ramp") {
        if (parts.size() != 4)
            return false;
        const auto from = integer(parts[1]);
        const auto to = integer(parts[2]);
        const auto length = milliseconds(parts[3]);
        // The length is tested after rounding to nanoseconds, so a tiny positive value such as
        // 0.0000001 ms is refused as zero too. The fields are set only below this point, so a
        // rejected ramp changes nothing in t.
        if (!from || !to || !length || length->count() == 0)
            return false;
        t.data = TrafficDescription::Data::Ramp;
        t.from = *from;
        t.to = *to;
        t.rampLength = *length;
        return true;
    }
    std::stringstream words(text);
    std::size_t n = 0;
    for (std::string word; words >> word; ++n) {
        // Adding the prefix lets the integer parser read a bare hex byte: "3a" becomes "0x3a", 58.
        // The two-character limit refuses run-together bytes such as "1122", and the test on n
        // refuses a ninth byte.
        const auto byte = word.size() <= 2 ? inRange("0x" + word, 0, 0xFF) : std::nullopt;
        if (!byte || n >= t.bytes.size())
            return false;
        t.bytes[n] = static_cast<std::uint8_t>(*byte);
    }
    t.data = TrafficDescription::Data::Bytes;
    return true;
}

} // namespace

bool isTrafficSection(const std::string& sectionName)
{
    const std::string name = lower(sectionName);
    // The length test demands something after the seven letters, because all_of is true for an
    // empty range: "Traffic12" matches, "Traffic" does not.
    return name.size() > 7 && name.starts_with("traffic")
        && std::all_of(name.begin() + 7, name.end(), [](unsigned char c) { return std::isdigit(c); });
}

TrafficDescription parseTrafficSection(const DescriptionSection& section,
                                       const std::function<void(const std::string&, const std::string&)>& problem)
{
    TrafficDescription t;
    t.name = section.name;
    std::optional<std::int64_t> id;
    for (const auto& [rawKey, value] : section.entries) {
        const std::string key = lower(trim(rawKey));
        const auto check = [&](bool ok, const std::string& what) {
            if (!ok)
                problem(rawKey, what);
        };
        if (key == "id") {
            // The full 29-bit range is accepted here because Extended may only come later in the
            // section; the 11-bit limit is applied after the loop.
            id = inRange(value, 0, 0x1FFFFFFF);
            check(id.has_value(), "Id must be an identifier (0x7FF at most, 0x1FFFFFFF with Extended=1)");
        } else if (key == "extended") {
            const auto v = inRange(value, 0, 1);
            check(v.has_value(), "Extended must be 0 or 1");
            t.extended = v.value_or(0) != 0;
        } else if (key == "dlc") {
            const auto v = inRange(value, 0, 8);
            check(v.has_value(), "Dlc must be 0 to 8");
            // Here and for the other numeric keys, a rejected value falls back to the default that
            // the struct itself declares.
            t.dlc = static_cast<std::uint8_t>(v.value_or(8));
        } else if (key == "data") {
            check(parseData(value, t), "Data must be hex bytes, counter[:START], time[:START] or ramp:FROM:TO:MS");
        } else if (key == "period" || key == "jitter" || key == "delay") {
            const auto v = milliseconds(value);
            check(v.has_value(), rawKey + " must be milliseconds (0 to 86400000)");
            (key == "period" ? t.period : key == "jitter" ? t.jitter : t.delay) = v.value_or(std::chrono::nanoseconds{0});
        } else if (key == "burst") {
            const auto v = inRange(value, 1, 100'000);
            check(v.has_value(), "Burst must be 1 to 100000 frames");
            t.burst = static_cast<unsigned>(v.value_or(1));
        } else if (key == "count") {
            const auto v = inRange(value, 0, std::int64_t{1} << 48);
            check(v.has_value(), "Count must be a number of frames (0: no end)");
            t.count = static_cast<std::uint64_t>(v.value_or(0));
        } else if (key == "bitrate") {
            const auto v = inRange(value, 10, 1000);
            check(v.has_value(), "BitRate must be 10 to 1000 kbit/s");
            // The text is in kbit/s and the field in bit/s: 250 is stored as 250000.
            t.bitRate = static_cast<double>(v.value_or(500)) * 1e3;
        } else {
            problem(rawKey, "unknown key " + rawKey);
        }
    }
    // This asks whether the key exists, not whether it parsed, so an Id already reported as
    // malformed is not also reported as missing.
    if (!section.value("Id"))
        problem("", "Id is missing");
    else if (id && *id > 0x7FF && !t.extended)
        problem("Id", "Id above 0x7FF needs Extended=1");
    t.id = static_cast<std::uint32_t>(id.value_or(0));
    return t;
}

} // namespace korvane::ports
