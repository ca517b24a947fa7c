#include "comm/can_messages.h"

#include "comm/can_adapter.h"
#include "comm/tavlink_api.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <optional>

namespace korvane::comm {

namespace {

using CommandBytes = std::array<std::uint8_t, 8>;
constexpr int AxisCommandObjects = 3;

// Per axis command object: the frames the adapter took last, newest last,
// and a disabling command it refused after them.
struct CommandLog {
    std::deque<CommandBytes> taken;
    std::optional<CommandBytes> refusedDisable;
};
using CommandLogs = std::array<CommandLog, AxisCommandObjects>;
CommandLogs& commandLogs()
{
    static CommandLogs instance;
    return instance;
}

CommandLog& logOf(std::int16_t object) { return commandLogs()[static_cast<std::size_t>(object - ObjRxPdo1)]; }
std::deque<CommandBytes>& takenOn(std::int16_t object) { return logOf(object).taken; }

bool enables(const CommandBytes& bytes) { return (bytes[0] & AxisEnableBit) != 0; }

// How many of the frames taken may still wait: the object's FIFO entries and
// the one loaded in the controller.
std::size_t mayWait(std::int16_t object)
{
    const tCANobj& record = adapter().CanObjectTable[static_cast<std::size_t>(object)];
    const int entries = (record.fifoMode & 1) != 0 ? std::clamp<int>(record.fifoDepth, 1, 4500) : 1;
    return static_cast<std::size_t>(entries) + 1;
}

void remember(std::int16_t object, const std::uint8_t* data, bool taken)
{
    CommandLog& log = logOf(object);
    CommandBytes bytes{};
    std::memcpy(bytes.data(), data, bytes.size());
    if (!taken) {
        if (!enables(bytes))
            log.refusedDisable = bytes;
        return;
    }
    log.refusedDisable.reset();
    log.taken.push_back(bytes);
    while (log.taken.size() > mayWait(object))
        log.taken.pop_front();
}

// Takes back, newest first, the remembered frames that `which` selects; a
// frame that has left meanwhile is simply not found.
template <typename Which>
void takeBack(std::int16_t object, Which which)
{
    std::deque<CommandBytes>& taken = takenOn(object);
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        if (which(*it))
            CancelCanObject(object, it->data());
    std::erase_if(taken, which);
}

// ---- Process data stays with its node, rate and port ----
struct ProcessDataGuard {
    std::optional<AdapterOpening> open;   // where the adapter is open now
    bool openedBySearch = false;
    std::optional<AdapterOpening> connection;   // the last opening not made by a search
    int searchDepth = 0;
    // Per receive-PDO object: where its last command taken switched an axis on.
    std::array<std::optional<AdapterOpening>, 3> switchedOnAt{};
};
ProcessDataGuard& processDataGuard()
{
    static ProcessDataGuard instance;
    return instance;
}

std::optional<std::size_t> processDataSlot(std::int16_t object)
{
    if (object < ObjRxPdo1 || object > ObjRxPdo3)
        return std::nullopt;
    return static_cast<std::size_t>(object - ObjRxPdo1);
}

bool processDataMayLeave(std::size_t slot, const std::uint8_t* data)
{
    const ProcessDataGuard& g = processDataGuard();
    if (!g.open)
        return true;   // the library refuses it
    if (g.openedBySearch && g.open != g.connection)
        return false;
    const std::optional<AdapterOpening>& on = g.switchedOnAt[slot];
    return !(on && (data[0] & AxisEnableBit) && *on != *g.open);
}

void processDataTaken(std::size_t slot, const std::uint8_t* data)
{
    ProcessDataGuard& g = processDataGuard();
    if (data[0] & AxisEnableBit)
        g.switchedOnAt[slot] = g.open;
    else
        g.switchedOnAt[slot].reset();
}
// ---- end of process data stays with its node ----

} // namespace

// ---- Process data stays with its node, rate and port ----
void AdapterOpened(const AdapterOpening& opening)
{
    ProcessDataGuard& g = processDataGuard();
    g.open = opening;
    g.openedBySearch = g.searchDepth > 0;
    if (!g.openedBySearch)
        g.connection = opening;
}

void AdapterClosed() { processDataGuard().open.reset(); }

std::optional<AdapterOpening> LastConnection() { return processDataGuard().connection; }

bool AdapterAtConnection()
{
    // An opening a search left at the connection's node, rate and port is the
    // connection's again, as it is for the process data.
    const ProcessDataGuard& g = processDataGuard();
    return g.open && g.open == g.connection;
}

SearchOpenings::SearchOpenings() { ++processDataGuard().searchDepth; }
SearchOpenings::~SearchOpenings() { --processDataGuard().searchDepth; }
void resetProcessDataGuard() { processDataGuard() = ProcessDataGuard{}; }
// ---- end of process data stays with its node ----

std::int16_t GetCanMessageTm(std::int16_t object, tCANmsg* message, std::int32_t length)
{
    const TavlinkApi* api = tavlink();
    if (!api || object < 1 || object > 15 || !message)
        return -1;
    tCANmsg frame = *message;
    const std::int16_t result = api->GetCANmsgTm(object, &frame);
    std::memcpy(message, &frame, static_cast<std::size_t>(std::clamp<std::int32_t>(length, 0, sizeof(tCANmsg))));
    return result;
}

std::int16_t ReadCanObject(std::int16_t object, std::uint8_t* data)
{
    const TavlinkApi* api = tavlink();
    return api ? api->GetCANobj(object, data) : NoLibrary;
}

std::int16_t WriteCanObject(std::int16_t object, std::uint8_t* data)
{
    const TavlinkApi* api = tavlink();
    // ---- Process data stays with its node, rate and port ----
    const std::optional<std::size_t> slot = processDataSlot(object);
    if (api && slot && !processDataMayLeave(*slot, data))
        return ProcessDataWithheld;
    // ---- end ----
    const std::int16_t result = api ? api->PutCANobj(object, data) : NoLibrary;
    if (slot && result > 0)
        processDataTaken(*slot, data);
    if (api && data && IsAxisCommandObject(object))
        remember(object, data, result > 0);
    return result;
}

bool IsAxisCommandObject(std::int16_t object) { return object >= ObjRxPdo1 && object < ObjRxPdo1 + AxisCommandObjects; }

std::int16_t CancelCanObject(std::int16_t object, const std::uint8_t* data)
{
    const TavlinkApi* api = tavlink();
    if (!api || !api->CancelCANmsg || object < 1 || object > 15 || !data)
        return NoLibrary;
    const tCANobj& record = adapter().CanObjectTable[static_cast<std::size_t>(object)];
    // As PutCANobj queues it: the object's identifier, flag and length.
    tCANmsg frame{};
    frame.id = record.id;
    frame.length = std::min<std::uint8_t>(record.length, 8);
    frame.extended = record.extended & 1;
    std::memcpy(frame.data, data, frame.length);
    return api->CancelCANmsg(object, &frame);
}

std::int16_t WriteDisablingCommand(std::int16_t object, std::uint8_t* data)
{
    if (IsAxisCommandObject(object))
        takeBack(object, [](const CommandBytes&) { return true; });
    return WriteCanObject(object, data);
}

void LeaveOnlyDisablingCommands(std::int16_t object)
{
    if (!IsAxisCommandObject(object))
        return;
    CommandLog& log = logOf(object);
    // While the last command enables the axis, the axis is still driven
    // (a reconnection): its commands leave in their order.
    if (!log.refusedDisable && (log.taken.empty() || enables(log.taken.back())))
        return;
    takeBack(object, enables);
    if (const std::optional<CommandBytes> refused = log.refusedDisable) {
        CommandBytes bytes = *refused;
        WriteCanObject(object, bytes.data());
    }
}

std::int16_t PutNmtFrame(std::uint8_t command, std::uint8_t node)
{
    std::uint8_t frame[8]{command, node};
    return WriteCanObject(ObjNmt, frame);
}

void SetCanObjectId(std::int16_t object, std::uint32_t id)
{
    if (const TavlinkApi* api = tavlink(); api && api->SetCANobjID)
        api->SetCANobjID(object, id);
    const std::size_t row = static_cast<std::size_t>(object < 0 ? -object : object);
    if (row < adapter().CanObjectTable.size())
        adapter().CanObjectTable[row].id = id;
}

bool ClearCanFifo(std::int16_t object)
{
    const TavlinkApi* api = tavlink();
    return api && api->ClearCANfifo && api->ClearCANfifo(object) >= 0;
}

bool CanObjectLostFrames(std::int16_t object)
{
    const TavlinkApi* api = tavlink();
    if (!api || !api->StatusCANobj)
        return false;
    tCANobjStat status{};
    return api->StatusCANobj(object, &status) == 0 && (status.overflow != 0 || status.lost != 0);
}

void resetCanMessageState()
{
    commandLogs() = CommandLogs{};
    resetProcessDataGuard();
}

} // namespace korvane::comm
