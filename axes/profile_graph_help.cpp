/*
 * Maps a help topic number to the What's-This text of the graph window; the texts describe
 * behaviour coded elsewhere and have to change with it.
 */
#include "axes/profile_graph_help.h"

namespace korvane::axes {

QString ProfileGraphHelpText(int topic)
{
    switch (topic) {
    case kHelpProfileGraphPlot:
        return QStringLiteral(
            "The profile over time in ms, each trace in percent of its value for 100 %. Drag with the left "
            "mouse button to zoom into a rectangle, click the right button for the whole profile again. "
            "Double-click to hide or show the cursors; Ctrl and the left or right arrow key move the solid "
            "cursor, Alt and an arrow key the dotted one, with Shift ten points at a time.");
    case kHelpProfileGraphTraces:
        // The order told here is the cycle of NextTraceMode: off, 0 to 100 %, -100 % to +100 %,
        // then off again.
        return QStringLiteral(
            "Shows a trace from 0 to 100 % (ticked), from -100 % to +100 % (grey, zero in the middle of the "
            "plot) or not at all (empty). Each click moves on to the next of these.");
    case kHelpProfileGraphFullScale:
        return QStringLiteral(
            "The value of the trace that the plot shows as 100 %, in the trace's unit. Press Enter or leave "
            "the box to draw the trace anew.");
    case kHelpProfileGraphCursors:
        return QStringLiteral(
            "The time and the trace values at the solid cursor, and after \"@\" how far the dotted cursor "
            "lies from it.");
    // An unknown topic gives a null QString, for which isEmpty() is true, so a caller can test for
    // missing help.
    default:
        return QString();
    }
}

} // namespace korvane::axes
