#pragma once
// The module's non-volatile memory: stored parameters, the node-ID and bit rate
// it boots with, and the file store. Kept in a text file when a path is given
// (so it outlives the process), else only in memory.

#include "sim/module/object_dictionary.h"

#include <filesystem>
#include <map>
#include <optional>

namespace korvane::sim::vok {

class NonVolatileMemory {
public:
    explicit NonVolatileMemory(std::filesystem::path file = {});

    // Reads the file; false when it exists but cannot be read. A missing file is an empty memory.
    bool load();
    // Writes the whole memory; false on any file error (the old file then stays as it was).
    bool flush();

    std::optional<uint8_t> nodeId;
    std::optional<uint8_t> bitRateIndex;
    std::map<uint32_t, Bytes> parameters; // by object key
    std::map<uint32_t, Bytes> files;      // by object key

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

} // namespace korvane::sim::vok
