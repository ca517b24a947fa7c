#pragma once
// Single-object read and write with their records in the SDO error list.
// The kind of transfer follows the field: texts go as strings (SDOSTimeOut),
// everything else as a 32-bit value (SDOVTimeOut). A negative time-out means
// the default.

#include <QString>
#include <QVariant>

#include <cstdint>

namespace korvane::comm {

// Run-time error number of a value that does not fit its field.
// Longest text the single-object transfers carry.
inline constexpr int TextBufferLength = 255;
// Read-back differs from the value written.
inline constexpr std::int32_t OverflowCode = 4096;

// The field is always assigned: 0 or "" when the read failed. A value that
// does not fit the field leaves it as it was (recorded as a run-time error).
std::int32_t ReadObject(std::int32_t key, QString& field, double timeout = -1);
std::int32_t ReadObject(std::int32_t key, std::int32_t& field, double timeout = -1);
std::int32_t ReadObject(std::int32_t key, std::int16_t& field, double timeout = -1);
std::int32_t ReadObject(std::int32_t key, std::uint8_t& field, double timeout = -1);
// A user value: a text when it holds one, else a number.
std::int32_t ReadObject(std::int32_t key, QVariant& field, double timeout = -1);

// Writes only when `device` is absent or differs from the value, then reads
// the object back into `device`. Result: the read-back's result when it ran,
// else the write's.
std::int32_t WriteObject(std::int32_t key, const QString& value, QString* device = nullptr, double timeout = -1);
std::int32_t WriteObject(std::int32_t key, double value, std::int32_t* device, double timeout = -1);
std::int32_t WriteObject(std::int32_t key, double value, std::int16_t* device, double timeout = -1);
std::int32_t WriteObject(std::int32_t key, double value, std::uint8_t* device, double timeout = -1);
std::int32_t WriteObject(std::int32_t key, double value, double timeout = -1);
std::int32_t WriteObject(std::int32_t key, const QVariant& value, QVariant* device, double timeout = -1);

} // namespace korvane::comm
