/*
 * Works the parameter fields from a table of descriptions: applyFieldAction changes a field's
 * number in the settings, and showField turns it into text. Showing must follow a change, since
 * entries, steps and sign changes are held only to the 32-bit range and the field's own range is
 * applied when it is shown. Field 4 has two descriptions, chosen on each call by the
 * velocity/torque setting. Only reads and taken entries use the link; steps and sign changes alter
 * the settings alone.
 */
#include "startup_tuning/tuning_fields.h"

#include "comm/sdo_procedures.h"
#include "shell/core/shared_procedures.h"
#include "startup_tuning/tuning_link.h"

#include <array>
#include <cmath>
#include <limits>

namespace korvane::startup_tuning {

namespace {

using S = TuningSettings;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr double kTorqueFactor = 327.67;   // 32767 = 100 %
constexpr double kLimitFactor = 1.27;      // 127 = 100 %

// Integer fields without a range of their own, where text that is no number counts as 0.
constexpr TuningField plain(std::int32_t S::*value, std::int32_t key, FieldWrite write, double step,
                            bool signChange = false)
{
    return {value, key, write, 1, false, 0, 0, 0, step, signChange, false, -1, nullptr, 0, PartnerStep::None};
}
// Gains refuse text that is no number, so a typing error does not write 0 to the device. The
// partner, where given, is a second gain that is written along with this one.
constexpr TuningField gain(std::int32_t S::*value, std::int32_t key, int partner = -1,
                           std::int32_t S::*partnerValue = nullptr, std::int32_t partnerKey = 0,
                           PartnerStep partnerStep = PartnerStep::None)
{
    return {value,   key,          FieldWrite::Connected, 1,          false,      0, 0, 0, 1, false, true,
            partner, partnerValue, partnerKey,            partnerStep};
}
// Low, high and step are raw: a step of 4 is about 3.1 %. 40 entered gives 50.8, stored as 51 and
// shown as 40.2.
constexpr TuningField torqueLimit(std::int32_t S::*value)
{
    return {value, 0x201105, FieldWrite::Never, kLimitFactor, true, 0, 127, 1, 4, false, false, -1, nullptr, 0,
            PartnerStep::None};
}
// An entry is not held to this range at once: 40000 rpm stays stored until showField makes it
// 32767.
constexpr TuningField ranged(std::int32_t S::*value, std::int32_t key, std::int32_t low, std::int32_t high,
                             double step, bool signChange)
{
    return {value, key, FieldWrite::Never, 1, true, low, high, 0, step, signChange, false, -1, nullptr, 0,
            PartnerStep::None};
}

// Indexed by the field number.
const std::array<TuningField, TuningFieldCount> kFields{{
    gain(&S::allmodeKF1, 0x20100A, 1, &S::allmodeKF2, 0x20100B, PartnerStep::WhenAboveZero),
    gain(&S::allmodeKF2, 0x20100B),
    gain(&S::allmodePgain, 0x20100C, 22, &S::allmodePgainOff, 0x20101B, PartnerStep::WhenEqual),
    gain(&S::allmodeIgain, 0x20100D, 23, &S::allmodeIgainOff, 0x20101C, PartnerStep::WhenEqual),
    ranged(&S::mode0vel, 0x201104, -32767, 32767, 50, true),
    torqueLimit(&S::mode0TrqLim),
    plain(&S::mode0refpos, 0, FieldWrite::Never, 65536, true),
    plain(&S::mode1pos, 0x201102, FieldWrite::Never, 65536, true),
    ranged(&S::mode1vel, 0, -32767, 32767, 50, true),
    plain(&S::mode1Acc, 0x201106, FieldWrite::InMode1, 5),
    plain(&S::mode1dec, 0x201107, FieldWrite::InMode1, 5),
    plain(&S::mode1Pgain, 0x201108, FieldWrite::InMode1, 5),
    torqueLimit(&S::mode1TrqLim),
    plain(&S::mode1filtm, 0x20110E, FieldWrite::InMode1, 1),
    plain(&S::mode1postol, 0x201103, FieldWrite::InMode1, 50),
    plain(&S::mode2pos, 0x201102, FieldWrite::Never, 65536, true),
    ranged(&S::mode2velscale, 0x20110B, 0, 100, 5, false),
    ranged(&S::mode2vel, 0x20110C, 0, 255, 50, false),
    torqueLimit(&S::mode2TrqLim),
    plain(&S::mode2postol, 0x201103, FieldWrite::InMode2, 50),
    plain(&S::mode2dyntm, 0x20110D, FieldWrite::InMode2, 10),
    plain(&S::mode0filtm, 0x20110E, FieldWrite::InMode0, 1),
    gain(&S::allmodePgainOff, 0x20101B),
    gain(&S::allmodeIgainOff, 0x20101C),
    plain(&S::mode1SwitchTime, 0x201110, FieldWrite::InMode1, 5),
}};

// Field 4 while the torque command is chosen.
const TuningField kTorqueCommand{&S::mode0trq, 0x201104, FieldWrite::Never, kTorqueFactor, true, -32767, 32767, 2,
                                 1638.35, true, false, -1, nullptr, 0, PartnerStep::None};

// The torque variant steps by 1638.35 raw, which is 5 %: one step up from 0 stores 1638 and shows
// 5.00.
constexpr int kCommandField = 4;

// Within the 32-bit range (without its lowest value), rounded half to even.
std::int32_t toValue(double number)
{
    // Limiting before the cast keeps the conversion defined, and the symmetric range lets a result
    // be negated without overflow.
    return static_cast<std::int32_t>(std::nearbyint(shell::Clamp(number, -double(kMax), double(kMax))));
}

// The null test stands first, so a caller may use the link once this gives true.
bool writesNow(const TuningField& f, const TuningSettings& s, const TuningLink* link)
{
    if (link == nullptr)
        return false;
    switch (f.write) {
    case FieldWrite::Never: return false;
    case FieldWrite::Connected: return true;
    case FieldWrite::InMode0: return s.SelectedMode == 0;
    case FieldWrite::InMode1: return s.SelectedMode == 1;
    case FieldWrite::InMode2: return s.SelectedMode == 2;
    }
    return false;
}

// The partner goes first, as WhenEqual compares it with the value before the step: 100 and 100
// both become 101, while a partner of 80 stays. With the order reversed, equal values would drift
// apart.
void step(const TuningField& f, TuningSettings& s, double by)
{
    std::int32_t& value = s.*f.value;
    if (f.partner >= 0) {
        std::int32_t& partner = s.*f.partnerValue;
        const bool moves = f.partnerStep == PartnerStep::WhenAboveZero ? partner > 0 : partner == value;
        if (moves)
            partner = toValue(partner + by);
    }
    value = toValue(value + by);
}

QString valueText(const TuningField& f, std::int32_t value)
{
    // Fields without decimals have factor 1, so the stored number is also the entered one.
    if (f.decimals == 0)
        return QString::number(value);
    return QString::number(value / f.factor, 'f', f.decimals);
}

} // namespace

const TuningField& tuningField(int field, std::int32_t veltrqmode)
{
    if (field == kCommandField && veltrqmode != 0)
        return kTorqueCommand;
    // Throws for a number outside 0 to 24.
    return kFields.at(static_cast<std::size_t>(field));
}

std::optional<std::int32_t> enteredValue(const TuningField& field, const QString& text)
{
    double number = 0;
    if (field.strictNumber) {
        // The C locale expects a decimal point, whatever the user's language.
        const std::optional<double> typed = shell::LocaleNumber(text, QLocale::c());
        if (!typed)
            return std::nullopt;
        number = *typed;
    } else {
        number = shell::SafeCDbl(text);
    }
    return toValue(number * field.factor);
}

FieldOutcome applyFieldAction(int field, std::int32_t action, const QString& text, TuningSettings& s,
                              const TuningLink* link)
{
    const TuningField& f = tuningField(field, s.mode0veltrqmode);
    switch (action) {
    case ReadAction: {
        // Fields 6 and 8 have no object, so a read leaves their settings as they are.
        if (link == nullptr || f.key == 0)
            return FieldOutcome::Kept;
        const std::int32_t result = link->readResult(f.key, s.*f.value);
        // Only a busy channel is told apart; other errors give Kept.
        return result == 0 ? FieldOutcome::Set : result == comm::SdoChannelBusy ? FieldOutcome::Busy : FieldOutcome::Kept;
    }
    case TakeAction: {
        const auto entered = enteredValue(f, text);
        if (!entered)
            return FieldOutcome::Kept;
        // Stored whether or not a write follows: field 9 taken while mode 0 is selected changes
        // the setting only, and the outcome is still Set.
        s.*f.value = *entered;
        if (writesNow(f, s, link)) {
            link->writeRead(f.key, s.*f.value);
            if (f.partner >= 0)
                link->writeRead(f.partnerKey, s.*f.partnerValue);
        }
        return FieldOutcome::Set;
    }
    case StepUpAction: step(f, s, f.step); return FieldOutcome::Set;
    case StepDownAction: step(f, s, -f.step); return FieldOutcome::Set;
    case SignAction:
        if (!f.signChange)
            return FieldOutcome::Kept;
        // Negated as a double because the lowest 32-bit integer has no positive counterpart; it
        // becomes 2147483647.
        s.*f.value = toValue(-double(s.*f.value));
        return FieldOutcome::Set;
    default: return FieldOutcome::Kept;
    }
}

FieldTexts showField(int field, TuningSettings& s)
{
    const TuningField& f = tuningField(field, s.mode0veltrqmode);
    std::int32_t& value = s.*f.value;
    // Limits apply to the stored number, before the division by the factor: 200 in a torque limit
    // becomes 127 and shows 100.0.
    if (f.ranged)
        value = shell::Clamp(value, f.low, f.high);
    FieldTexts shown;
    shown.text = valueText(f, value);
    if (f.partner >= 0) {
        shown.partner = f.partner;
        shown.partnerText = QString::number(s.*f.partnerValue);
    }
    if (field == kCommandField)
        shown.unit = s.mode0veltrqmode == 0 ? QStringLiteral("[rpm]") : QStringLiteral("[0..100%]");
    return shown;
}

} // namespace korvane::startup_tuning
