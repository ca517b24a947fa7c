#pragma once
// Whether a device answers at a node-ID and what it is.

#include <QString>

#include <cstdint>

namespace korvane::comm {

// How a probe ended.
enum class ProbeEnd {
    Found,
    NoAnswer,           // nothing answered what reached the node
    RequestNotSent,     // the bus carried no request of ours: the node may be there
    DeviceTypeUnread,   // something answered, but the device type was not read
};
struct ProbeOutcome {
    ProbeEnd end = ProbeEnd::NoAnswer;
    std::int32_t sdoResult = 0;   // of the device-type read, for DeviceTypeUnread
};

// Opens the adapter for node n, listens for its guarding answer and reads its
// device type and name. Result: the name (255 characters, NUL-padded; all NUL
// when the name read failed), or "" when no device answered; `outcome`, when
// given, tells why. A failed probe reopens the adapter for the workspace node
// while online.
QString ProbeNode(std::int16_t node, ProbeOutcome* outcome = nullptr);
// What the user is told of a probe that found nothing.
QString ProbeFailureText(std::int16_t node, const ProbeOutcome& outcome);

// 100 or 101 when the connected node is a supported module, else 0.
std::int32_t IsDevicePresent();
// True when the connected node answered its device-type read; sets
// DeviceProfile, and `deviceType` (when given) to the type read.
bool CheckDevice(std::int32_t* deviceType = nullptr);

// The text without the characters of code 0 to 15.
QString RemoveControlChars(const QString& text);

} // namespace korvane::comm
