#pragma once
// The start-up window's ten values of an axis as its text boxes show and
// store them: torque set value and torque limit in 0.1 %, shown in percent;
// velocity and the six steps in rpm (a step of -1 is not used and shows
// empty); the time per step in 0.1 s, shown in seconds. Numbers are read and
// written in the user's locale.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace korvane::startup_tuning {

inline constexpr int StartupValueCount = 10;

// The user's locale without group separators: the boxes' numbers.
QLocale startupLocale();

// The number a box's text stands for; none for text that is no number
// ("nan" and "inf" are none).
std::optional<double> startupNumber(const QString& text);

// The box text of value k.
QString startupValueText(int k, std::int32_t value);
// The value a box text of value k stores: clamped to its range, rounded to
// the nearest integer (halves to even); text that is no number counts as 0.
std::int32_t storedStartupValue(int k, const QString& text);
// What Ctrl+PageUp adds to the number a box of value k shows.
double startupValueStep(int k);

} // namespace korvane::startup_tuning
