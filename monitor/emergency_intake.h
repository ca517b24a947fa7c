#pragma once
// Takes one emergency message of the connected node (CAN object 7, filled by
// the driver between polls) into error history list 1, the ring of 128 slots
// the communication window shows. When the ring is full of messages not yet
// shown, the oldest of them is dropped from the display queue.

namespace korvane::monitor {

inline constexpr int EmergencyHistory = 1;
inline constexpr int EmergencyRingSlots = 128;

// True when a message was taken.
bool ReadEmergencyMessages();

} // namespace korvane::monitor
