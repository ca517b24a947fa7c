#pragma once
// The roles of the 15 CAN objects the program opens for the node it talks to:
// the device communication opens them, the tuning window sends and reads on
// the PDO objects of its axis.

#include <cstdint>

namespace korvane::shell {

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

} // namespace korvane::shell
