#include "platform/ports/hardware_description.h"

#include "platform/user/ini_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace korvane::ports {
namespace {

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
)";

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
    if (*end != '\0' || value < 0)
        return std::nullopt;
    return value;
}

// LPT1..LPT4 -> 0..3
std::optional<int> portIndex(const std::string& sectionName)
{
    const std::string name = lower(sectionName);
    if (name.size() == 4 && name.starts_with("lpt") && name[3] >= '1' && name[3] <= '4')
        return name[3] - '1';
    return std::nullopt;
}

bool isModuleSection(const std::string& sectionName)
{
    const std::string name = lower(sectionName);
    return name.size() > 6 && name.starts_with("module")
        && std::all_of(name.begin() + 6, name.end(), [](unsigned char c) { return std::isdigit(c); });
}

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
    return found && !found->empty() ? *found : fallback;
}

const ParallelPortDescription* HardwareDescription::port(int index) const
{
    for (const auto& p : ports)
        if (p.index == index)
            return &p;
    return nullptr;
}

HardwareDescription parseHardwareDescription(const std::string& text)
{
    HardwareDescription description;
    const platform::IniDocument document = platform::IniDocument::parse(text);
    for (const std::string& name : document.sectionNames())
        if (!name.empty())
            description.sections.push_back({name, document.entries(name)});

    for (const auto& section : description.sections) {
        if (auto index = portIndex(section.name)) {
            ParallelPortDescription port;
            port.index = *index;
            port.section = section;
            const auto base = parseNumber(section.valueOr("Base", ""));
            if (!base || *base == 0 || *base > 0xFFFD) {
                description.problems.push_back("[" + section.name + "] Base is not a port address");
                continue;
            }
            port.base = static_cast<std::uint16_t>(*base);
            port.irq = static_cast<int>(parseNumber(section.valueOr("Irq", "0")).value_or(0));
            port.backend = lower(section.valueOr("Backend", "sim"));
            if (port.backend.starts_with("ppdev:"))
                port.backend = "ppdev:" + trim(section.valueOr("Backend", "").substr(6));
            description.ports.push_back(std::move(port));
        } else if (sameName(section.name, "Bus")) {
            const std::string timing = lower(section.valueOr("Timing", "real"));
            if (timing == "real" || timing == "fast")
                description.busTiming = timing;
            else
                description.problems.push_back("[Bus] Timing must be real or fast");
        } else if (isModuleSection(section.name)) {
            description.modules.push_back(section);
        }
    }
    std::sort(description.ports.begin(), description.ports.end(),
              [](const auto& a, const auto& b) { return a.index < b.index; });
    return description;
}

HardwareDescription defaultHardwareDescription()
{
    return parseHardwareDescription(defaultText);
}

namespace {

struct DescriptionState {
    std::mutex mutex;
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
    if (!file || !*file)
        return defaultHardwareDescription();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        HardwareDescription fallback = defaultHardwareDescription();
        fallback.problems.push_back(std::string("cannot read ") + file + ", using the built-in hardware");
        return fallback;
    }
    std::ostringstream text;
    text << in.rdbuf();
    HardwareDescription description = parseHardwareDescription(text.str());
    description.source = file;
    return description;
}

} // namespace

const HardwareDescription& hardwareDescription()
{
    auto& state = descriptionState();
    std::lock_guard lock(state.mutex);
    if (!state.current)
        state.current = std::make_unique<HardwareDescription>(loadDescription());
    return *state.current;
}

void reloadHardwareDescription()
{
    auto& state = descriptionState();
    std::lock_guard lock(state.mutex);
    if (state.current)
        state.retired.push_back(std::move(state.current));
    state.current = std::make_unique<HardwareDescription>(loadDescription());
}

} // namespace korvane::ports
