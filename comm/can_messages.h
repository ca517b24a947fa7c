#pragma once
// CAN-message access: the roles of the 15 CAN objects the program opens for
// the node it talks to, and the time-stamped read that lets objects with one
// identifier share its frames (the recorder and the tuning read through it).

#include "canlib/Tavlink32.h"

#include <cstdint>

namespace korvane::comm {

// CAN objects of node 1 by role.
enum CanObject : std::int16_t {
    ObjRecorder = 1,
    ObjNmt = 2,
    ObjRxPdo1 = 3,
    ObjRxPdo2 = 4,
    ObjRxPdo3 = 5,
    ObjEmergency = 7,
    ObjGuarding = 8,
    ObjTxPdo1 = 9,
    ObjTxPdo2 = 10,
    ObjTxPdo3 = 11,
    ObjSdoRequest = 13,
    ObjSdoAnswer = 14,
};

// Reads a frame of CAN object 1..15; objects sharing an identifier share the
// frames of the lowest of them. Result: the library's count, or the fresh
// flag of a shared copy.
std::int16_t GetCanMessageTm(std::int16_t object, tCANmsg* message, std::int32_t length = sizeof(tCANmsg));
// Program start (tests).
void resetSharedMessages();

} // namespace korvane::comm
