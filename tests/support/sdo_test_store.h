#pragma once
// What a test's SDO server serves through the library's server callback:
// a value at 0x2000, memory at 0x2001 and a file at 0x1F50. Notices (the
// callback without memory) record the count they carry.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace korvane::test {

struct SdoTestStore {
    explicit SdoTestStore(std::size_t memorySize) : memory(memorySize) {}

    std::uint32_t value = 0;
    std::vector<std::uint8_t> memory;
    std::string fileName;
    std::vector<std::int32_t> notified;

    // The store the callback serves; set it for the length of a test.
    static inline SdoTestStore* served = nullptr;

    static std::int32_t callback(std::int32_t mux, std::int32_t direction, std::int32_t* count, void** memory,
                                 char* fileName)
    {
        SdoTestStore& store = *served;
        if (!memory) {
            store.notified.push_back(*count);
            return 0;
        }
        switch (mux >> 8) {
        case 0x2000:
            if (direction == 0)
                store.value = static_cast<std::uint32_t>(*count);
            else
                *count = static_cast<std::int32_t>(store.value);
            return 0;
        case 0x2001:
            *memory = store.memory.data();
            *count = static_cast<std::int32_t>(store.memory.size());
            return 0;
        case 0x1F50:
            std::strncpy(fileName, store.fileName.c_str(), 255);
            return 0;
        default:
            return 0x06020000;
        }
    }
};

} // namespace korvane::test
