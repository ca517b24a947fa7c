#pragma once
// The tuning window's own SDO transfers to one axis. Keys name the object of
// the first axis; the link adds the axis. Results are neither recorded in
// the SDO error list nor shown: a failed read leaves its target as it was.

#include <QString>

#include <cstdint>

namespace korvane::startup_tuning {

class TuningLink {
public:
    TuningLink(int axis, double timeout) : axis_(axis), timeout_(timeout) {}

    // True when the value was read into `value`.
    bool read(std::int32_t firstAxisKey, std::int32_t& value) const;
    // The same read with the procedure's result (0 done).
    std::int32_t readResult(std::int32_t firstAxisKey, std::int32_t& value) const;
    // Writes `value`; when that succeeds, reads the device's value back into
    // it. True when the write succeeded, whatever the read-back gave.
    bool writeRead(std::int32_t firstAxisKey, std::int32_t& value) const;
    // A text object without its trailing blanks (at most `length` characters,
    // five times the time-out); empty when the read fails.
    QString readText(std::int32_t firstAxisKey, int length) const;

private:
    std::int32_t key(std::int32_t firstAxisKey) const;

    int axis_;
    double timeout_;
};

} // namespace korvane::startup_tuning
