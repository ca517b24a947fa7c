/*
 * Keeps a module's memory in step with a line-based text file. A line starts with a word that says
 * what it holds: the node-ID, the bit rate, a parameter or a stored file, the last two with an
 * object key and their bytes in hex. Loading replaces everything held in memory, and flushing
 * rewrites the whole file from it. With no path both succeed without touching the disk.
 */
#include "sim/module/nonvolatile_memory.h"

#include "platform/user/atomic_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace korvane::sim::vok {
namespace {

// Empty data is written as "-" so that the line still has its third field when it is split at
// spaces; fromHex turns it back. The bytes 0x0A 0xFF become "0aff".
std::string toHex(const Bytes& bytes)
{
    if (bytes.empty())
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Undoes toHex. An odd number of digits means a broken value and is refused as a whole.
std::optional<Bytes> fromHex(const std::string& text)
{
    Bytes out;
    if (text == "-")
        return out;
    if (text.size() % 2)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned v = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &v) != 1)
            return std::nullopt;
        out.push_back(uint8_t(v));
    }
    return out;
}

} // namespace

NonVolatileMemory::NonVolatileMemory(std::filesystem::path file) : file_(std::move(file)) {}

bool NonVolatileMemory::load()
{
    // Cleared before the early returns, so a missing file leaves an empty memory and not the
    // values from before.
    nodeId.reset();
    bitRateIndex.reset();
    parameters.clear();
    files.clear();
    if (file_.empty())
        return true;
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec))
        return true;
    std::ifstream in(file_);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // Lines that begin with any other word, such as the heading that flush writes, are passed
        // over.
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "node" || kind == "bitrate") {
            unsigned v = 0;
            if (fields >> v)
                (kind == "node" ? nodeId : bitRateIndex) = uint8_t(v);
        } else if (kind == "param" || kind == "file") {
            std::string key, hex;
            fields >> key >> hex;
            unsigned index = 0, sub = 0;
            auto data = fromHex(hex);
            // A line with an unreadable key or data is skipped and the rest still loads. The key
            // "1018.01" is read as hexadecimal and becomes 0x101801.
            if (std::sscanf(key.c_str(), "%x.%x", &index, &sub) == 2 && data)
                (kind == "param" ? parameters : files)[objectKey(uint16_t(index), uint8_t(sub))] = std::move(*data);
        }
    }
    return true;
}

bool NonVolatileMemory::flush()
{
    if (file_.empty())
        return true;
    // The text is built completely in memory first, so the file is replaced in a single step.
    std::ostringstream out;
    out << "# non-volatile memory of a simulated VOK module\n";
    if (nodeId)
        out << "node " << unsigned(*nodeId) << "\n";
    if (bitRateIndex)
        out << "bitrate " << unsigned(*bitRateIndex) << "\n";
    char key[16];
    for (const auto& [kind, table] : {std::pair{"param", &parameters}, std::pair{"file", &files}})
        for (const auto& [k, v] : *table) {
            // Splits the object key back into index and subindex: 0x101801 is written as
            // "1018.01", the form load expects.
            std::snprintf(key, sizeof key, "%04X.%02X", unsigned(k >> 8), unsigned(k & 0xFF));
            out << kind << ' ' << key << ' ' << toHex(v) << "\n";
        }
    std::error_code ec;
    // A bare file name has no parent folder to create. An error here is not returned; the write
    // that follows decides the result.
    if (file_.has_parent_path())
        std::filesystem::create_directories(file_.parent_path(), ec);
    return platform::writeFileAtomically(file_, out.str());
}

} // namespace korvane::sim::vok
