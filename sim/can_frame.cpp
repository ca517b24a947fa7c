#include "sim/can_frame.h"

#include <vector>

namespace korvane::sim {

std::uint32_t arbitrationKey(const CanFrame& frame)
{
    // Bits in wire order: base identifier, RTR or SRR, IDE, identifier
    // extension, RTR of the extended format. Dominant (0) wins.
    if (!frame.extended) {
        const std::uint32_t base = frame.id & 0x7FF;
        return base << 21 | (frame.remote ? 1u : 0u) << 20;
    }
    const std::uint32_t id = frame.id & 0x1FFFFFFF;
    const std::uint32_t base = id >> 18;
    const std::uint32_t extension = id & 0x3FFFF;
    return base << 21 | 1u << 20 | 1u << 19 | extension << 1 | (frame.remote ? 1u : 0u);
}

namespace {

void appendBits(std::vector<bool>& bits, std::uint32_t value, unsigned count)
{
    for (unsigned i = count; i-- > 0;)
        bits.push_back((value >> i) & 1);
}

std::uint32_t crc15(const std::vector<bool>& bits)
{
    std::uint32_t crc = 0;
    for (bool bit : bits) {
        const bool next = bit ^ ((crc >> 14) & 1);
        crc = (crc << 1) & 0x7FFF;
        if (next)
            crc ^= 0x4599;
    }
    return crc;
}

} // namespace

unsigned frameBitCount(const CanFrame& frame)
{
    std::vector<bool> bits;
    bits.reserve(128);
    bits.push_back(false); // start of frame
    if (frame.extended) {
        const std::uint32_t id = frame.id & 0x1FFFFFFF;
        appendBits(bits, id >> 18, 11);
        bits.push_back(true); // SRR
        bits.push_back(true); // IDE
        appendBits(bits, id & 0x3FFFF, 18);
        bits.push_back(frame.remote);
        appendBits(bits, 0, 2); // r1, r0
    } else {
        appendBits(bits, frame.id & 0x7FF, 11);
        bits.push_back(frame.remote);
        appendBits(bits, 0, 2); // IDE, r0
    }
    appendBits(bits, frame.dlc & 0xF, 4);
    for (std::size_t i = 0; i < frame.dataBytes(); ++i)
        appendBits(bits, frame.data[i], 8);
    appendBits(bits, crc15(bits), 15);

    // After five equal bits the transmitter inserts one of the other level,
    // which itself starts the next run.
    unsigned stuffBits = 0;
    unsigned run = 0;
    bool level = !bits.front();
    for (bool bit : bits) {
        if (bit == level) {
            ++run;
        } else {
            level = bit;
            run = 1;
        }
        if (run == 5) {
            ++stuffBits;
            level = !level;
            run = 1;
        }
    }
    // CRC delimiter, ACK slot and delimiter, end of frame, interframe space.
    constexpr unsigned trailer = 1 + 2 + 7 + 3;
    return static_cast<unsigned>(bits.size()) + stuffBits + trailer;
}

} // namespace korvane::sim
