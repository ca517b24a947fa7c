#pragma once
// File version records: every binary we ship carries its version as the text
// "KORVANE-FILE-VERSION:<major>.<minor>.<release>.<build>" in its ELF section
// ".korvane_version" (cmake/KorvaneVersion.cmake puts it there). The reader
// takes it from the file on disk without loading the file, so that the
// installer check can compare an installed library with the shipped one
// before anything is bound.

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::platform {

// Four parts of 16 bits each, as Windows file versions have them. Ordering
// compares part by part, most significant first.
struct FileVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t release = 0;
    std::uint16_t build = 0;

    auto operator<=>(const FileVersion&) const = default;

    // "1.4.1.0"
    std::string text() const;
    // One to four decimal parts separated by "."; missing parts are 0. Nothing
    // for empty parts, other characters or a part above 65535.
    static std::optional<FileVersion> parse(std::string_view text);
};

// The version stamp of a file. Nothing (with the cause in `error`, when given)
// for a missing or unreadable file, a file that is not ELF, a truncated or
// damaged ELF file, or one without a valid stamp.
std::optional<FileVersion> readFileVersion(const std::filesystem::path& file, std::string* error = nullptr);

} // namespace korvane::platform
