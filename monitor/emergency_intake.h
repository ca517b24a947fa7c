#pragma once
// Takes one emergency message of the connected node (CAN object 7, filled by
// the driver between polls) into comm's emergency history.

#include "comm/error_history.h"

namespace korvane::monitor {

// True when a message was taken.
bool ReadEmergencyMessages(comm::ErrorHistory& history);

} // namespace korvane::monitor
