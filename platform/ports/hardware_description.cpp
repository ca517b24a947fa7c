/*
 * Turns the INI text that describes the hardware into a HardwareDescription and keeps the one the
 * process uses. Parsing goes over the text twice: LineMap records line numbers, IniDocument
 * supplies sections and values, and each section then goes to the branch for its kind. Faults are
 * collected as problems instead of ending the parse, so one run reports them together.
 * hardwareDescription() loads on first use under a mutex and ends the process if there are
 * problems; parseHardwareDescription() itself leaves that decision to its caller.
 */
#include "platform/ports/hardware_description.h"

#include "platform/ports/sibling_library.h"
#include "platform/user/ini_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>

namespace korvane::ports {
namespace {

// Goes through the same parser as a named file, so a new rule there must still accept this text.
constexpr const char* defaultText = R"([LPT1]
Base=0x378
Irq=7
Backend=sim

[Bus]
Timing=real

[Module1]
Model=Nerx
Node=1
BitRate=500
Axes=3
PdoPeriodMs=100
)";

// Stripping \r as well lets files with CRLF line ends parse like those with plain \n.
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool sameName(const std::string& a, const std::string& b)
{
    return lower(a) == lower(b);
}

// Accepts decimal or 0x-prefixed hex and returns nothing for empty, negative or partly numeric
// text: "0x378" gives 888, "7a" gives nothing. A leading zero does not mean octal, so "010" is 10.
// Upper limits are left to the callers; strtol returns LONG_MAX on overflow, which their range
// checks refuse.
std::optional<long> parseNumber(const std::string& text)
{
    const std::string t = lower(trim(text));
    if (t.empty())
        return std::nullopt;
    const bool hex = t.starts_with("0x");
    const std::string digits = hex ? t.substr(2) : t;
    if (digits.empty())
        return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
    // strtol stops at the first character it cannot use, so anything but the terminator here means
    // trailing text.
    if (*end != '\0' || value < 0)
        return std::nullopt;
    return value;
}

// LPT1..LPT4 -> 0..3
std::optional<int> portIndex(const std::string& sectionName)
{
    const std::string name = lower(sectionName);
    // The exact length keeps out names such as LPT10, which would otherwise pass as LPT1.
    if (name.size() == 4 && name.starts_with("lpt") && name[3] >= '1' && name[3] <= '4')
        return name[3] - '1';
    return std::nullopt;
}

bool isModuleSection(const std::string& sectionName)
{
    const std::string name = lower(sectionName);
    // The size check demands at least one digit, because all_of is true for an empty range:
    // "Module12" matches, plain "Module" does not.
    return name.size() > 6 && name.starts_with("module")
        && std::all_of(name.begin() + 6, name.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Where each section and key stands in the text (the first of each name, as
// the INI rules count it), and the lines that are no part of an INI file.
struct LineMap {
    std::map<std::string, int> sections;
    std::map<std::pair<std::string, std::string>, int> keys;
    std::vector<int> strayLines;

    explicit LineMap(std::string_view text)
    {
        std::string section;
        for (int number = 1; !text.empty(); ++number) {
            const auto end = text.find('\n');
            const std::string line = trim(std::string(text.substr(0, end)));
            // The last line may lack its \n; then the whole rest is removed, which ends the loop.
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            if (line.empty() || line.starts_with(';'))
                continue;
            if (line.starts_with('[') && line.ends_with(']')) {
                section = lower(trim(line.substr(1, line.size() - 2)));
                // emplace leaves an existing entry alone, so a repeated section or key keeps the
                // line of its first appearance.
                sections.emplace(section, number);
            } else if (const auto equals = line.find('='); equals != std::string::npos && equals > 0) {
                // Keys that stand before a section header are filed under the empty section name,
                // which parseHardwareDescription looks for later. A line that begins with = has no
                // key and counts as stray.
                keys.emplace(std::pair(section, lower(trim(line.substr(0, equals)))), number);
            } else {
                strayLines.push_back(number);
            }
        }
    }

    // The key's line, else its section's.
    int lineOf(const std::string& section, const std::string& key) const
    {
        // A key that is missing from the file has no line of its own, so a missing Base is
        // reported at its [LPTn] header. 0 means that not even the section was found.
        if (auto it = keys.find({lower(section), lower(key)}); it != keys.end())
            return it->second;
        const auto it = sections.find(lower(section));
        return it == sections.end() ? 0 : it->second;
    }
};

} // namespace

std::optional<std::string> DescriptionSection::value(const std::string& key) const
{
    for (const auto& [k, v] : entries)
        if (sameName(k, key))
            return v;
    return std::nullopt;
}

std::string DescriptionSection::valueOr(const std::string& key, const std::string& fallback) const
{
    auto found = value(key);
    // An empty value counts as absent: "Fault=" yields the fallback "none".
    return found && !found->empty() ? *found : fallback;
}

const ParallelPortDescription* HardwareDescription::port(int index) const
{
    for (const auto& p : ports)
        if (p.index == index)
            return &p;
    return nullptr;
}

namespace {

// The library of the module model, which registers the check of a module
// section when it is loaded.
constexpr const char* moduleModelLibrary = "libkorvane_sim_module.so";

// Shared between the module model, which stores its check here, and the parser, which waits for
// it. The mutex guards check; the once_flag limits loading to one attempt, and loadError keeps
// that attempt's message for later module sections.
struct ModuleCheckState {
    std::mutex mutex;
    ModuleSectionCheck check;
    std::once_flag load;
    std::string loadError;
};

ModuleCheckState& moduleCheckState()
{
    static ModuleCheckState state;
    return state;
}

// A process reads its description before the simulation is loaded to build
// the modules, so the first module section loads the module model to check
// it: a key or value it does not take stops the program with the rest of the
// description, not once the simulation builds no module. Empty, with
// `error`, when the model cannot be loaded.
ModuleSectionCheck moduleSectionCheck(std::string* error)
{
    auto& state = moduleCheckState();
    {
        std::lock_guard lock(state.mutex);
        if (state.check)
            return state.check;
    }
    // Not under the lock: loading the model registers its check.
    std::call_once(state.load, [&state] { loadSiblingLibrary(moduleModelLibrary, &state.loadError); });
    // Taken again because the load has normally set the check through setModuleSectionCheck, which
    // locks this same non-recursive mutex.
    std::lock_guard lock(state.mutex);
    if (!state.check)
        *error = state.loadError.empty() ? std::string(moduleModelLibrary) + " registers no check" : state.loadError;
    return state.check;
}

} // namespace

void setModuleSectionCheck(ModuleSectionCheck check)
{
    auto& state = moduleCheckState();
    std::lock_guard lock(state.mutex);
    state.check = std::move(check);
}

HardwareDescription parseHardwareDescription(const std::string& text)
{
    HardwareDescription description;
    const LineMap lines(text);
    // Appends to problems alone, so it may be called while description.sections is being iterated.
    // An empty key stands for the section as a whole and resolves to the header's line.
    const auto problem = [&](const DescriptionSection& section, const std::string& key, const std::string& what) {
        description.problems.push_back({lines.lineOf(section.name, key), "[" + section.name + "] " + what});
    };
    // A key nobody reads is a typo of one that would have been read.
    const auto refuseUnknownKeys = [&](const DescriptionSection& section, std::initializer_list<const char*> known) {
        for (const auto& entry : section.entries)
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return sameName(entry.first, k); }))
                problem(section, entry.first, "unknown key " + entry.first);
    };
    for (const int line : lines.strayLines)
        description.problems.push_back({line, "not a [section], a key=value line or a ; comment"});

    const platform::IniDocument document = platform::IniDocument::parse(text);
    for (const std::string& name : document.sectionNames())
        if (!name.empty())
            description.sections.push_back({name, document.entries(name)});
    // The loop above skips the nameless section, so its keys would go unnoticed without this pass.
    for (const auto& [where, line] : lines.keys)
        if (where.first.empty())
            description.problems.push_back({line, "a key=value line before any [section]"});

    for (const auto& section : description.sections) {
        if (auto index = portIndex(section.name)) {
            refuseUnknownKeys(section, {"Base", "Irq", "Backend", "PortAccessNs", "Chip", "Fault"});
            ParallelPortDescription port;
            port.index = *index;
            port.section = section;
            const auto base = parseNumber(section.valueOr("Base", ""));
            // Base has no default: a missing one parses as empty and is refused. The limit of
            // 0xFFFD leaves room for the three standard port registers, as 0xFFFD + 2 is 0xFFFF.
            if (!base || *base == 0 || *base > 0xFFFD) {
                problem(section, "Base", "Base is not a port address");
                // Without a base the port is left out. The later checks only record their problem
                // and go on, so a port in the list can carry a placeholder or out-of-range value;
                // look at problems before using it.
                continue;
            }
            port.base = static_cast<std::uint16_t>(*base);
            const auto irq = parseNumber(section.valueOr("Irq", "0"));
            if (!irq || *irq > 15)
                problem(section, "Irq", "Irq must be 0 to 15");
            port.irq = static_cast<int>(irq.value_or(0));
            port.backend = lower(section.valueOr("Backend", "sim"));
            // Device paths are case-sensitive, so the part after the six characters of "ppdev:" is
            // taken from the value as written, not from the lowercased copy.
            if (port.backend.starts_with("ppdev:"))
                port.backend = "ppdev:" + trim(section.valueOr("Backend", "").substr(6));
            const std::string chip = lower(section.valueOr("Chip", "yes"));
            if (chip != "yes" && chip != "no")
                problem(section, "Chip", "Chip must be yes or no");
            const std::string fault = lower(section.valueOr("Fault", "none"));
            if (fault != "none" && fault != "stuck-reset" && fault != "bad-control-readback")
                problem(section, "Fault", "Fault must be stuck-reset or bad-control-readback");
            const auto accessNs = parseNumber(section.valueOr("PortAccessNs", "1000"));
            if (!accessNs || *accessNs > 1'000'000)
                problem(section, "PortAccessNs", "PortAccessNs must be 0 to 1000000 nanoseconds");
            port.portAccessNs = accessNs.value_or(port.portAccessNs);
            description.ports.push_back(std::move(port));
        } else if (sameName(section.name, "Bus")) {
            refuseUnknownKeys(section, {"Timing", "Log", "LogMaxMB"});
            const std::string timing = lower(section.valueOr("Timing", "real"));
            if (timing == "real" || timing == "fast")
                description.busTiming = timing;
            else
                problem(section, "Timing", "Timing must be real or fast");
            description.busLog = section.valueOr("Log", "");
            const auto maxMB = parseNumber(section.valueOr("LogMaxMB", "64"));
            if (!maxMB || *maxMB == 0 || *maxMB > 1'000'000)
                problem(section, "LogMaxMB", "LogMaxMB must be a size in megabytes");
            else
                description.busLogMaxBytes = static_cast<std::uint64_t>(*maxMB) << 20;
        } else if (isModuleSection(section.name)) {
            description.modules.push_back(section);
            std::string error;
            // An empty function means that the model could not supply a check. That is a problem
            // too, so a module section is not accepted unchecked.
            if (const ModuleSectionCheck check = moduleSectionCheck(&error)) {
                if (auto found = check(section))
                    problem(section, found->key, found->text);
            } else {
                problem(section, "", "cannot be checked, the module model is not loaded: " + error);
            }
        } else if (isTrafficSection(section.name)) {
            description.traffic.push_back(parseTrafficSection(
                section, [&](const std::string& key, const std::string& what) { problem(section, key, what); }));
        } else {
            problem(section, "", "unknown section");
        }
    }
    std::sort(description.ports.begin(), description.ports.end(),
              [](const auto& a, const auto& b) { return a.index < b.index; });
    // Problems were gathered in several passes; sorting puts them in file order, and the stable
    // sort keeps those on one line in the order they were found.
    std::stable_sort(description.problems.begin(), description.problems.end(),
                     [](const auto& a, const auto& b) { return a.line < b.line; });
    return description;
}

std::string describeProblems(const HardwareDescription& description)
{
    const std::string file = description.source.empty() ? "built-in hardware description" : description.source;
    std::string text;
    for (const auto& p : description.problems)
        text += file + ":" + (p.line > 0 ? std::to_string(p.line) + ":" : std::string()) + " " + p.text + "\n";
    return text;
}

HardwareDescription defaultHardwareDescription()
{
    return parseHardwareDescription(defaultText);
}

namespace {

struct DescriptionState {
    std::mutex mutex;
    // Held by pointer so that moving it to retired leaves the object at its address.
    std::unique_ptr<HardwareDescription> current;
    std::vector<std::unique_ptr<HardwareDescription>> retired; // references handed out stay valid
};

DescriptionState& descriptionState()
{
    static DescriptionState state;
    return state;
}

HardwareDescription loadDescription()
{
    const char* file = std::getenv("KORVANE_HARDWARE");
    // A variable that is set but empty counts as unset.
    if (!file || !*file)
        return defaultHardwareDescription();
    HardwareDescription description;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    if (in && !in.bad())
        description = parseHardwareDescription(text.str());
    else
        description.problems.push_back({0, std::string("cannot be read: ") + std::strerror(errno)});
    // Set last, because assigning the parse result replaces the whole object, source included.
    description.source = file;
    return description;
}

// Nothing may run on hardware other than the one described.
HardwareDescription loadOrStop()
{
    HardwareDescription description = loadDescription();
    if (description.problems.empty())
        return description;
    std::fprintf(stderr, "korvane: the hardware description that KORVANE_HARDWARE names is not usable:\n%s",
                 describeProblems(description).c_str());
    // _Exit runs no destructors or atexit handlers and need not flush streams, so the message is
    // flushed by hand.
    std::fflush(stderr);
    std::_Exit(2);
}

} // namespace

const HardwareDescription& hardwareDescription()
{
    auto& state = descriptionState();
    // Held while the file is parsed, module check included. The mutex is not recursive, so nothing
    // reached from there may call hardwareDescription() or reloadHardwareDescription().
    std::lock_guard lock(state.mutex);
    if (!state.current)
        state.current = std::make_unique<HardwareDescription>(loadOrStop());
    return *state.current;
}

void reloadHardwareDescription()
{
    auto& state = descriptionState();
    std::lock_guard lock(state.mutex);
    // References from before the reload keep showing the old description; callers must ask again
    // to see the new one.
    if (state.current)
        state.retired.push_back(std::move(state.current));
    state.current = std::make_unique<HardwareDescription>(loadOrStop());
}

} // namespace korvane::ports
