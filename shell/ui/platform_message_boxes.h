#pragma once
// Routes the message boxes of code without a window of its own (the CAN
// library's messages) through the UI service.

namespace korvane::shell {

void installPlatformMessageBoxes();
void removePlatformMessageBoxes();

} // namespace korvane::shell
