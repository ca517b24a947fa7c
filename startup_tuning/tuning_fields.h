#pragma once
// The 25 parameter fields of the tuning window without their widgets: the
// setting each shows, the object of the axis it is read from and written to,
// its scaling, range, format and step, and the field handler's work on the
// settings (read, take an entry, step, change the sign) and what it shows.

#include "startup_tuning/tuning_settings.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace korvane::startup_tuning {

class TuningLink;

inline constexpr int TuningFieldCount = 25;

// The pending action of a field.
enum FieldAction : std::int32_t {
    ReadAction = -1,      // read the value from the device, then show it
    RestAction = 0,       // nothing pending
    TakeAction = 1,       // take the text as the value and write it
    StepUpAction = 2,
    StepDownAction = 3,
    SignAction = 4,       // change the sign (the others: send the value again)
};

// When a taken entry is written to the device.
enum class FieldWrite {
    Never,       // it travels in the process-data command
    Connected,   // whenever a device is connected
    InMode0,     // while process data are active in that mode
    InMode1,
    InMode2,
};

// How a field's partner value moves with a step of the field.
enum class PartnerStep {
    None,
    WhenAboveZero,   // by the same step while above 0
    WhenEqual,       // when it equalled the field's value before the step
};

struct TuningField {
    std::int32_t TuningSettings::*value;
    std::int32_t key;   // the object of the first axis; 0 for none
    FieldWrite write;
    double factor;      // raw value per entered unit
    bool ranged;
    std::int32_t low;
    std::int32_t high;
    int decimals;       // 0 shows the integer, else the value / factor with these decimals
    double step;
    bool signChange;
    bool strictNumber;  // text that is no number is refused, not taken as 0
    // The partner value the field writes after its own and shows in the partner field.
    int partner;        // -1 for none
    std::int32_t TuningSettings::*partnerValue;
    std::int32_t partnerKey;
    PartnerStep partnerStep;
};

// The field as it stands for the velocity/torque choice (field 4 shows the
// velocity while veltrqmode is 0, else the torque).
const TuningField& tuningField(int field, std::int32_t veltrqmode);

// The value a field's text stands for: the text times the factor, within
// the 32-bit range, rounded half to even. Nothing for text that is no
// number in a field that refuses it; other fields take it as 0.
std::optional<std::int32_t> enteredValue(const TuningField& field, const QString& text);

// What a field action did to the field's value.
enum class FieldOutcome {
    Kept,   // nothing: no device, a failed read, a refused entry
    Set,    // read from the device, or set by an entry, a step or a sign change
    Busy,   // not read: a transfer further down the call stack holds the SDO channel
};

// The field handler's work on the value for actions -1 to 4; `link` is
// null while no device is connected.
FieldOutcome applyFieldAction(int field, std::int32_t action, const QString& text, TuningSettings& settings,
                              const TuningLink* link);

// What a field shows after its value was limited to the field's range (the
// limited value is stored).
struct FieldTexts {
    QString text;
    int partner = -1;   // the partner field and its text
    QString partnerText;
    QString unit;       // the unit caption of field 4; empty for the others
};
FieldTexts showField(int field, TuningSettings& settings);

} // namespace korvane::startup_tuning
