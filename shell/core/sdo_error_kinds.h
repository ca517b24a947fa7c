#pragma once
// What an entry of the SDO error list records: the kinds the error window
// tells apart. The list itself is the device communication's; the shell
// names a kind when it records a failure of its own.

#include <cstdint>

namespace korvane::shell {

enum SdoErrorKind : std::int32_t {
    SdoErrorRuntime = -1,
    SdoErrorWrite = 0,
    SdoErrorRead = 1,
    SdoErrorOverflow = 2,
    SdoErrorInstall = 3,
    SdoErrorBaudrate = 4,
    // An axis whose off reply did not come; the value is the axis number 1..3.
    SdoErrorSwitchOff = 6,
};

} // namespace korvane::shell
