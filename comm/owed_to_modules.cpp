#include "comm/owed_to_modules.h"

#include "comm/sdo_error_list.h"
#include "comm/single_object.h"
#include "shell/core/sdo_error_kinds.h"

#include <algorithm>
#include <optional>

namespace korvane::comm {

namespace {

// The module's digital outputs, active low: bit n set while axis n + 1 is disabled.
constexpr std::int32_t DigitalOutputsKey = 0x210004;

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

// The writes let events run, and what runs may owe more: the list is
// looked up again after each, never held across one.
bool written(const ProtectionWrites& writes)
{
    bool all = true;
    for (const auto& [key, value] : writes)
        all = WriteObject(key, value) == 0 && all;
    return all;
}

bool payProtection(const std::optional<AdapterOpening>& at, int axis)
{
    const Owed* o = find(at, axis);
    if (!o || o->protection.empty())
        return true;
    const ProtectionWrites writes = o->protection;
    if (!written(writes))
        return false;
    if (Owed* paid = find(at, axis); paid && paid->protection == writes)
        paid->protection.clear();
    return true;
}

// Reads the module's outputs: an axis still on is sent its disable, one off is let go.
void payDisable(const std::optional<AdapterOpening>& at, int axis)
{
    const Owed* o = find(at, axis);
    if (!o || !o->disable)
        return;
    AxisCommand command = *o->disable;
    std::int32_t outputs = 0;
    if (ReadObject(DigitalOutputsKey, outputs) != 0)
        return;
    Owed* owed = find(at, axis);
    if (!owed || !owed->disable)
        return;
    if (outputs >> axis & 1)
        owed->disable.reset();
    else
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
