/*
 * Adds and removes entries by shifting the elements behind them, repeating each step on the device
 * list, when there is one, so that equal indexes keep belonging together.
 */
#include "monitor/user_value_lists.h"

#include <algorithm>

namespace korvane::monitor {

shell::UserPar NewUserValue()
{
    shell::UserPar entry;
    entry.Value = 0.0;
    entry.Index = 0x100000;
    entry.Type = 0;
    entry.Safety = 0;
    entry.Factor = 1.0;
    entry.Format = QStringLiteral("0");
    return entry;
}

int AddUserValue(shell::UserParList& list, shell::UserParList* device, int currentRow)
{
    const int count = list.count() + 1;
    // Row 2 of three entries gives index 2, directly behind the entry of row 2, and the function
    // returns row 3.
    const int at = std::clamp(currentRow, 0, count - 1);
    list.resize(count);
    if (device)
        device->resize(count);
    // Runs from the end down, so each element is copied before it is overwritten.
    for (int k = count - 1; k > at; --k) {
        list[k] = list[k - 1];
        if (device)
            (*device)[k] = (*device)[k - 1];
    }
    list[at] = NewUserValue();
    if (device)
        (*device)[at].Value = 0.0;
    return at + 1;
}

bool DeleteUserValue(shell::UserParList& list, shell::UserParList* device, int currentRow)
{
    const int count = list.count();
    if (currentRow < 1 || currentRow > count)
        return false;
    // Brings the device list to the same length first, so that reading k + 1 below stays within
    // it.
    if (device)
        device->resize(count);
    for (int k = currentRow - 1; k < count - 1; ++k) {
        list[k] = list[k + 1];
        if (device)
            (*device)[k] = (*device)[k + 1];
    }
    list.resize(count - 1);
    if (device)
        device->resize(count - 1);
    return true;
}

} // namespace korvane::monitor
