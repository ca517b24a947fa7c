#pragma once
// A CAN data or remote frame as the module sees it on its bus connection.

#include <array>
#include <cstdint>
#include <initializer_list>

namespace korvane::sim::vok {

struct Frame {
    uint32_t id = 0;
    bool extended = false; // a 29-bit identifier
    bool remote = false;
    uint8_t length = 0;
    std::array<uint8_t, 8> data{};

    static Frame make(uint32_t id, std::initializer_list<uint8_t> bytes)
    {
        Frame f;
        f.id = id;
        for (uint8_t b : bytes)
            if (f.length < 8)
                f.data[f.length++] = b;
        return f;
    }
    static Frame request(uint32_t id, uint8_t length = 0)
    {
        Frame f;
        f.id = id;
        f.remote = true;
        f.length = length;
        return f;
    }
    bool operator==(const Frame&) const = default;
};

} // namespace korvane::sim::vok
