#pragma once
// The one question about the program's CAN node that other subsystems ask,
// without the adapter's record and the CAN library behind it.

namespace korvane::comm {

// Whether the adapter is open for the node, so that a frame can go out.
bool CanIsOpen();

} // namespace korvane::comm
