#include "comm/owed_to_modules.h"

#include "comm/can_adapter.h"
#include "comm/module_outputs.h"
#include "comm/sdo_error_list.h"
#include "comm/sdo_procedures.h"
#include "comm/single_object.h"
#include "shell/core/sdo_error_kinds.h"

#include <algorithm>
#include <optional>

namespace korvane::comm {

namespace {

struct Owed {
    AdapterOpening at;
    int axis = 0;
    std::optional<AxisCommand> disable;
    ProtectionWrites protection;
    bool paid() const { return !disable && protection.empty(); }
};

std::vector<Owed>& allOwed()
{
    static std::vector<Owed> owed;
    return owed;
}

// The connection the adapter is open at now, when it is not a search's.
std::optional<AdapterOpening> openConnection() { return AdapterAtConnection() ? LastConnection() : std::nullopt; }

Owed* find(const std::optional<AdapterOpening>& at, int axis)
{
    if (!at)
        return nullptr;
    std::vector<Owed>& owed = allOwed();
    const auto it = std::find_if(owed.begin(), owed.end(), [&](const Owed& o) { return o.at == *at && o.axis == axis; });
    return it == owed.end() ? nullptr : &*it;
}

// What is owed for `axis` at the last connection; none before the adapter was ever opened.
Owed* entryAtLastConnection(int axis)
{
    const std::optional<AdapterOpening> at = LastConnection();
    if (!at)
        return nullptr;
    if (Owed* o = find(at, axis))
        return o;
    return &allOwed().emplace_back(Owed{*at, axis, std::nullopt, {}});
}

void erasePaid() { std::erase_if(allOwed(), [](const Owed& o) { return o.paid(); }); }

// The module's answer when an object it does not have is asked for.
constexpr std::uint32_t NoObjectAbort = 0x06020000;
constexpr std::uint32_t NoSubindexAbort = 0x06090011;

enum class Scale { Off, Settled, Missing, Unknown };

// What the module at the connection holds of a load-level scale: a negative
// one is held off, one it has put back itself (a reset, another module at
// the node) is settled.
Scale scaleHeld(std::int32_t key, std::int32_t& held)
{
    const std::int32_t r = ReadObject(key, held);
    if (r == 0)
        return held < 0 ? Scale::Off : Scale::Settled;
    if (r == SDO_ERR_ABORTED) {
        const std::uint32_t code = LastAbortCode(key);
        if (code == NoObjectAbort || code == NoSubindexAbort)
            return Scale::Missing;
    }
    return Scale::Unknown;
}

enum class PutBack { Done, LetGo, NotYet };

// A scale put back as the module at the connection holds it now: one held
// off is written back at its own size, one settled needs nothing, one the
// module has no object for (a module with fewer axes at the node) is let go.
// One that cannot be read or written is not put back yet.
PutBack putBack(std::int32_t key)
{
    std::int32_t held = 0;
    switch (scaleHeld(key, held)) {
    case Scale::Settled: return PutBack::Done;
    case Scale::Missing: return PutBack::LetGo;
    case Scale::Off: return WriteObject(key, -static_cast<double>(held)) == 0 ? PutBack::Done : PutBack::NotYet;
    case Scale::Unknown: break;
    }
    return PutBack::NotYet;
}

// Each owed scale on its own (a debt may be half paid), a scale let go named.
// The reads and writes let events run, and what runs may owe more: the list
// is looked up again after each, never held across one.
bool payProtection(const std::optional<AdapterOpening>& at, int axis)
{
    const Owed* o = find(at, axis);
    if (!o || o->protection.empty())
        return true;
    const ProtectionWrites writes = o->protection;
    ProtectionWrites left = writes;
    for (const auto& write : writes) {
        const std::int32_t key = write.first;
        const PutBack put = putBack(key);
        Owed* owed = find(at, axis);
        if (!owed)
            return true;
        if (owed->protection != left)
            return false;
        if (put == PutBack::NotYet)
            continue;
        if (put == PutBack::LetGo)
            AddSdoError(key, ProtectionLetGo, shell::SdoErrorWrite, 0, at->node);
        std::erase_if(owed->protection, [key](const auto& write) { return write.first == key; });
        left = owed->protection;
    }
    return left.empty();
}

// Reads the module's outputs: an axis they show off is let go. One they show
// on, or outputs that cannot be read, is sent its disable, owed on until a
// read shows the axis off.
void payDisable(const std::optional<AdapterOpening>& at, int axis)
{
    const Owed* o = find(at, axis);
    if (!o || !o->disable)
        return;
    const std::optional<bool> off = OutputsShowAxisOff(axis);
    Owed* owed = find(at, axis);
    if (!owed || !owed->disable)
        return;
    if (off == true) {
        owed->disable.reset();
        return;
    }
    AxisCommand command = *owed->disable;
    WriteDisablingCommand(static_cast<std::int16_t>(ObjRxPdo1 + axis), command.data());
}

} // namespace

void oweDisable(int axis, const AxisCommand& disabling)
{
    if (Owed* o = entryAtLastConnection(axis)) {
        AxisCommand command = disabling;
        command[0] = static_cast<std::uint8_t>(command[0] & ~AxisEnableBit);
        o->disable = command;
    }
}

void oweProtection(int axis, ProtectionWrites writes)
{
    if (Owed* o = entryAtLastConnection(axis))
        o->protection = std::move(writes);
    erasePaid();
}

void takeOverDisable(int axis)
{
    if (Owed* o = find(openConnection(), axis))
        o->disable.reset();
    erasePaid();
}

void takeOverProtection(int axis)
{
    if (Owed* o = find(openConnection(), axis))
        o->protection.clear();
    erasePaid();
}

bool putScaleBack(std::int32_t key)
{
    const PutBack put = putBack(key);
    if (put == PutBack::LetGo)
        AddSdoError(key, ProtectionLetGo, shell::SdoErrorWrite, 0, adapter().CanNodeId);
    return put != PutBack::NotYet;
}

bool disableOwed(int axis)
{
    const Owed* o = find(openConnection(), axis);
    return o && o->disable;
}

bool protectionOwed(int axis)
{
    const Owed* o = find(openConnection(), axis);
    return o && !o->protection.empty();
}

bool anythingOwed()
{
    const std::optional<AdapterOpening> at = openConnection();
    return at && std::any_of(allOwed().begin(), allOwed().end(), [&](const Owed& o) { return o.at == *at; });
}

bool payOwedProtection(int axis)
{
    const bool paid = payProtection(openConnection(), axis);
    erasePaid();
    return paid;
}

void payOwedToTheConnectedModule()
{
    const std::optional<AdapterOpening> at = openConnection();
    if (!at)
        return;
    std::vector<int> axes;
    for (const Owed& o : allOwed())
        if (o.at == *at)
            axes.push_back(o.axis);
    for (int axis : axes) {
        payDisable(at, axis);
        // After the disable: a protection write the module does not answer must not hold a drive up.
        payProtection(at, axis);
    }
    erasePaid();
}

void listOwedProtection()
{
    const std::vector<Owed> owed = allOwed();
    for (const Owed& o : owed)
        for (const auto& [key, value] : o.protection)
            AddSdoError(key, ProtectionOwedAtEnd, shell::SdoErrorWrite, 0, o.at.node);
}

void forgetOwed() { allOwed().clear(); }

} // namespace korvane::comm
