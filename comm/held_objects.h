#pragma once
// What a window that drives an axis holds of that axis's objects: the
// parameter transfers neither overwrite, nor store, nor copy them while it
// does. The tuning window holds the values it copies into the device image
// each tick; the start-up window the VelocityTorqueMode and the command
// object (VelocityTorqueCom, which a receive PDO may map) of an axis it has
// on, and the load-level scales of an axis whose protection it holds off;
// either window the COB-ID of the receive PDO of an axis it has on, whose
// commands would otherwise miss it, and the COB-ID and transmission type of
// its transmit PDO, without whose replies the window cannot see it off. The
// composition root installs the windows' answer; until then a stand-in
// holds nothing.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace korvane::comm {

enum class HeldBy {
    TuningWindow,        // copied into the device image each tick
    StartupMode,         // the mode of an axis the start-up window has on
    StartupProtection,   // a load-level scale while the start-up window holds the protection off
    StartupCommand,      // the command object of an axis the start-up window has on
    CommandRoute,        // the receive PDO's COB-ID of an axis a window has on
    ReplyRoute,          // the transmit PDO's COB-ID and transmission type of an axis a window has on
};

struct HeldObject {
    std::int32_t key = 0;
    HeldBy by = HeldBy::TuningWindow;
    bool operator==(const HeldObject&) const = default;
};

class HeldObjects {
public:
    virtual ~HeldObjects() = default;
    // What the windows hold of axis `axis` (0 the first) now.
    virtual std::vector<HeldObject> heldOf(int axis) const = 0;
};

// nullptr puts the stand-in back.
void installHeldObjects(const HeldObjects* objects);
const HeldObjects& heldObjects();

// The axes a window can hold objects of.
inline constexpr int HeldAxes = 4;

// Who holds the object `key` of any axis, if anyone.
std::optional<HeldBy> holderOf(std::int32_t key);
// Whether the start-up window holds the load-level protection of axis `axis` off.
bool protectionHeldOff(int axis);

// What written to 0x1010 sub n makes the module store its parameters.
inline constexpr std::int32_t StoreSignature = 0x65766173;   // "save"

// The axes whose load-level protection the start-up window holds off, or
// left off where the connected module may still hold it off (what is owed
// there, comm/owed_to_modules.h, is paid first; a scale that module has put
// back itself, or has no object for, is owed no more), and whose parameters
// a store to `signatureKey` takes: every axis with all
// and with the application parameters (subs 1 and 3), an axis with its own
// (sub 5 + axis).
std::vector<int> protectionOffAxesStoredBy(std::int32_t signatureKey);

// A store of the parameters of `axes` (0 the first) would keep their
// temporary negative load-level scales for good: the message that refuses it.
void refuseStoreWithProtectionOff(const std::vector<int>& axes);

// Codes of the SDO error list for a row the download kept from the device.
inline constexpr std::int32_t KeptForTuningWindow = 0x1001;
inline constexpr std::int32_t KeptForStartupMode = 0x1002;
inline constexpr std::int32_t KeptForStartupProtection = 0x1003;
inline constexpr std::int32_t KeptForStartupCommand = 0x1004;
// A user value row that would store the parameters of an axis whose
// protection is off.
inline constexpr std::int32_t KeptStoreWithProtectionOff = 0x1005;
// A user value row that would move an axis's commands: the receive PDO's
// COB-ID of an axis a window has on, or another node's command identifier
// that the user did not let go out.
inline constexpr std::int32_t KeptCommandRoute = 0x1007;
// A user value row or a workspace value that would move or stop an axis's
// replies: the transmit PDO's COB-ID or transmission type of an axis a window
// has on, or another node's reply identifier that the user did not let go out.
inline constexpr std::int32_t KeptReplyRoute = 0x1009;
std::int32_t keptCode(HeldBy by);

} // namespace korvane::comm
