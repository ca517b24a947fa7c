/*
 * Gives the kernel code its system directory, taken from the platform layer, and the name helpers
 * that ignore case.
 */
#include "platform/kernel/kernel_internal.h"
#include "platform/user/system_directory.h"

#include <algorithm>
#include <cctype>

namespace korvane::kernel::detail {

std::filesystem::path systemDirectory()
{
    return platform::systemDirectory();
}

bool sameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        // toupper is undefined for negative values, so a char above 0x7F must become unsigned
        // first.
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

} // namespace korvane::kernel::detail
