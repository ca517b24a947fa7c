/*
 * Turns the text of a numbered box into a stored value and the stored value back into text.
 * validate parses, limits and stores; refresh formats what is stored and sends it through validate
 * again, so a refresh can also change the setup. The trigger's level, edge and unit belong to the
 * definition's value that TriggerSel picks, not to the setup, so they change with the selection.
 */
#include "recorder/record_parameters.h"

#include "shell/core/shared_procedures.h"

#include <cmath>

namespace korvane::recorder {

namespace {

// Clamping to whole limits before rounding keeps the result inside them, so it fits the 16-bit
// fields: "12000" as a cycle is stored as 9999. Halves go to the even number in the default
// rounding mode: 2.5 gives 2.
double wholeIn(const QString& text, double low, double high)
{
    return std::nearbyint(shell::Clamp(shell::SafeCDbl(text), low, high));
}

} // namespace

QString RecordParameters::validate(int box, const QString& text)
{
    RecordSetup& s = setup_;
    switch (box) {
    case RecordsBox:
        s.Records = static_cast<std::int16_t>(wholeIn(text, 1, 99));
        return QString::number(s.Records);
    case CycleBox:
        s.Cycle = static_cast<std::int16_t>(wholeIn(text, 1, 9999));
        return QString::number(s.Cycle);
    case RecordTimeBox:
        s.RecordTime = static_cast<std::int32_t>(wholeIn(text, 1, 1000000));
        return QString::number(s.RecordTime);
    case TriggerLevelBox: {
        RecMsgValue* trigger = triggerVariable();
        if (!trigger)
            return QString();
        // The level has no range limit, unlike the other boxes.
        trigger->TriggerLevel = shell::SafeCDbl(text);
        return shell::FormatNumber(trigger->TriggerLevel);
    }
    default:
        return text;
    }
}

QString RecordParameters::refresh(int box)
{
    const RecordSetup& s = setup_;
    switch (box) {
    case RecordsBox:
        return validate(box, QString::number(s.Records));
    case CycleBox:
        return validate(box, QString::number(s.Cycle));
    case RecordTimeBox:
        return validate(box, QString::number(s.RecordTime));
    case TriggerLevelBox: {
        const RecMsgValue* trigger = triggerVariable();
        return trigger ? validate(box, shell::FormatNumber(trigger->TriggerLevel)) : QString();
    }
    default:
        return QString();
    }
}

QStringList RecordParameters::triggerNames() const
{
    QStringList names;
    if (const RecMsgDef* def = currentDefinition(definitions_))
        for (const RecMsgValue& v : def->Values)
            names << v.Name;
    return names;
}

RecMsgValue* RecordParameters::triggerVariable() const
{
    return const_cast<RecMsgValue*>(valueAt(currentDefinitionForEdit(definitions_), setup_.TriggerSel));
}

// The index is stored unchecked; it is looked up each time triggerVariable runs.
void RecordParameters::chooseTrigger(std::int32_t valueIndex) { setup_.TriggerSel = valueIndex; }

void RecordParameters::chooseEdge(std::int32_t edge)
{
    if (RecMsgValue* trigger = triggerVariable())
        trigger->TriggerEdge = edge;
}

QString RecordParameters::triggerUnitText() const
{
    const RecMsgValue* trigger = triggerVariable();
    return u'[' + (trigger ? trigger->Unit : QString()) + u']';
}

} // namespace korvane::recorder
