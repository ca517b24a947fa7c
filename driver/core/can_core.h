#pragma once
// The CAN core of the adapter driver: up to four 82527 controllers behind
// parallel-port adapters, their message objects with software FIFOs, and the
// interrupt node loop. Both front ends (NT and 9x) run this one core; they
// differ only in what they install as the core's host.
//
// The request path and the interrupt routine share the records below. The
// interrupt routine runs under the kernel's interrupt lock; the request path
// takes the same lock around every register access and every step it shares
// with the routine (FIFO counts and positions, status flags, node and object
// tables), so no access is ever split and no flag is ever lost.

#include "driver/core/can_records.h"

#include <cstddef>
#include <cstdint>

namespace korvane::tavdr {

// One open message object. The FIFO holds frames in raw register form: `id`
// is the arbitration value (standard << 21, extended << 3), `length` the
// configuration byte (DLC in bits 7..4), `extended` 4 or 0.
struct tobj {
    tCANobj param;
    std::uint16_t regBase;  // node base | message * 16
    std::int16_t lost;      // 8 after a frame lost in the controller
    std::uint32_t timeout;  // in ticks, 0 = none
    std::uint32_t lastTime;
    tCANmsg* fifoBegin;
    tCANmsg* fifoRead;
    tCANmsg* fifoWrite;
    std::uint32_t fifoBytes;
    std::int16_t entries;
    std::int16_t used;
    std::int16_t overflow;  // 4 after a FIFO overflow
    std::uint8_t regs[16];  // shadow of the message object's registers
    bool txWake;            // polled transmit object: transmit interrupt on while a frame waits
    // After a cancel reset the request of a frame that may be on the wire: the
    // next frame waits for that frame's end (its transmit interrupt) or for
    // `holdTicks` from `holdSince`, the longest frame at the node's bit rate.
    bool txHold;
    std::uint32_t holdSince;
    std::uint32_t holdTicks;
};

struct tnode {
    tCANnode param;
    std::int16_t refCount;
    std::int16_t status;
    std::int16_t latchedStatus;
    std::int16_t lastIntReg;
    std::int16_t curMsg;
    std::int16_t objectsOpen;
    std::int16_t overflowMask;
    std::int16_t lostMask;
    std::uint32_t timeout;
    std::uint32_t lastIntTime;
    tobj* msg[CAN_MSGS_PER_NODE];
};

struct tCANstruct {
    std::int16_t nodesOpen;
    std::int16_t objectsOpen;
    tnode* node[CAN_NODE_COUNT];
    tobj* obj[CAN_OBJECT_COUNT];
    std::int16_t irqVector;
};

// What a front end provides to the core.
struct CoreHost {
    std::uint32_t (*ticks)();                 // BTICKS: time in 0.1 ms
    void* (*allocate)(std::size_t bytes);     // zeroed, non-pageable; null when out of memory
    void (*release)(void* block);
    // Interrupt-mode nodes: called before the controller starts; false fails
    // the open. Null: the controller starts at once (the 9x build).
    bool (*acquireInterrupt)(int adapter);
    void (*releaseInterrupt)(int adapter);
    // Arms the core's one-shot timer, replacing what it was armed with, to
    // call ServiceCANtimer with the interrupt lock held after `ticks` or later.
    // The front end disarms it, waiting for a running call, before the state goes.
    void (*armTimer)(std::uint32_t ticks);
};

void installHost(const CoreHost& host);
const CoreHost& host();

// The one state record; created and freed by the front end.
extern tCANstruct* can;
tCANstruct* createState();
// Closes every open node (controllers reset, interrupts released), then frees.
void destroyState();

// Parallel ports: base addresses by adapter index, 0 = no port there.
extern std::uint16_t LPT_Port[4];
extern int LPT_Count;

std::uint32_t BTICKS();

// Register access over the parallel port (nibble mode).
std::uint16_t InpCANreg(std::uint16_t reg);
void OutCANreg(std::uint16_t reg, std::uint16_t value);
void ResetCAN(std::uint16_t reg);

// Nodes.
std::int16_t OpenCANnode(std::int16_t node, const tCANnode* param);
std::int16_t CloseCANnode(std::int16_t node);
std::int16_t TestCANnode(std::int16_t node, tCANnode* param);
std::int16_t RestartCANnode(std::int16_t node);
std::int16_t StatusCANnode(std::int16_t node, tCANnodeStat* stat);
std::int16_t PutCANmask(std::int16_t node, const tCANmask* mask);
std::int16_t GetCANmask(std::int16_t node, tCANmask* mask);
std::int16_t TimeoutCANnode(std::int16_t node, std::int16_t t);

// Objects and FIFOs.
std::int16_t OpenCANobj(std::int16_t handle, const tCANobj* param);
std::int16_t CloseCANobj(std::int16_t handle);
std::int16_t TestCANobj(std::int16_t handle, tCANobj* param);
std::int16_t SetCANobjID(std::int16_t handle, std::uint32_t id);
std::int16_t RqstCANobj(std::int16_t handle, std::int16_t mode);
std::int16_t GetCANobj(std::int16_t handle, std::uint8_t* data);
std::int16_t PutCANobj(std::int16_t handle, const std::uint8_t* data);
std::int16_t GetCANmsg(std::int16_t handle, tCANmsg* msg);
std::int16_t PutCANmsg(std::int16_t handle, const tCANmsg* msg);
// Withdraws every queued copy of `msg` from a transmit object and stops it in
// the controller unless its transmission has started; the count withdrawn.
std::int16_t CancelCANmsg(std::int16_t handle, const tCANmsg* msg);
std::int16_t StatusCANobj(std::int16_t handle, tCANobjStat* stat);
std::int16_t TimeoutCANobj(std::int16_t handle, std::int16_t t);
std::int16_t ClearCANfifo(std::int16_t handle);
std::int16_t LevelCANfifo(std::int16_t handle);

// Interrupt service: the node loop and the steps it shares with the request
// path. Called with the interrupt lock held.
void ServiceCANnodes();
// Holds the next frame of a transmit object whose loaded frame's request a
// cancel reset (see tobj::txHold); the node gives the bit timing.
void HoldCANobj(tobj* obj, const tCANnode& node);
// The core's timer: ends the transmit holds whose time is up and arms the
// timer again for the others.
void ServiceCANtimer();
void TransmitCANobj(tobj* obj);
std::int16_t ReceiveCANobj(tobj* obj);
std::int16_t ReceiveCANobj15(tobj* obj);

// Numbering helpers.
int clampNode(std::int16_t node);          // 1..4
int objectIndex(std::int16_t handle);      // 0..59 for handle 1..60, clamped
// Time-out argument to ticks: t * 10 / 55 + 1, 0 for t = 0.
std::uint32_t timeoutTicks(std::int16_t t);

} // namespace korvane::tavdr
