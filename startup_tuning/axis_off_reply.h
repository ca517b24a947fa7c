#pragma once
// What a window that switches an axis off waits for before it lets the
// program go on (a close, a new workspace, the program's end): the axis's own
// process-data reply reporting it off, so that the drive is seen off, not
// only commanded off.

#include <cstdint>

namespace korvane::startup_tuning {

// Several reply periods of a module that sends its replies every 100 ms.
inline constexpr double AxisOffReplySeconds = 0.5;

// Reads the replies on `replyObject` until one reports the axis off, for at
// most `seconds` on the communication clock; true when one did.
bool awaitAxisOffReply(std::int16_t replyObject, double seconds = AxisOffReplySeconds);

} // namespace korvane::startup_tuning
