#pragma once
// Window sizes of the design are in twips: 1440 per inch, 15 per pixel at 96 dpi.

class QFontMetrics;

namespace korvane::shell {

constexpr int kTwipsPerPixel = 15;
constexpr int twipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }
constexpr int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// A size of the design that holds text, in pixels for `font`. The design's
// sizes were laid out for 8-point MS Sans Serif; a font with wider letters
// stretches them by as much, a narrower one leaves them as they are.
int twipsToPixels(int twips, const QFontMetrics& font);

} // namespace korvane::shell
