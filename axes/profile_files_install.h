#pragma once
// Hands the shell's workspace file the profile point files: it reads each
// workspace profile from its point file and asks which profiles hold points.

namespace korvane::axes {

void installProfileFiles();

} // namespace korvane::axes
