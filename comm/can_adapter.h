#pragma once
// The program's one CAN node (node 1 of the adapter driver): the bit-timing
// table, the table of the 15 CAN objects opened for the node-ID talked to,
// SDO channel 1 on objects 13 and 14, opening, closing and the bit-rate
// detection.

#include "canlib/Tavlink32.h"
#include "comm/can_is_open.h"

#include <array>
#include <cstdint>
#include <functional>

namespace korvane::comm {

struct BaudTiming {
    std::int16_t rate;   // kBaud
    tCANnode node;       // base and intMode 0
};
extern const std::array<BaudTiming, 8> BaudTimingTable;

// The adapter settings (CanPortWord lives in the shared state).
struct CanAdapter {
    bool CanAdapterOpen = false;
    std::int16_t CanNodeHandle = 1;
    std::int16_t CanIrq = 7;
    std::int16_t CanBaudIndex = 0;   // 8 after a detection that found nothing
    std::int16_t CanNodeId = 0;
    tCANnode CanNodeParam{};
    std::array<tCANobj, 17> CanObjectTable{};   // 1 to 15 used
    std::int16_t LastGoodBaudIndex = 0;
};

CanAdapter& adapter();
// Program start (tests).
void resetAdapter();

// baud >= 0: row min(baud, 7), result its rate. baud < 0: the highest row
// 1..7 whose rate is at least -baud (else 0), result that row. The row's
// timing words go into node.
std::int16_t GetBaudTiming(std::int16_t baud, tCANnode& node);

// The object table for CanNodeId with the current Master and SDOchannel.
void BuildCanObjectTable();

// Where the next OpenCan goes: the node-ID talked to and the bit-timing row.
void SelectCanNode(std::int16_t nodeId);
void SelectBaudIndex(std::int16_t index);

bool OpenCan();
void CloseCan();

// Whether the message object's transmit request is still set: its frame, or
// a receive object's remote request, has not left yet.
bool TransmitRequestPending(std::int16_t object);

// The rate in kBaud at which another node acknowledged or sent a frame, 0
// when none answered. `mayLeaveRate`, when given, is asked once before the
// search leaves the node and rate the adapter was open at; when it says no,
// the adapter is open there again and the result is RateSearchKept.
inline constexpr std::int16_t RateSearchKept = -1;
std::int16_t DetectBaudrate(const std::function<bool()>& mayLeaveRate = {});

} // namespace korvane::comm
