#pragma once
// Adding and deleting entries of the user value lists. The read-writeable
// list has a twin in the device image that must stay index for index with
// it, because the send and the upload pair the two by position.

#include "shell/core/workspace_data.h"

namespace korvane::monitor {

// A new entry: no name and unit, the number 0, object key 0x100000, a
// number, "Not safe" / "Slow", factor 1, format "0".
shell::UserPar NewUserValue();

// Inserts a new entry behind the entry shown in grid row `currentRow` (row r
// shows entry r - 1; row 0, the header, puts it at the top). With a device
// list, the device list is sized like the list and moves with it; its new
// element's Value is the number 0. Returns the row that shows the new entry.
int AddUserValue(shell::UserParList& list, shell::UserParList* device, int currentRow);

// Removes the entry shown in grid row `currentRow` (and the device element at
// the same index). A row that shows no entry removes nothing. Returns whether
// an entry was removed.
bool DeleteUserValue(shell::UserParList& list, shell::UserParList* device, int currentRow);

} // namespace korvane::monitor
