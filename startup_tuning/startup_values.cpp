/*
 * Converts an axis's stored integers to box text and back. Both directions share one locale and
 * one mark for unused steps, so the text of a value within its range reads back as that value. An
 * entry is trimmed, parsed, scaled and then limited, and storing does not refuse any text.
 */
#include "startup_tuning/startup_values.h"

#include "shell/core/shared_procedures.h"
#include "startup_tuning/startup_pdo_cycle.h"
#include "startup_tuning/startup_step_response.h"

#include <algorithm>
#include <cmath>

namespace korvane::startup_tuning {

namespace {

// Values shown in tenths.
bool inTenths(int k)
{
    return k == TorqueSetValue || k == TorqueLimitValue || k == StepResponse::TimePerStep;
}

bool isStep(int k) { return k >= StepResponse::FirstStep && k <= StepResponse::LastStep; }

std::int32_t fit(double value, double low, double high)
{
    // Clamping comes first because casting a double beyond the 32-bit range is undefined.
    return static_cast<std::int32_t>(std::nearbyint(std::clamp(value, low, high)));
}

} // namespace

QLocale startupLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

std::optional<double> startupNumber(const QString& text) { return shell::LocaleNumber(text, startupLocale()); }

QString startupValueText(int k, std::int32_t value)
{
    if (isStep(k) && value == StepResponse::UnusedStep)
        return {};
    if (inTenths(k))
        return startupLocale().toString(value / 10.0, 'f', 1);
    return startupLocale().toString(value);
}

std::int32_t storedStartupValue(int k, const QString& text)
{
    const QString trimmed = text.trimmed();
    // Must precede the parsing, which would turn an empty box into 0, a used step of 0 rpm.
    if (isStep(k) && trimmed.isEmpty())
        return StepResponse::UnusedStep;
    const double number = startupNumber(trimmed).value_or(0.0);
    // 12.34 gives 123.4, stored as 123 and shown with one decimal as 12.3.
    if (k == TorqueSetValue)
        return fit(number * 10.0, -1000.0, 1000.0);
    // The sign is dropped: -2.5 becomes 25 tenths.
    if (k == StepResponse::TimePerStep)
        return fit(std::abs(number) * 10.0, 0.0, 10000.0);
    if (k == TorqueLimitValue)
        return fit(std::abs(number) * 10.0, 0.0, 1000.0);
    return fit(number, -32767.0, 32767.0);
}

double startupValueStep(int k)
{
    if (k == TorqueSetValue || k == TorqueLimitValue)
        return 10.0;
    return k == StepResponse::TimePerStep ? 0.5 : 50.0;
}

} // namespace korvane::startup_tuning
