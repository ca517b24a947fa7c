#pragma once
// Window sizes of the design are in twips: 1440 per inch, 15 per pixel at 96 dpi.

namespace korvane::shell {

constexpr int kTwipsPerPixel = 15;
constexpr int twipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }
constexpr int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

} // namespace korvane::shell
