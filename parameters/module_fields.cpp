/*
 * Converts the module page's texts to stored numbers and back, words its hints and clears the
 * module error by writing one object. Typed numbers are clamped to the field's limits instead of
 * being refused. Storing and showing a field must use the same base: addresses are hexadecimal in
 * both directions, the other fields decimal.
 */
#include "parameters/module_fields.h"

#include "comm/single_object.h"
#include "shell/core/shared_procedures.h"

#include <cmath>

namespace korvane::parameters {

namespace {

constexpr std::int32_t ModuleErrorKey = 0x210001;
constexpr int HighestModuleType = 3;

struct Limits {
    double low;
    double high;
};

constexpr Limits AxesLimits{0, 3};
constexpr Limits ValueLimits{-32768, 32767};
constexpr Limits AddressLimits{0, 0x2FF};
constexpr Limits GainLimits{0, 31};

std::int32_t clampedNumber(double number, Limits limits)
{
    // Clamping comes first so that a huge number cannot overflow the conversion. The limits are
    // whole numbers, so rounding stays inside them; by default halves go to the even neighbour,
    // 2.5 to 2 and 3.5 to 4.
    return static_cast<std::int32_t>(std::nearbyint(shell::Clamp(number, limits.low, limits.high)));
}

} // namespace

std::uint8_t axesNumberOf(const QString& text)
{
    return static_cast<std::uint8_t>(clampedNumber(shell::LeadingNumber(text), AxesLimits));
}

void storeAnalogField(shell::AnalogOutPar& output, AnalogField field, const QString& text)
{
    switch (field) {
    case AnalogField::Value:
        output.Value = clampedNumber(shell::LeadingNumber(text), ValueLimits);
        break;
    case AnalogField::Address:
        // The prefix has the digits read as hexadecimal: 1F is stored as 31, and 400 is cut to
        // 2FFh.
        output.Adress = clampedNumber(shell::LeadingNumber(QStringLiteral("&H") + text), AddressLimits);
        break;
    case AnalogField::Gain:
        output.Gain = clampedNumber(shell::LeadingNumber(text), GainLimits);
        break;
    }
}

QString analogFieldText(const shell::AnalogOutPar& output, AnalogField field)
{
    switch (field) {
    case AnalogField::Value: return QString::number(output.Value);
    case AnalogField::Address: return shell::FormatHex(output.Adress);
    case AnalogField::Gain: return QString::number(output.Gain);
    }
    return {};
}

QString axesNumberHint(std::uint8_t device)
{
    return QStringLiteral("Device value: %1  Limit: 0 - 3").arg(static_cast<int>(device));
}

QString analogFieldHint(const shell::AnalogOutPar& device, AnalogField field)
{
    switch (field) {
    case AnalogField::Value:
        return QStringLiteral("Device value: %1  Limit: -32768 - 32767").arg(device.Value);
    case AnalogField::Address:
        // The hint names 00h - FFh, although addresses up to 2FFh are taken.
        return QStringLiteral("Device value: %1h  Limit: 00h - FFh").arg(shell::FormatHex(device.Adress));
    case AnalogField::Gain:
        return QStringLiteral("Device value: %1  Limit: 0 - 31").arg(device.Gain);
    }
    return {};
}

std::optional<int> moduleTypeEntry(std::int32_t modulType)
{
    if (modulType < 0 || modulType > HighestModuleType)
        return std::nullopt;
    // Types 1 to 3 give entries 0 to 2. Type 0 passes the test and gives -1, which differs from
    // the empty result for unknown types.
    return modulType - 1;
}

QString dspVersionText(std::int32_t version)
{
    // Dividing by a floating-point 100 keeps the decimals: 412 becomes 4.12.
    return QString::number(version / 100.0, 'f', 2);
}

bool moduleErrorsClearable(bool online, std::int32_t deviceProfile)
{
    return online && deviceProfile != 0;
}

std::optional<std::int32_t> ClearModuleErrors(bool online, std::int32_t deviceProfile)
{
    // The test is repeated here, so a call in the wrong state writes nothing. An empty result
    // means no attempt was made; otherwise it is the write's own result, 0 for success.
    if (!moduleErrorsClearable(online, deviceProfile))
        return std::nullopt;
    return comm::WriteObject(ModuleErrorKey, 0.0);
}

} // namespace korvane::parameters
