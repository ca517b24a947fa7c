#pragma once
// The help topics of the recorder window: What's-This help on the window and
// on its trace rows, buttons, record list, graph and cursor panel.

#include <QString>

namespace korvane::recorder {

inline constexpr int kHelpRecorderWindow = 2600;
inline constexpr int kHelpRecorderVariables = 2601;
inline constexpr int kHelpRecorderOffsets = 2602;
inline constexpr int kHelpRecorderFullScales = 2603;
inline constexpr int kHelpRecorderTraceModes = 2604;
inline constexpr int kHelpRecorderTakes = 2605;
inline constexpr int kHelpRecorderGraph = 2606;
inline constexpr int kHelpRecorderCursors = 2607;
inline constexpr int kHelpRecorderStart = 2608;

// The text of a topic; empty for a topic that is not one of these.
QString RecorderGraphHelpText(int topic);

} // namespace korvane::recorder
