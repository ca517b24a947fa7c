/*
 * Turns the text of an option box into a number within the row's bounds and back into text. The
 * conversion functions look up bounds and format by row in optionRow(); ResizeErrorList() stands
 * apart and works only on the list it is given.
 */
#include "shell/windows/options_rules.h"

#include "shell/core/shared_procedures.h"

#include <cmath>

namespace korvane::shell {

const OptionRow& optionRow(int row)
{
    static const std::array<OptionRow, kOptionRowCount> rows = {{
        {0, 0, 0, false, 0},          // viewer path
        {0.01, 1, 3, false, 0.1},     // RefreshTime
        {0.1, 5, 3, false, 2.0},      // SDOSTimeOut
        {0.1, 5, 3, false, 0.5},      // SDOVTimeOut
        {1, 500, 0, true, 100},       // SDOErrorListSize
        {1, 127, 0, true, 64},        // MaxNumOfNodes
        {0.1, 10, 3, false, 1.0},     // NMTTimeOut
        {0.1, 10, 3, false, 7.0},     // NMTTimeOutReset
    }};
    return rows[static_cast<size_t>(row)];
}

double optionValue(int row, const QString& text)
{
    return optionRow(row).leadingNumber ? LeadingNumber(text) : SafeCDbl(text);
}

QString formatOptionValue(int row, double value)
{
    const int decimals = optionRow(row).decimals;
    if (decimals == 0)
        return QString::number(static_cast<long long>(std::nearbyint(value)));
    return QString::number(value, 'f', decimals);
}

QString validateOptionText(int row, const QString& text)
{
    const OptionRow& r = optionRow(row);
    // For row 1 the text "2" is clamped to the upper bound 1 and comes back as "1.000".
    return formatOptionValue(row, Clamp(optionValue(row, text), r.low, r.high));
}

void ResizeErrorList(SdoErrorServices& list, std::int32_t newCapacity, std::int32_t& lastListSize)
{
    if (newCapacity == lastListSize)
        return;
    // The old size is passed on before lastListSize is overwritten, so the two steps can't be
    // swapped.
    list.resizeList(lastListSize, newCapacity);
    lastListSize = newCapacity;
}

} // namespace korvane::shell
