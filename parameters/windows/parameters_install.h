#pragma once
// Makes the main window open the parameter windows of this folder in place
// of its stand-ins. Called once at program start.

namespace korvane::parameters {

void installParameterWindows();

} // namespace korvane::parameters
