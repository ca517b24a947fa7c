#pragma once
// Putting a number into a field of fixed width. The records keep the widths
// the device objects have (8-bit unsigned, 16/32-bit signed); a value that
// does not fit is an error the caller sees, never a silent wrap.

#include <cmath>
#include <concepts>
#include <limits>
#include <stdexcept>
#include <string>

namespace korvane::shell {

class ValueRangeError : public std::range_error {
public:
    using std::range_error::range_error;
};

// Rounds to the nearest integer (halves to the even neighbour) and checks the
// range of T.
template <std::integral T>
T fitInteger(double value)
{
    const double rounded = std::nearbyint(value);
    if (!std::isfinite(rounded)
        || rounded < static_cast<double>(std::numeric_limits<T>::min())
        || rounded > static_cast<double>(std::numeric_limits<T>::max()))
        throw ValueRangeError("value " + std::to_string(value) + " does not fit its field");
    return static_cast<T>(rounded);
}

template <std::integral T, std::integral S>
T fitInteger(S value)
{
    if (!std::in_range<T>(value))
        throw ValueRangeError("value " + std::to_string(value) + " does not fit its field");
    return static_cast<T>(value);
}

} // namespace korvane::shell
