/*
 * Turns the key and value pairs of one module section into a checked ModuleSettings. The list is
 * walked once: a key is lowercased, matched in one long chain of branches, and its value is parsed
 * and range-checked before it is stored. The first pair that fails ends the walk, so a caller gets
 * a complete set of settings or none. Keys that are absent leave the defaults of ModuleConfig in
 * place, and a key given twice takes its last value. The small parsers at the top know nothing of
 * the module; the ranges are in the branches.
 */
#include "sim/module/module_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace korvane::sim::vok {
namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Parses the whole text as a decimal number, or as hexadecimal after 0x, so "0x1F" gives 31.
// Spaces, a leading plus sign and trailing characters are refused, since from_chars skips nothing.
std::optional<int64_t> integer(std::string text)
{
    int base = 10;
    // Asking for more than two characters leaves a bare "0x" to the decimal parser, which stops at
    // the x and so refuses it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text = text.substr(2);
        base = 16;
    }
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    // Both checks are needed: ec reports empty text and overflow, while the end pointer catches a
    // number with something after it, as in "12ab".
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

// A key of the axes' mechanics: its field, what one step of the number is in
// the field's unit, and the smallest number taken.
struct MechanicsUnit {
    // A pointer to member lets one branch of moduleSettingsFrom fill whichever field the key
    // selects.
    double AxisMechanics::*field;
    double scale;
    int64_t min;
};

// Expects the key in lower case and gives nothing for a key that is not about mechanics, which the
// caller then reports as unknown. Friction=25 times the scale 0.1 is stored as 2.5 Nm, and
// Inertia=50 times 1e-4 as 0.005.
std::optional<MechanicsUnit> mechanicsUnit(const std::string& key)
{
    // Below 50 kg cm^2 the velocity loop at its highest gain would outrun the drive's cycle.
    if (key == "inertia")
        return MechanicsUnit{&AxisMechanics::inertia, 1e-4, 50}; // kg cm^2
    if (key == "friction")
        return MechanicsUnit{&AxisMechanics::friction, 0.1, 0}; // 0.1 Nm
    if (key == "damping")
        return MechanicsUnit{&AxisMechanics::damping, 1e-3, 0}; // mNm per rpm
    if (key == "torqueconstant")
        return MechanicsUnit{&AxisMechanics::torqueConstant, 0.01, 1}; // 0.01 Nm/A
    if (key == "nominaltorque")
        return MechanicsUnit{&AxisMechanics::nominalTorque, 0.1, 1}; // 0.1 Nm
    if (key == "nominalcurrent")
        return MechanicsUnit{&AxisMechanics::nominalCurrent, 0.1, 1}; // 0.1 A
    return std::nullopt;
}

} // namespace

// Searches the rate table backwards, from rate to index, so the table behind bitRateKbit stays the
// one place where rates are listed.
std::optional<uint8_t> bitRateIndexOf(int kbit)
{
    for (uint8_t i = 0; i < 8; ++i)
        if (bitRateKbit(i) == kbit)
            return i;
    return std::nullopt;
}

std::optional<ModuleSettings> moduleSettingsFrom(const std::vector<std::pair<std::string, std::string>>& keys,
                                                 const std::filesystem::path& baseFolder, std::string* error,
                                                 std::string* badKey)
{
    ModuleSettings settings;
    ModuleConfig& c = settings.config;
    std::string currentKey;
    // Fills whichever outputs the caller asked for and returns the empty result, so a branch can
    // report and leave in one statement. The key is reported as it was spelled in the description,
    // not in lower case.
    auto fail = [&](const std::string& why) -> std::optional<ModuleSettings> {
        if (error)
            *error = why;
        if (badKey)
            *badKey = currentKey;
        return std::nullopt;
    };
    for (const auto& [rawKey, value] : keys) {
        currentKey = rawKey;
        const std::string key = lower(rawKey);
        // Gives nothing both for text that is no number and for a number outside min..max, both
        // ends included; the branches treat the two alike. The check is done in 64 bits, before
        // any cast to a narrower field.
        auto number = [&](int64_t min, int64_t max) -> std::optional<int64_t> {
            auto v = integer(value);
            if (!v || *v < min || *v > max)
                return std::nullopt;
            return v;
        };
        auto bad = [&] { return fail("module setting " + rawKey + " = " + value + " is not valid"); };
        if (key == "model") {
            const std::string m = lower(value);
            if (m == "nerx")
                c.model = Model::Nerx;
            else if (m == "ners")
                c.model = Model::Ners;
            else if (m == "nerm")
                c.model = Model::Nerm;
            else
                return bad();
        } else if (key == "node") {
            auto v = number(1, 127);
            if (!v)
                return bad();
            c.nodeId = uint8_t(*v);
        } else if (key == "bitrate") {
            // One trailing k is dropped after lowercasing, so "500", "500k" and "500K" all end up
            // as 500. The rate must then be in the table; a number alone is not enough.
            std::string text = lower(value);
            if (!text.empty() && text.back() == 'k')
                text.pop_back();
            auto v = integer(text);
            auto index = v ? bitRateIndexOf(int(*v)) : std::nullopt;
            if (!index)
                return bad();
            c.bitRateIndex = *index;
        } else if (key == "axes") {
            auto v = number(0, 3);
            if (!v)
                return bad();
            c.axes = int(*v);
        } else if (key == "memory") {
            // An empty value is refused because joining it to baseFolder would name the folder
            // itself instead of a file.
            if (value.empty())
                return bad();
            const std::filesystem::path p(value);
            c.memoryFile = p.is_absolute() ? p : baseFolder / p;
        } else if (key == "devicetype") {
            auto v = number(0, 0xFFFFFFFF);
            if (!v)
                return bad();
            c.deviceType = uint32_t(*v);
        } else if (key == "name") {
            c.deviceName = value;
        } else if (key == "hwversion") {
            c.hardwareVersion = value;
        } else if (key == "swversion") {
            c.softwareVersion = value;
        } else if (key == "serial") {
            c.serialNumber = value;
        } else if (key == "customer") {
            c.customerName = value;
        } else if (key == "dspversion") {
            // The upper limit is the largest 32-bit signed value, so the cast to int keeps the
            // number.
            auto v = number(0, 0x7FFFFFFF);
            if (!v)
                return bad();
            c.dspVersion = int(*v);
        } else if (key == "history" || key == "setentries" || key == "motionentries" || key == "programslots") {
            // These four keys differ only in their range and target field, so both are picked by
            // the same chain of key tests. A key added here needs its place in both chains, as the
            // last alternative takes whatever is left.
            const auto [min, max] = key == "history"       ? std::pair{0, 254}
                                    : key == "setentries" ? std::pair{26, 28}
                                    : key == "motionentries" ? std::pair{13, 16}
                                                              : std::pair{1, 254};
            auto v = number(min, max);
            if (!v)
                return bad();
            (key == "history" ? c.errorHistoryCapacity
             : key == "setentries" ? c.setParameterEntries
             : key == "motionentries" ? c.motionControlEntries
                                       : c.programSlots) = int(*v);
        } else if (key == "resolverpoles") {
            auto v = number(2, 8);
            // The range alone would let 3, 5 and 7 through; the remainder test leaves 2, 4, 6 and
            // 8.
            if (!v || *v % 2)
                return bad();
            c.resolverPoles = int(*v);
        } else if (key == "softwareinputs" || key == "shortstringsexpedited" || key == "clamp"
                   || key == "guardingplc" || key == "silent") {
            // Only 0 and 1 are taken, so words such as "true" are refused. The last two targets
            // belong to the settings around the module's configuration, not to the configuration
            // itself.
            auto v = number(0, 1);
            if (!v)
                return bad();
            (key == "softwareinputs" ? c.softwareInputs
             : key == "shortstringsexpedited" ? c.shortStringsExpedited
             : key == "clamp" ? c.clampParameters
             : key == "guardingplc" ? settings.guardingPlc
                                    : settings.silent) = *v != 0;
        } else if (key == "latencyms" || key == "guardanswerms" || key == "bootms" || key == "storems"
                   || key == "pdoperiodms") {
            // Boot time has a tighter limit than the other times: BootMs=6900 is accepted and 6901
            // refused, while the others go up to 60000, one minute.
            auto v = number(0, key == "bootms" ? 6900 : 60000);
            if (!v)
                return bad();
            const platform::Nanoseconds t = std::chrono::milliseconds(*v);
            (key == "latencyms" ? c.answerLatency
             : key == "guardanswerms" ? c.guardAnswerDelay
             : key == "bootms" ? c.bootTime
             : key == "storems" ? c.storeTime
                                : c.transmitPdoPeriod) = t;
        } else if (const auto unit = mechanicsUnit(key)) {
            // The limits apply to the number as written, before scaling. The lower one comes from
            // the key's unit, which keeps the torque constant and the nominal values above zero.
            auto v = number(unit->min, 100000000);
            if (!v)
                return bad();
            c.mechanics.*(unit->field) = double(*v) * unit->scale;
        } else {
            return fail("unknown module setting " + rawKey);
        }
    }
    return settings;
}

} // namespace korvane::sim::vok
