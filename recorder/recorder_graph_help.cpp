/*
 * Returns the help text for a part of the recorder window, chosen by its topic number. The texts
 * are fixed literals and describe behaviour that other classes carry out, so a change to the
 * graph, the traces or the cursors may need a change here too.
 */
#include "recorder/recorder_graph_help.h"

namespace korvane::recorder {

QString RecorderGraphHelpText(int topic)
{
    switch (topic) {
    case kHelpRecorderWindow:
        return QStringLiteral(
            "The message recorder: records one CAN message in triggered takes and shows up to four of its "
            "variables as traces over time.");
    case kHelpRecorderVariables:
        return QStringLiteral("The variable of the message that the trace shows; a variable is on one trace at most.");
    case kHelpRecorderOffsets:
        return QStringLiteral("Added to the trace's values before they are drawn, in the variable's unit.");
    case kHelpRecorderFullScales:
        // tracesOfDefinition replaces a stored value of 0 by 0.001.
        return QStringLiteral("The value that the graph shows as 100 %, in the variable's unit.");
    case kHelpRecorderTraceModes:
        // The second range is the one on the graph's right axis, which RecordView::drawFrame
        // derives from the percent axis.
        return QStringLiteral(
            "Shows the trace from 0 to 100 % (ticked), from -100 % to +100 % (grey) or not at all (empty).");
    case kHelpRecorderTakes:
        // "Show All" outranks single takes: RecordView::selected then ignores the set of take
        // numbers.
        return QStringLiteral("The takes of the recording that the graph shows; \"Show All\" shows every take.");
    case kHelpRecorderGraph:
        return QStringLiteral(
            "The takes over time in ms, each trace in percent of its value for 100 %. Drag with the left mouse "
            "button to zoom into a rectangle, click the right button for the whole time scale again. "
            "Double-click to hide or show the cursors; Ctrl and the left or right arrow key move the solid "
            "cursor, Alt and an arrow key the dashed one, with Shift ten samples at a time.");
    case kHelpRecorderCursors:
        return QStringLiteral(
            "The time and the trace values at the solid cursor, and after \"@\" how far the dashed cursor lies "
            "from it.");
    case kHelpRecorderStart:
        return QStringLiteral(
            "Starts a recording while the module is online, and stops it again (also Ctrl+Enter).");
    // An unknown number gives an empty string, not an error.
    default:
        return QString();
    }
}

} // namespace korvane::recorder
