/*
 * Keeps the four trace rows in step with the values of the current definition. fill finds the
 * value that carries each trace number and refreshes the row from it. choose, clickMode and the
 * two store methods write a user's change into that value and bring the row's texts up to date.
 * They reach the value through value(), which gives null when the row has no variable; the click
 * and store methods then change nothing.
 */
#include "recorder/trace_rows.h"

#include "shell/core/shared_procedures.h"

namespace korvane::recorder {

namespace {

double valueFor100(const QString& text)
{
    const double v = shell::SafeCDbl(text);
    return v == 0 ? 0.001 : v;
}

} // namespace

QStringList TraceRows::fill()
{
    QStringList names;
    const RecMsgDef* def = currentDefinition(definitions_);
    if (def)
        for (const RecMsgValue& v : def->Values)
            names << v.Name;
    for (int trace = 1; trace <= 4; ++trace) {
        rows_[index(trace)].variable = -1;
        if (def)
            for (std::size_t j = 0; j < def->Values.size(); ++j)
                if (def->Values[j].TraceNo == trace) {
                    rows_[index(trace)].variable = static_cast<std::int32_t>(j);
                    // The first value carrying the trace number is shown; a later one with the
                    // same number is passed over.
                    break;
                }
        refresh(trace);
    }
    return names;
}

bool TraceRows::usable(int trace) const
{
    const RecMsgDef* def = currentDefinition(definitions_);
    const std::int32_t j = rows_[index(trace)].variable;
    return def && j >= 0 && j < static_cast<std::int32_t>(def->Values.size());
}

RecMsgValue* TraceRows::value(int trace)
{
    if (!usable(trace))
        return nullptr;
    return &currentDefinitionForEdit(definitions_)->Values[static_cast<std::size_t>(rows_[index(trace)].variable)];
}

void TraceRows::choose(int trace, std::int32_t variable)
{
    RecMsgDef* def = currentDefinitionForEdit(definitions_);
    if (!def)
        return;
    std::int32_t previous = -1;
    // The trace's old variable is released before the new one is tested. Choosing the variable the
    // row already shows therefore finds its TraceNo at 0 and is accepted.
    for (std::size_t j = 0; j < def->Values.size(); ++j)
        if (def->Values[j].TraceNo == trace) {
            def->Values[j].TraceNo = 0;
            previous = static_cast<std::int32_t>(j);
            break;
        }
    std::int32_t shown = variable;
    // Example: trace 1 shows value 2 and asks for value 5, which trace 3 holds. shown falls back
    // to 2, and value 2 gets TraceNo 1 again below.
    if (const RecMsgValue* chosen = valueAt(def, variable); !chosen || chosen->TraceNo != 0)
        shown = previous;
    rows_[index(trace)].variable = shown;
    if (RecMsgValue* v = value(trace))
        v->TraceNo = trace;
    refresh(trace);
}

void TraceRows::refresh(int trace)
{
    TraceRow& row = rows_[index(trace)];
    const RecMsgValue* v = value(trace);
    if (!v)
        return;
    row.mode = v->GraphMode;
    showMode(trace);
    // Seventeen significant digits are enough to carry a double through text. Going through
    // storeValue also turns a stored Scale of 0 into 0.001.
    storeValue(trace, QString::number(v->Scale, 'g', 17));
    storeOffset(trace, QString::number(v->Offset, 'g', 17));
    row.unitCaption = u'[' + v->Unit;
}

void TraceRows::showMode(int trace)
{
    TraceRow& row = rows_[index(trace)];
    row.modeCaption = row.mode == 1   ? QStringLiteral("100%]")
                      : row.mode == 2 ? QStringLiteral("\u00B1100%]")
                                      : QStringLiteral("OFF]");
}

void TraceRows::clickMode(int trace)
{
    RecMsgValue* v = value(trace);
    if (!v)
        return;
    TraceRow& row = rows_[index(trace)];
    row.mode = row.mode == 0 ? 1 : row.mode == 1 ? 2 : 0;
    v->GraphMode = row.mode;
    showMode(trace);
}

bool TraceRows::storeOffset(int trace, const QString& text)
{
    RecMsgValue* v = value(trace);
    if (!v)
        return false;
    v->Offset = shell::SafeCDbl(text);
    rows_[index(trace)].offsetText = shell::FormatNumber(v->Offset);
    return true;
}

bool TraceRows::storeValue(int trace, const QString& text)
{
    RecMsgValue* v = value(trace);
    if (!v)
        return false;
    v->Scale = valueFor100(text);
    rows_[index(trace)].valueText = shell::FormatNumber(v->Scale);
    return true;
}

} // namespace korvane::recorder
