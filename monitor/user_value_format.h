#pragma once
// How a numeric user value is shown: the number formatted with the entry's
// pattern, in the style of the Basic format patterns the workspace files
// carry ("0", "0.00", "#,##0.0", "0.00E+00", "0.0 %", sections for negative
// and zero values separated by ";").

#include <QString>

namespace korvane::monitor {

// Supported in a pattern: the placeholders 0 (a digit, shown as 0 when there
// is none) and # (a digit, shown only when there is one), the first "." as the
// decimal point, "," between integer placeholders for thousands grouping,
// "%" (the number times 100), E+ E- e+ e- followed by placeholders for the
// exponent, "\x" and "text" for literal characters, and up to three sections
// (positive; negative; zero). Every other character is shown as it is. The
// named formats "General Number", "Fixed", "Standard", "Percent" and
// "Scientific" are understood. Halves round away from zero. An empty pattern,
// and a number that is not finite, give the number's plain text.
QString FormatUserValue(double value, const QString& pattern);

// The number in its shortest general form, at most 15 significant digits
// ("1", "0.5", "1E+20").
QString GeneralNumberText(double value);

} // namespace korvane::monitor
