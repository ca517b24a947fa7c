#pragma once
// A stream of frames that a node of the simulated bus sends on its own, as a
// [TrafficN] section of the hardware description gives it:
//
//   [Traffic1]
//   Id=0x3A5          identifier: 0..0x7FF, 0..0x1FFFFFFF with Extended=1
//   Extended=0        1: a 29-bit identifier
//   Dlc=8             0..8
//   Data=counter      the data bytes, a function of the frame number and time:
//                       11 22 33 ...        fixed bytes (hex; missing ones are 0)
//                       counter[:START]     START + frame number
//                       time[:START]        START + milliseconds since the first frame
//                       ramp:FROM:TO:MS     FROM to TO in MS milliseconds, then again
//                     as a little-endian number over the Dlc bytes (so Dlc=2
//                     makes a 16-bit value that wraps); default 8 zero bytes
//   Period=10         ms between groups (fractions allowed); 0: back to back,
//                     the stream takes every free moment of the bus
//   Burst=1           frames per group, sent back to back
//   Jitter=0          ms: each group goes up to this much after its time
//   Delay=0           ms from the start of the simulation to the first group
//   Count=0           frames in all, then the stream ends; 0: no end
//   BitRate=500       kbit/s of the sending node

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace korvane::ports {

struct DescriptionSection;

struct TrafficDescription {
    enum class Data { Bytes, Counter, Time, Ramp };

    std::string name;  // the section's name, for messages
    std::uint32_t id = 0;
    bool extended = false;
    std::uint8_t dlc = 8;
    Data data = Data::Bytes;
    std::array<std::uint8_t, 8> bytes{};
    std::int64_t start = 0;  // Counter, Time: the first value
    std::int64_t from = 0;   // Ramp
    std::int64_t to = 0;
    std::chrono::nanoseconds rampLength{0};
    std::chrono::nanoseconds period{0};
    unsigned burst = 1;
    std::chrono::nanoseconds jitter{0};
    std::chrono::nanoseconds delay{0};
    std::uint64_t count = 0;
    double bitRate = 500e3;  // bit/s
};

bool isTrafficSection(const std::string& sectionName);

// Reads a [TrafficN] section; every key that is missing, unknown or not
// understood is reported through `problem` with its name.
TrafficDescription parseTrafficSection(const DescriptionSection& section,
                                       const std::function<void(const std::string& key, const std::string& what)>& problem);

} // namespace korvane::ports
