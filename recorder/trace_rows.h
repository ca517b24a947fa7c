#pragma once
// The recorder window's four trace rows: which variable of the current
// definition each trace shows, its display mode, offset and value for 100 %.
// Everything lives in the definition's values (TraceNo, GraphMode, Offset,
// Scale) and is written there at once; a variable is shown on at most one
// trace and each trace shows at most one variable.

#include "recorder/message_definitions.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace korvane::recorder {

struct TraceRow {
    std::int32_t variable = -1;   // index in the current definition's values, -1 none
    std::int32_t mode = 0;        // 0 off, 1 +100 %, 2 +-100 %
    QString offsetText;
    QString valueText;            // value for 100 %
    QString unitCaption = QStringLiteral("[xx");
    QString modeCaption = QStringLiteral("100%]");
};

class TraceRows {
public:
    explicit TraceRows(RecMsgDefinitions& definitions) : definitions_(definitions) {}

    // The names of the current definition's values, in order (the variable
    // lists' entries), and each row refreshed from the value on its trace.
    QStringList fill();
    const TraceRow& row(int trace) const { return rows_[index(trace)]; }

    // Trace 1..4 shows a variable of the current definition.
    bool usable(int trace) const;

    // The user chose variable `variable` for the trace: refused when another
    // trace shows it (the row keeps its previous variable, or none).
    void choose(int trace, std::int32_t variable);

    // A click on the mode box: off, +100 %, +-100 % and round again.
    void clickMode(int trace);

    // The user left an edited box: the number is stored (text that is no
    // number counts as 0; a value for 100 % of 0 becomes 0.001) and shown
    // formatted. False when the trace has no variable and nothing changed.
    bool storeOffset(int trace, const QString& text);
    bool storeValue(int trace, const QString& text);

private:
    static std::size_t index(int trace) { return static_cast<std::size_t>(trace - 1); }
    RecMsgValue* value(int trace);
    // The row's controls from its variable's fields.
    void refresh(int trace);
    void showMode(int trace);

    RecMsgDefinitions& definitions_;
    std::array<TraceRow, 4> rows_{};
};

} // namespace korvane::recorder
