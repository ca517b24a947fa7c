#pragma once
// Positions in an object's FIFO: a ring of `entries` frames from `fifoBegin`.

#include "driver/core/can_core.h"

namespace korvane::tavdr::fifo {

inline tCANmsg* next(const tobj* obj, tCANmsg* position)
{
    ++position;
    return position == obj->fifoBegin + obj->entries ? obj->fifoBegin : position;
}

} // namespace korvane::tavdr::fifo
