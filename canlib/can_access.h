#pragma once
// What the SDO engine and the array transfer need of the CAN operations: one
// frame into an object's FIFO (or back out of it), one frame out of it. The library binds them to
// its own exports; nothing else of the CAN layer is visible to the protocol.

#include "driver/core/can_records.h"

#include <cstdint>

namespace korvane::canlib {

class CanAccess {
public:
    virtual ~CanAccess() = default;
    // 8 data bytes each way; the results are the driver's (count, 0, or negative).
    virtual std::int16_t getObj(std::int16_t object, std::uint8_t* data) = 0;
    virtual std::int16_t putObj(std::int16_t object, std::uint8_t* data) = 0;
    virtual std::int16_t putMsg(std::int16_t object, tCANmsg* msg) = 0;
    // Takes a frame given to putMsg back where the bus has not carried it yet.
    virtual std::int16_t cancelMsg(std::int16_t object, tCANmsg* msg) = 0;
};

} // namespace korvane::canlib
