#pragma once
// CAN-message access: the CAN objects the program opens for the node it talks
// to, and the time-stamped read that lets objects with one identifier share
// its frames (the recorder and the tuning read through it).

#include "canlib/Tavlink32.h"
#include "shell/core/can_objects.h"

#include <cstdint>

namespace korvane::comm {

// The CAN objects by role, as the shell names them.
using shell::CanObject;
using enum shell::CanObject;

// Reads a frame of CAN object 1..15; objects sharing an identifier share the
// frames of the lowest of them. Result: the library's count, or the fresh
// flag of a shared copy.
std::int16_t GetCanMessageTm(std::int16_t object, tCANmsg* message, std::int32_t length = sizeof(tCANmsg));
// The result of the calls below when the library is not bound.
constexpr std::int16_t NoLibrary = -1;

// The data bytes of the object's newest frame into data[8]: the library's
// result (above 0 a fresh frame, 0 none since the last read).
std::int16_t ReadCanObject(std::int16_t object, std::uint8_t* data);
// One frame with the object's identifier and length: the library's result.
std::int16_t WriteCanObject(std::int16_t object, std::uint8_t* data);
// The NMT frame [command, node] from the NMT object (node 0: every node).
std::int16_t PutNmtFrame(std::uint8_t command, std::uint8_t node);

// Gives a CAN object a new identifier through the library (a negative object
// number as the library takes it) and keeps the object table in step, so that
// the sharing of GetCanMessageTm follows.
void SetCanObjectId(std::int16_t object, std::uint32_t id);
// Empties the object's receive FIFO; false when there is no library or it refused.
bool ClearCanFifo(std::int16_t object);
// Whether the object's FIFO overflowed or the controller lost a frame since
// the last look (a look clears both marks).
bool CanObjectLostFrames(std::int16_t object);
// Program start (tests).
void resetSharedMessages();

} // namespace korvane::comm
