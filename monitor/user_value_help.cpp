/*
 * Maps the topic numbers of the user value window to fixed help texts.
 */
#include "monitor/user_value_help.h"

namespace korvane::monitor {

QString UserValueHelpText(int topic)
{
    switch (topic) {
    case kHelpReWriteGrid:
        // The pieces are joined into one literal with nothing between them, so each piece that is
        // continued has to end with its own space.
        return QStringLiteral(
            "Read-writeable values: device objects whose values you keep in the workspace. "
            "Send writes them to the module, the upload reads them back. Double-click a cell or "
            "start typing to edit it; the index is typed as six hexadecimal digits (index and subindex).");
    case kHelpActualGrid:
        return QStringLiteral(
            "Actual values: device objects the program reads while connected, Fast ones on every "
            "poll, Slow ones on every tenth. Their values are shown, not edited.");
    case kHelpDefaultVis:
        return QStringLiteral("Default visualisation: puts the window size and the column widths back to "
                              "their defaults.");
    case kHelpAddRow:
        // The index, type and factor named here repeat what NewUserValue in
        // monitor/user_value_lists.cpp sets; a change there needs a change of this text.
        return QStringLiteral("Add a new row behind the selected row, with index 100000, type Value and "
                              "factor 1.");
    case kHelpDeleteRow:
        return QStringLiteral("Delete the selected row. There is no question before it goes.");
    default:
        return QString();
    }
}

} // namespace korvane::monitor
