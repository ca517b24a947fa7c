/*
 * Reads a version stamp out of an ELF file on disk by walking its section headers, without loading
 * the binary. readFileVersion opens the file, records its size and checks the identification
 * bytes, which select the 32-bit or 64-bit instance of findStamp. That returns the stamp text or a
 * reason, and FileVersion::parse turns the part after the prefix into numbers. File content is
 * read through ReadOnlyFile::readAt, whose bounds check depends on the recorded size, so setSize
 * has to come before the first read.
 */
#include "file_version.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {
namespace {

constexpr std::string_view kSectionName = ".korvane_version";
constexpr std::string_view kStampPrefix = "KORVANE-FILE-VERSION:";
// The stamp and name table buffers are sized from fields in the file, so these limits are tested
// before allocating; 16u << 20 is 16 MiB.
constexpr std::uint64_t kMaxStampSize = 4096;
constexpr std::uint64_t kMaxNameTableSize = 16u << 20;
constexpr std::uint64_t kMaxSections = 1u << 20;

// Owns the descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same descriptor twice.
class ReadOnlyFile {
public:
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; readFileVersion then
    // rejects it through fstat.
    explicit ReadOnlyFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~ReadOnlyFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }
    void setSize(std::uint64_t size) { size_ = size; }

    // Reads exactly `length` bytes at `offset`; false when the file ends before.
    bool readAt(std::uint64_t offset, void* into, std::uint64_t length) const
    {
        // Subtracting avoids the overflow that offset + length could hit with values from a
        // header. With size 100, offset 90 and length 20, 20 > 10 refuses the read.
        if (offset > size_ || length > size_ - offset)
            return false;
        auto* out = static_cast<char*>(into);
        while (length > 0) {
            const ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            // A short read just continues the loop; 0 means the file became shorter after its size
            // was taken.
            if (n <= 0)
                return false;
            out += n;
            offset += static_cast<std::uint64_t>(n);
            length -= static_cast<std::uint64_t>(n);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_ = 0;
};

std::optional<FileVersion> fail(std::string* error, const std::filesystem::path& file, const std::string& why)
{
    if (error)
        *error = file.string() + ": " + why;
    return std::nullopt;
}

// Finds the stamp section through the section headers of one ELF class.
template <typename Header, typename SectionHeader>
std::optional<std::string> findStamp(const ReadOnlyFile& file, std::string& why)
{
    Header header;
    if (!file.readAt(0, &header, sizeof header)) {
        why = "truncated ELF header";
        return std::nullopt;
    }
    const std::uint64_t entrySize = header.e_shentsize;
    // Entries may be larger than the struct: the stride is entrySize, while only the known leading
    // fields are read.
    if (header.e_shoff == 0 || entrySize < sizeof(SectionHeader)) {
        why = "no section headers";
        return std::nullopt;
    }
    auto sectionAt = [&](std::uint64_t index, SectionHeader& out) {
        return file.readAt(header.e_shoff + index * entrySize, &out, sizeof out);
    };

    // Files with very many sections keep the real counts in section 0.
    std::uint64_t count = header.e_shnum;
    std::uint64_t namesIndex = header.e_shstrndx;
    if (count == 0 || namesIndex == SHN_XINDEX) {
        SectionHeader first;
        if (!sectionAt(0, first)) {
            why = "truncated section headers";
            return std::nullopt;
        }
        // Each value has its own marker, so one can come from section 0 while the other stays as
        // the header gives it.
        if (count == 0)
            count = first.sh_size;
        if (namesIndex == SHN_XINDEX)
            namesIndex = first.sh_link;
    }
    // e_shoff is compared before the subtraction so that it cannot wrap. With count at most 2^20
    // and a 16-bit entrySize, the product stays below 2^36.
    if (count > kMaxSections || header.e_shoff > file.size() || count * entrySize > file.size() - header.e_shoff) {
        why = "truncated section headers";
        return std::nullopt;
    }
    SectionHeader namesSection;
    // A count that is still 0 ends here, since no index is below it. SHT_NOBITS sections occupy no
    // bytes in the file, so there would be no table to read.
    if (namesIndex >= count || !sectionAt(namesIndex, namesSection) || namesSection.sh_type == SHT_NOBITS
        || namesSection.sh_size > kMaxNameTableSize) {
        why = "damaged section name table";
        return std::nullopt;
    }
    std::vector<char> names(namesSection.sh_size);
    if (!file.readAt(namesSection.sh_offset, names.data(), names.size())) {
        why = "truncated section name table";
        return std::nullopt;
    }

    for (std::uint64_t i = 0; i < count; ++i) {
        SectionHeader section;
        if (!sectionAt(i, section)) {
            why = "truncated section headers";
            return std::nullopt;
        }
        // A name offset outside the table skips only this section; the stamp may still follow.
        if (section.sh_name >= names.size())
            continue;
        const char* name = names.data() + section.sh_name;
        // Bounded by the end of the table, because the last name may lack its NUL.
        const std::string_view nameText(name, strnlen(name, names.size() - section.sh_name));
        if (nameText != kSectionName)
            continue;
        if (section.sh_type == SHT_NOBITS || section.sh_size > kMaxStampSize) {
            why = "damaged version stamp";
            return std::nullopt;
        }
        std::string stamp(section.sh_size, '\0');
        if (!file.readAt(section.sh_offset, stamp.data(), stamp.size())) {
            why = "truncated version stamp";
            return std::nullopt;
        }
        // Cuts the text at its first NUL, since parse would reject a terminator or padding as a
        // foreign character.
        stamp.resize(strnlen(stamp.c_str(), stamp.size()));
        return stamp;
    }
    why = "no version stamp";
    return std::nullopt;
}

} // namespace

std::string FileVersion::text() const
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) + "."
        + std::to_string(build);
}

// Takes one part per round, up to the next dot. "1.4" gives 1, 4, 0, 0; "1.2." fails on its empty
// last part, and "1.2.3.4.5" fails when the fifth round starts with count at 4.
std::optional<FileVersion> FileVersion::parse(std::string_view text)
{
    std::uint16_t parts[4] = {};
    std::size_t count = 0;
    for (;;) {
        if (count == 4)
            return std::nullopt;
        const auto dot = text.find('.');
        const auto part = text.substr(0, dot);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The end check rejects leftovers such as the "a" in "4a". The range check has to precede
        // the cast, which would turn 65536 into 0.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value > 0xFFFF)
            return std::nullopt;
        parts[count++] = static_cast<std::uint16_t>(value);
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return FileVersion{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<FileVersion> readFileVersion(const std::filesystem::path& path, std::string* error)
{
    ReadOnlyFile file(path);
    if (file.fd() < 0)
        return fail(error, path, std::strerror(errno));
    struct stat info{};
    if (::fstat(file.fd(), &info) != 0)
        return fail(error, path, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return fail(error, path, "not a regular file");
    file.setSize(static_cast<std::uint64_t>(info.st_size));

    unsigned char ident[EI_NIDENT];
    if (!file.readAt(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return fail(error, path, "not an ELF file");
    // findStamp copies file bytes straight into the ELF structs without swapping, so big-endian
    // files are turned away before any header field is used.
    if (ident[EI_DATA] != ELFDATA2LSB)
        return fail(error, path, "not a little-endian ELF file");

    std::string why;
    std::optional<std::string> stamp;
    if (ident[EI_CLASS] == ELFCLASS64)
        stamp = findStamp<Elf64_Ehdr, Elf64_Shdr>(file, why);
    else if (ident[EI_CLASS] == ELFCLASS32)
        stamp = findStamp<Elf32_Ehdr, Elf32_Shdr>(file, why);
    else
        why = "unknown ELF class";
    if (!stamp)
        return fail(error, path, why);

    if (!stamp->starts_with(kStampPrefix))
        return fail(error, path, "damaged version stamp");
    auto version = FileVersion::parse(std::string_view(*stamp).substr(kStampPrefix.size()));
    if (!version)
        return fail(error, path, "damaged version stamp \"" + *stamp + "\"");
    return version;
}

} // namespace korvane::platform
