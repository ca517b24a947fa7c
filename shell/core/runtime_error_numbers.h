#pragma once
// The run-time error numbers the error dialog and the SDO error list show.

namespace korvane::shell {

enum RuntimeErrorNumber : int {
    InvalidProcedureCall = 5,
    OverflowError = 6,
    SubscriptError = 9,
    TypeMismatch = 13,
    FileAccessError = 75,
};

} // namespace korvane::shell
