#pragma once
// A window that pops up by itself while a modal window is open could neither
// be used nor closed until that window closes, and would cover it: it waits
// for the modal windows to close first.

#include <functional>

namespace korvane::shell {

// Runs `action` now when no modal window is open, else from the event loop
// once the modal windows open then (and any opened meanwhile) have closed.
void afterModalWindows(std::function<void()> action);

} // namespace korvane::shell
