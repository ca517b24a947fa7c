#pragma once
// Brings the type databases into the program at start: both tables opened
// (created with their protected records on a fresh system) in the user's
// data folder, and the motor and drive file downloads handed to the device
// communication, whose download of all parameters calls them.

namespace korvane::databases {

void installTypeDatabases();

} // namespace korvane::databases
