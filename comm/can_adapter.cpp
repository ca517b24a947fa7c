#include "comm/can_adapter.h"

#include "comm/can_messages.h"
#include "comm/comm_host.h"
#include "comm/comm_state.h"
#include "comm/owed_to_modules.h"
#include "comm/sdo_error_list.h"
#include "comm/sdo_procedures.h"
#include "comm/tavlink_api.h"
#include "shell/core/can_bit_rates.h"

#include <algorithm>
#include <optional>

namespace korvane::comm {

namespace {
constexpr tCANnode timing(std::int16_t brp, std::int16_t tseg1)
{
    return tCANnode{0, 0, brp, 0, tseg1, 1, 0, 2};
}

// Status register bits of the controller.
constexpr std::int16_t StatusTxOk = 0x08;
constexpr std::int16_t StatusRxOk = 0x10;
// A message object's control register 1 and its transmit request as read back.
constexpr std::int16_t MsgControl1 = 1;
constexpr std::int16_t TxRqstMask = 0x30;
constexpr std::int16_t TxRqstSet = 0x20;
// What an axis command may wait for a busy bus at the end: many frames at the
// lowest rate, and short enough that a bus taking nothing does not hold the end.
constexpr double AxisCommandsLeaveSeconds = 0.1;

// A window's disabling command is often the last thing handed to the adapter
// before it closes, and closing stops every message object: a command still
// waiting for the bus, in its object's FIFO or in the controller, would be
// dropped with the drive left on. So the process-data objects are let go first.
void letAxisCommandsLeave(const TavlinkApi& api)
{
    const auto waiting = [&](std::int16_t object) {
        return api.LevelCANfifo(object) > 0 || TransmitRequestPending(object);
    };
    // An enabling command still waiting would reach the drive after the
    // switch-off, or start it again: only disabling ones may leave.
    for (std::int16_t object : {ObjRxPdo1, ObjRxPdo2, ObjRxPdo3})
        LeaveOnlyDisablingCommands(object);
    CommHost& h = host();
    std::optional<double> deadline;   // from the first command found waiting
    for (std::int16_t object : {ObjRxPdo1, ObjRxPdo2, ObjRxPdo3}) {
        while (waiting(object)) {
            if (!deadline)
                deadline = h.now() + AxisCommandsLeaveSeconds;
            else if (h.now() >= *deadline)
                return;
            h.pause(0.001);
        }
    }
}

} // namespace

using shell::OfferedBaudrates;
const std::array<BaudTiming, 8> BaudTimingTable{{
    {OfferedBaudrates[0], timing(0, 4)},
    {OfferedBaudrates[1], timing(0, 6)},
    {OfferedBaudrates[2], timing(0, 12)},
    {OfferedBaudrates[3], timing(1, 12)},
    {OfferedBaudrates[4], timing(3, 12)},
    {OfferedBaudrates[5], timing(9, 12)},
    {OfferedBaudrates[6], timing(24, 12)},
    {OfferedBaudrates[7], timing(49, 12)},
}};

CanAdapter& adapter()
{
    static CanAdapter instance;
    return instance;
}

void resetAdapter()
{
    adapter() = CanAdapter{};
    resetProcessDataGuard();
    forgetOwed();   // owed to modules of the run before
}

std::int16_t GetBaudTiming(std::int16_t baud, tCANnode& node)
{
    std::int16_t row = 0;
    std::int16_t result = 0;
    if (baud >= 0) {
        row = std::min<std::int16_t>(baud, 7);
        result = BaudTimingTable[row].rate;
    } else {
        const int wanted = -static_cast<int>(baud);
        for (std::int16_t r = 7; r >= 1; --r) {
            if (BaudTimingTable[r].rate >= wanted) {
                row = r;
                break;
            }
        }
        result = row;
    }
    node = BaudTimingTable[row].node;
    return result;
}

void BuildCanObjectTable()
{
    CanAdapter& a = adapter();
    const std::int16_t n = a.CanNodeId;
    const bool sdo1 = commState().shared().Settings.SDOchannel == 1;
    const bool master = commState().shared().Master == 1;
    auto set = [&](int object, std::uint32_t id, std::uint8_t length, std::int16_t direction,
                   std::int16_t fifoMode, std::int16_t requestMode, std::int16_t fifoDepth) {
        a.CanObjectTable[object] = tCANobj{id, length, 0, direction, fifoMode, requestMode, fifoDepth, 0};
    };
    // Identifiers are 16-bit values of node-IDs 1..127.
    auto id = [n](int base) { return static_cast<std::uint32_t>(static_cast<std::uint16_t>(base + n)); };
    set(ObjRecorder, 0x7FFF, 8, 0, 1, 0, 4000);
    set(ObjNmt, 0, 2, 1, 0, 1, 0);
    set(ObjRxPdo1, id(0x200), 8, 1, 0, 1, 0);
    set(ObjRxPdo2, id(0x300), 8, 1, 0, 1, 0);
    set(ObjRxPdo3, id(0x400), 8, 1, 0, 1, 0);
    set(ObjEmergency, id(0x80), 8, 0, 1, 0, 500);
    set(ObjGuarding, id(0x700), 1, 0, 0, master ? 1 : 0, 0);
    set(ObjTxPdo1, id(0x180), 8, 0, 0, 0, 1);
    set(ObjTxPdo2, id(0x280), 8, 0, 0, 0, 1);
    set(ObjTxPdo3, id(0x380), 8, 0, 0, 0, 1);
    set(ObjSdoRequest, id(sdo1 ? 0x600 : 0x780), 8, 1, 0, 1, 0);
    set(ObjSdoAnswer, id(sdo1 ? 0x580 : 0x680), 8, 0, 0, 0, 0);
}

void SelectCanNode(std::int16_t nodeId) { adapter().CanNodeId = nodeId; }

void SelectBaudIndex(std::int16_t index) { adapter().CanBaudIndex = index; }

bool OpenCan()
{
    CanAdapter& a = adapter();
    a.CanNodeHandle = 1;
    a.CanIrq = 7;
    GetBaudTiming(a.CanBaudIndex, a.CanNodeParam);
    a.CanNodeParam.base = commState().shared().CanPortWord;
    a.CanNodeParam.intMode = 1;
    BuildCanObjectTable();

    const TavlinkApi* api = tavlink();
    std::int16_t failure = NoLibrary;
    if (api) {
        failure = api->InstallCANinterrupt(a.CanIrq);
        if (failure == 0) {
            if (a.CanAdapterOpen)
                CloseCan();
            failure = api->OpenCANnode(a.CanNodeHandle, &a.CanNodeParam);
            for (std::int16_t object = 1; failure == 0 && object <= 15; ++object) {
                tCANobj& record = a.CanObjectTable[object];
                if (record.id == 0 && object != ObjNmt)
                    continue;
                failure = api->OpenCANobj(object == ObjRecorder ? -1 : object, &record);
            }
        }
    }
    if (failure == 0) {
        tSDOchannel channel{ObjSdoAnswer, ObjSdoRequest, a.CanObjectTable[ObjSdoAnswer].id,
                            a.CanObjectTable[ObjSdoRequest].id};
        // A channel left open for the previous node must not stay bound to
        // its identifiers: close it whenever the open is refused.
        if (api->OpenSDOchannel(1, &channel) != 0)
            api->CloseSDOchannel(1);
        ForgetAnswerTimes();
        a.CanAdapterOpen = true;
        AdapterOpened({a.CanNodeId, a.CanBaudIndex, static_cast<std::int16_t>((a.CanNodeParam.base >> 8) & 0xFF)});
        return true;
    }
    AddSdoError(0, failure, shell::SdoErrorInstall);
    a.CanAdapterOpen = false;
    AdapterClosed();
    if (api)
        api->CloseCANnode(a.CanNodeHandle);
    return false;
}

void CloseCan()
{
    CanAdapter& a = adapter();
    if (!a.CanAdapterOpen)
        return;
    if (const TavlinkApi* api = tavlink()) {
        letAxisCommandsLeave(*api);
        api->CloseSDOchannel(1);
        api->CloseCANnode(a.CanNodeHandle);
    }
    a.CanAdapterOpen = false;
    AdapterClosed();
}

bool TransmitRequestPending(std::int16_t object)
{
    const TavlinkApi* api = tavlink();
    if (!api)
        return false;
    // The port in the high byte, the object's registers in the low one.
    const auto control1
        = static_cast<std::int16_t>((adapter().CanNodeParam.base & 0xFF00) | object << 4 | MsgControl1);
    return (api->InpCANreg(control1) & TxRqstMask) == TxRqstSet;
}

bool CanIsOpen()
{
    return adapter().CanAdapterOpen;
}

std::int16_t DetectBaudrate(const std::function<bool()>& mayLeaveRate)
{
    CanAdapter& a = adapter();
    shell::SharedState& s = commState().shared();
    const bool pollWas = s.PollEnabled;
    s.PollEnabled = false;
    const SearchOpenings search;

    // Where the adapter was open: a window may drive axes there.
    const bool wasOpen = a.CanAdapterOpen;
    const std::int16_t nodeBefore = a.CanNodeId;
    const std::int16_t rateBefore = a.CanBaudIndex;
    bool mayLeave = !wasOpen || !mayLeaveRate;
    const std::int16_t lastGoodBefore = a.LastGoodBaudIndex;

    if (a.LastGoodBaudIndex > 7)
        a.LastGoodBaudIndex = 0;
    // Where windows may drive axes, that rate is tried first: only when it
    // finds no answer does the search ask to leave it.
    if (!mayLeave && rateBefore >= 0 && rateBefore <= 7)
        a.LastGoodBaudIndex = rateBefore;
    a.CanNodeId = static_cast<std::int16_t>(commState().model().WorkspaceComm.NodeID);
    a.CanBaudIndex = a.LastGoodBaudIndex;

    std::int16_t result = 0;
    bool found = false;
    bool failed = false;
    bool kept = false;
    bool openWhereBefore = false;
    while (a.CanBaudIndex <= 7) {
        if (!mayLeave && (a.CanBaudIndex != rateBefore || a.CanNodeId != nodeBefore)) {
            mayLeave = mayLeaveRate();
            if (!mayLeave) {
                kept = true;
                break;
            }
        }
        tCANnode scratch{};
        const std::int16_t rate = GetBaudTiming(a.CanBaudIndex, scratch);
        if (!OpenCan()) {
            failed = true;
            break;
        }
        openWhereBefore = a.CanBaudIndex == rateBefore && a.CanNodeId == nodeBefore;
        const TavlinkApi* api = tavlink();
        api->RestartCANnode(a.CanNodeHandle);
        waitProcessingEvents(0.1);
        std::uint8_t probe[8]{};
        api->PutCANobj(ObjNmt, probe);
        waitProcessingEvents(0.1);
        tCANnodeStat stat{};
        if (api->StatusCANnode(a.CanNodeHandle, &stat) != 0) {
            failed = true;
            break;
        }
        if (stat.status & (StatusTxOk | StatusRxOk)) {
            a.CanNodeId = 0;
            a.LastGoodBaudIndex = a.CanBaudIndex;
            result = rate;
            found = true;
            break;
        }
        if (a.LastGoodBaudIndex != 0) {
            a.LastGoodBaudIndex = 0;
            a.CanBaudIndex = 0;
        } else {
            ++a.CanBaudIndex;
        }
    }
    if (kept) {
        // The search had opened the adapter only at the rate it was at, or
        // not at all; either way it is open there again, for the same node.
        a.CanNodeId = nodeBefore;
        a.CanBaudIndex = rateBefore;
        a.LastGoodBaudIndex = lastGoodBefore;
        if (!openWhereBefore || !a.CanAdapterOpen)
            OpenCan();
        s.PollEnabled = pollWas;
        return RateSearchKept;
    }
    if (failed) {
        a.CanNodeId = 0;
        a.CanBaudIndex = 0;
        a.LastGoodBaudIndex = 0;
    } else if (!found) {
        a.LastGoodBaudIndex = a.CanBaudIndex;
    }
    // An adapter left at the last rate tried would keep disturbing the bus
    // with error frames.
    if (!found)
        CloseCan();
    s.PollEnabled = pollWas;
    return result;
}

} // namespace korvane::comm
