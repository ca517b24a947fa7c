/*
 * Keeps two cursor positions within a sample list and turns them into panel texts. The list holds
 * at least one sample at all times, which lets the labels and times index it without a test. Key
 * steps and new samples both go through place, where the clamping is done.
 */
#include "recorder/record_cursors.h"

#include "shell/core/shared_procedures.h"

#include <algorithm>

namespace korvane::recorder {

void RecordCursors::reset()
{
    samples_.assign(1, CursorSample{});
    index_ = {0, 0};
}

void RecordCursors::setSamples(std::vector<CursorSample> samples)
{
    // An empty take is replaced by one zeroed sample, so that last in place cannot become -1.
    samples_ = samples.empty() ? std::vector<CursorSample>{CursorSample{}} : std::move(samples);
    // The old positions are placed again because the new take may be shorter: position 500 in a
    // take of 200 samples becomes 199.
    place(1, index(1));
    place(2, index(2));
}

int RecordCursors::place(int cursor, int position)
{
    const int last = static_cast<int>(samples_.size()) - 1;
    int& at = index_[cursor == 2 ? 1 : 0];
    at = std::clamp(position, 0, last);
    return at;
}

CursorLabels RecordCursors::labels() const
{
    using shell::FormatNumber;
    const CursorSample& s1 = samples_[static_cast<std::size_t>(index(1))];
    const CursorSample& s2 = samples_[static_cast<std::size_t>(index(2))];
    const QString at = QStringLiteral("@");
    CursorLabels l;
    l.value[0] = FormatNumber(s1.Time / 1000);
    l.difference[0] = at + FormatNumber((s2.Time - s1.Time) / 1000);
    for (int k = 0; k < 4; ++k) {
        l.value[k + 1] = FormatNumber(s1.Value[k]);
        l.difference[k + 1] = at + FormatNumber(s2.Value[k] - s1.Value[k]);
    }
    return l;
}

bool RecordCursors::stepByKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    // Other modifiers are dropped first, since some platforms report arrow keys with the keypad
    // modifier. The comparisons below are exact, so Ctrl and Alt held together select no cursor.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    int cursor = 0;
    int size = 1;
    if (held == Qt::ControlModifier || held == (Qt::ShiftModifier | Qt::ControlModifier))
        cursor = 1;
    else if (held == Qt::AltModifier || held == (Qt::ShiftModifier | Qt::AltModifier))
        cursor = 2;
    else
        return false;
    if (held & Qt::ShiftModifier)
        size = 10;
    // At either end the cursor stays put, yet the key still counts as consumed.
    place(cursor, index(cursor) + (key == Qt::Key_Right ? size : -size));
    return true;
}

} // namespace korvane::recorder
