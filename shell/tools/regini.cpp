// regini: applies a registry script of service parameters to the service
// records of the kernel stand-in. Every section "<service>\Parameters" sets
// its keys as 32-bit values of that service (decimal, or hexadecimal with
// "0x"). Exit code 0 when every value was applied, 1 otherwise.
#include "platform/kernel/service_manager.h"
#include "platform/user/ini_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

bool parseDword(const std::string& text, std::uint32_t& value)
{
    try {
        size_t used = 0;
        const unsigned long long parsed = std::stoull(text, &used, 0);
        if (used != text.size() || parsed > 0xFFFFFFFFull)
            return false;
        value = static_cast<std::uint32_t>(parsed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: regini <script>\n");
        return 1;
    }
    korvane::platform::IniDocument script;
    if (auto status = script.load(argv[1]); !status) {
        std::fprintf(stderr, "regini: %s: %s\n", argv[1], status.error.c_str());
        return 1;
    }
    const std::string suffix = "\\Parameters";
    bool ok = true;
    for (const std::string& section : script.sectionNames()) {
        if (section.size() <= suffix.size() || section.compare(section.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string service = section.substr(0, section.size() - suffix.size());
        for (const auto& [key, text] : script.entries(section)) {
            std::uint32_t value = 0;
            if (!parseDword(text, value)) {
                std::fprintf(stderr, "regini: [%s] %s: not a 32-bit value: %s\n", section.c_str(), key.c_str(),
                             text.c_str());
                ok = false;
                continue;
            }
            if (!korvane::kernel::setServiceParameter(service, key, value)) {
                std::fprintf(stderr, "regini: [%s] %s: the service records cannot be written\n", section.c_str(),
                             key.c_str());
                ok = false;
            }
        }
    }
    return ok ? 0 : 1;
}
