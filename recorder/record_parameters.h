#pragma once
// The rules of the record parameter dialog: three boxes for the run (takes,
// trigger cycle, take length), the trigger variable with its edge and level.
// Every value is stored as soon as its box is left; refreshing a box shows the
// stored value and stores it back through the same rules, so opening the
// dialog brings the values into their ranges.

#include "recorder/message_definitions.h"
#include "recorder/recorder_state.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace korvane::recorder {

class RecordParameters {
public:
    enum Box { RecordsBox = 1, CycleBox = 2, RecordTimeBox = 3, TriggerLevelBox = 4 };

    RecordParameters(RecordSetup& setup, RecMsgDefinitions& definitions) : setup_(setup), definitions_(definitions) {}

    // Validates the text of a box: stores the value and returns the text the
    // box then shows.
    QString validate(int box, const QString& text);
    // The box's stored value shown and validated again.
    QString refresh(int box);

    // The names of the current definition's values, in order (the trigger list).
    QStringList triggerNames() const;
    // The trigger variable, null when the current definition has none at TriggerSel.
    RecMsgValue* triggerVariable() const;
    // The trigger variable's place in the definition's values.
    std::int32_t triggerSelection() const { return setup_.TriggerSel; }
    void chooseTrigger(std::int32_t valueIndex);
    void chooseEdge(std::int32_t edge);
    // "[" unit "]" of the trigger variable; "[]" without one.
    QString triggerUnitText() const;

private:
    RecordSetup& setup_;
    RecMsgDefinitions& definitions_;
};

} // namespace korvane::recorder
