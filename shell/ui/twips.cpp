#include "shell/ui/twips.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cmath>

namespace korvane::shell {

namespace {

// The letters whose mean width the platform takes for a font's character
// width; 8-point MS Sans Serif averages 6 pixels over them at 96 dpi.
const QString kLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
constexpr double kDesignLetterWidth = 6.0;

} // namespace

int twipsToPixels(int twips, const QFontMetrics& font)
{
    const double letterWidth = font.horizontalAdvance(kLetters) / static_cast<double>(kLetters.size());
    const double stretch = std::max(1.0, letterWidth / kDesignLetterWidth);
    return static_cast<int>(std::lround(twips * stretch / kTwipsPerPixel));
}

} // namespace korvane::shell
