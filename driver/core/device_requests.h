#pragma once
// The device-control requests that map onto a CAN core operation, shared by
// both front ends. A request is worked on in place: the operation reads its
// arguments from the buffer, fills its record there and puts its result word
// over the first two bytes.

#include <cstdint>
#include <optional>

namespace korvane::tavdr {

struct RequestShape {
    std::uint32_t requestBytes;
    std::uint32_t replyBytes;
};

// Sizes from the wire table; nothing for codes that are no core operation.
std::optional<RequestShape> coreRequestShape(std::uint32_t code);

// `buffer` holds at least the request's bytes. Returns the reply's byte count.
std::uint32_t runCoreRequest(std::uint32_t code, std::uint8_t* buffer);

} // namespace korvane::tavdr
