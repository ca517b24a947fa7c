#pragma once
// The protected records a new database starts with: the motor and drive types
// that the VOK modules are delivered with, so that a new user can commission
// a module before entering types of his own.

#include "databases/type_database.h"

#include <vector>

namespace korvane::databases {

std::vector<TypeRecord> seedRecords(const TypeSchema& schema);

} // namespace korvane::databases
