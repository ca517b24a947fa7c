#pragma once
// The recorder graph's two measuring cursors: each stands on one sample of the
// take plotted last, never outside them. The cursor panel shows the time and
// the four trace values at cursor 1 and the differences from cursor 1 to
// cursor 2; the keyboard steps them by one or ten samples.

#include "recorder/take_plotter.h"

#include <QString>
#include <QtCore/qnamespace.h>

#include <algorithm>
#include <array>
#include <vector>

namespace korvane::recorder {

// The panel's texts: row 0 the time in seconds, rows 1..4 traces 1..4.
struct CursorLabels {
    std::array<QString, 5> value;
    std::array<QString, 5> difference;   // "@" and cursor 2 minus cursor 1
};

class RecordCursors {
public:
    RecordCursors() = default;

    // Both cursors on the first of one zeroed sample.
    void reset();
    // The samples of a newly plotted take; both cursors are clamped into them.
    void setSamples(std::vector<CursorSample> samples);
    const std::vector<CursorSample>& samples() const { return samples_; }
    // Every sample zeroed, their number and the cursors' places kept.
    void zeroSamples() { std::fill(samples_.begin(), samples_.end(), CursorSample{}); }

    // cursor 1 or 2. The position is clamped to the samples; the result is
    // where the cursor stands.
    int place(int cursor, int position);
    int index(int cursor) const { return index_[cursor == 2 ? 1 : 0]; }
    // The time on the graph where the cursor's line stands, ms.
    double time(int cursor) const { return samples_[static_cast<std::size_t>(index(cursor))].Time; }

    CursorLabels labels() const;

    // Left or Right with Ctrl (cursor 1) or Alt (cursor 2), ten samples with
    // Shift as well. True when the key moved a cursor and is consumed.
    bool stepByKey(int key, Qt::KeyboardModifiers modifiers);

private:
    std::vector<CursorSample> samples_{CursorSample{}};
    std::array<int, 2> index_{};
};

} // namespace korvane::recorder
