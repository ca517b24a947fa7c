// Interrupt service: the node loop and the transmit and receive steps it
// shares with the request path. Everything here runs under the interrupt lock.
//
// Bounded everywhere, so a flooded bus cannot hold the lock for ever: at most
// 100 interrupt-register reads per node and pass, a few re-reads of a frame
// that keeps arriving while it is read (each one replaced counts as lost), and a
// handful of message-15 frames per call (the rest stays pending, and the
// dispatcher runs the loop again while the line is asserted).
#include "driver/core/can_core.h"
#include "driver/core/fifo.h"
#include "driver/core/registers_82527.h"

#include <algorithm>

namespace korvane::tavdr {
namespace {

constexpr int kMaxInterruptReads = 100;
constexpr int kMaxRereads = 4;
constexpr int kMaxMessage15Frames = 8;
// Message control 0 read back: the MsgVal pair, set.
constexpr std::uint16_t kMsgValMask = 0xC0;
constexpr std::uint16_t kMsgValSet = 0x80;

// The longest frame on the wire: 29-bit identifier, 8 data bytes, every stuff
// bit it can take, and the intermission after it.
constexpr std::uint64_t kLongestFrameBits = 160;
// The adapter's 82527 runs off a 16 MHz crystal.
constexpr std::uint64_t kCrystalHz = 16000000;
constexpr std::uint64_t kTicksPerSecond = 10000;
// A hold also outlasts one step of the coarsest time base (1 ms on 9x), so a
// frame that started just before the cancel has surely ended when it runs out.
constexpr std::uint32_t kHoldMarginTicks = 10;

std::uint32_t longestFrameTicks(const tCANnode& p)
{
    const std::uint64_t systemClockDivider = (p.clkDiv & 2) ? 2 : 1; // DSC
    const std::uint64_t crystalPeriodsPerBit
        = systemClockDivider * static_cast<std::uint64_t>(p.brp + 1) * static_cast<std::uint64_t>(p.tseg1 + p.tseg2 + 3);
    const std::uint64_t ticks
        = (kLongestFrameBits * crystalPeriodsPerBit * kTicksPerSecond + kCrystalHz - 1) / kCrystalHz;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(ticks, 1)) + kHoldMarginTicks;
}

// Arms the timer for the hold that runs out first; none held: left as it is,
// it finds nothing to do.
void armHoldTimer(std::uint32_t now)
{
    std::uint32_t first = 0;
    bool any = false;
    for (const tobj* obj : can->obj) {
        if (!obj || !obj->txHold)
            continue;
        const std::uint32_t elapsed = now - obj->holdSince;
        const std::uint32_t left = elapsed < obj->holdTicks ? obj->holdTicks - elapsed : 0;
        if (!any || left < first)
            first = left;
        any = true;
    }
    if (any)
        host().armTimer(std::max<std::uint32_t>(first, 1));
}

int dataLength(std::uint8_t config)
{
    return std::min(config >> 4, static_cast<int>(CAN_MAX_DATA));
}

// Reads the frame in the message object into a FIFO entry, raw form.
void readFrame(const tobj* obj, tCANmsg* entry, std::uint32_t now)
{
    const std::uint16_t reg = obj->regBase;
    entry->timeStamp = now;
    const auto config = static_cast<std::uint8_t>(InpCANreg(reg + chip::kMsgConfig));
    const int length = dataLength(config);
    entry->extended = config & chip::kConfigExtended;
    entry->length = static_cast<std::uint8_t>(length << 4);
    const int arbitrationBytes = entry->extended ? 4 : 2;
    std::uint32_t arbitration = 0;
    for (int i = 0; i < arbitrationBytes; ++i)
        arbitration |= static_cast<std::uint32_t>(InpCANreg(reg + chip::kArbitration + i)) << (24 - 8 * i);
    entry->id = arbitration;
    for (int i = 0; i < length; ++i)
        entry->data[i] = static_cast<std::uint8_t>(InpCANreg(reg + chip::kData + i));
}

std::int16_t flags(const tobj* obj)
{
    return static_cast<std::int16_t>(obj->lost | obj->overflow);
}

void applyResult(tnode* node, std::int16_t result)
{
    if (result & 4)
        node->overflowMask = static_cast<std::int16_t>(node->overflowMask | 1 << node->curMsg);
    if (result & 8)
        node->lostMask = static_cast<std::int16_t>(node->lostMask | 1 << node->curMsg);
}

void writeIfChanged(tobj* obj, int offset, std::uint8_t value)
{
    if (obj->regs[offset] == value)
        return;
    OutCANreg(obj->regBase + offset, value);
    obj->regs[offset] = value;
}

// Takes a copy of a frame into a receive object: a FIFO keeps it behind its
// others, a polled object holds only the newest, as its message object would.
void keepCopy(tobj* obj, const tCANmsg& frame)
{
    if (obj->used >= obj->entries) {
        if (obj->param.fifoMode != 0) {
            obj->overflow = 4;
            return;
        }
        obj->lost = 8;
        obj->used = 0;
        obj->fifoRead = obj->fifoWrite;
    }
    *obj->fifoWrite = frame;
    obj->fifoWrite = fifo::next(obj, obj->fifoWrite);
    ++obj->used;
}

// The controller stores a frame only in the lowest message object that takes
// its identifier. Every other valid receive object of the node with that
// identifier (message 15 aside, which gets only what no other object takes)
// gets a copy here, so that each reader of an identifier the recorder also
// listens to still sees every frame of it.
void shareFrame(const tobj* from, const tCANmsg& frame)
{
    for (tnode* node : can->node) {
        if (!node || std::find(node->msg, node->msg + CAN_MSGS_PER_NODE, from) == node->msg + CAN_MSGS_PER_NODE)
            continue;
        for (int message = 1; message < CAN_MSGS_PER_NODE; ++message) {
            tobj* other = node->msg[message - 1];
            if (!other || other == from || other->param.direction || other->param.id != from->param.id
                || other->param.extended != from->param.extended
                || (InpCANreg(other->regBase + chip::kMsgCtrl0) & kMsgValMask) != kMsgValSet)
                continue;
            keepCopy(other, frame);
        }
        return;
    }
}

void serviceNode(tnode* node, std::uint32_t now)
{
    const auto base = static_cast<std::uint16_t>(node->param.base);
    for (int read = 0; read < kMaxInterruptReads; ++read) {
        const auto i = static_cast<std::uint8_t>(InpCANreg(base | chip::kInterrupt));
        if (i == 0 || i > chip::kIntLastMessage)
            return;
        node->lastIntReg = i;
        node->status = static_cast<std::int16_t>(InpCANreg(base | chip::kStatus));
        node->lastIntTime = now;
        if (i == chip::kIntStatusChange) {
            OutCANreg(base | chip::kStatus, 0);
            if (node->latchedStatus == 0)
                node->latchedStatus = node->status;
            continue;
        }
        const int message = i == chip::kIntMessage15 ? CAN_MSGS_PER_NODE : i - 2;
        node->curMsg = static_cast<std::int16_t>(message);
        tobj* obj = node->msg[message - 1];
        if (!obj) // nobody serves it: acknowledge, or the line stays asserted
            OutCANreg(base | chip::messageBase(message) | chip::kMsgCtrl0, chip::kCtrl0ClearPending);
        else if (message == CAN_MSGS_PER_NODE)
            applyResult(node, ReceiveCANobj15(obj));
        else if (obj->param.direction)
            TransmitCANobj(obj);
        else
            applyResult(node, ReceiveCANobj(obj));
    }
}

} // namespace

void ServiceCANnodes()
{
    if (!can)
        return;
    const std::uint32_t now = BTICKS();
    for (int n = CAN_NODE_COUNT; n >= 1; --n)
        if (tnode* node = can->node[n - 1])
            serviceNode(node, now);
}

void HoldCANobj(tobj* obj, const tCANnode& node)
{
    const std::uint32_t now = BTICKS();
    obj->txHold = true;
    obj->holdSince = now;
    obj->holdTicks = longestFrameTicks(node);
    armHoldTimer(now);
}

void ServiceCANtimer()
{
    if (!can)
        return;
    const std::uint32_t now = BTICKS();
    for (tobj* obj : can->obj) {
        if (!obj || !obj->txHold || now - obj->holdSince < obj->holdTicks)
            continue;
        obj->txHold = false;
        TransmitCANobj(obj);
    }
    armHoldTimer(now);
}

void TransmitCANobj(tobj* obj)
{
    const std::uint32_t now = BTICKS();
    const std::uint16_t reg = obj->regBase;
    // Held after a cancel: the cancelled frame may still be on the wire, and
    // a request set before it ends may end with it. Only its transmit
    // interrupt tells that it ended (a frame that never started gives none),
    // so that stays pending until it is seen here.
    if (obj->txHold) {
        if ((InpCANreg(reg + chip::kMsgCtrl0) & chip::kCtrl0IntPndMask) != chip::kCtrl0IntPndSet)
            return;
        obj->txHold = false;
    }
    // A polled object has no transmit interrupt of its own; it borrows one
    // only while a frame waits behind a transmission (see below).
    const bool polled = obj->param.fifoMode == 0;
    if (polled && obj->txWake && obj->used == 0) {
        OutCANreg(reg + chip::kMsgCtrl0, chip::kCtrl0TxInterruptOff);
        obj->txWake = false;
    } else {
        OutCANreg(reg + chip::kMsgCtrl0, chip::kCtrl0ClearPending);
    }
    if (obj->used == 0) {
        obj->lastTime = 0;
        return;
    }
    const auto busy = [&] {
        return (InpCANreg(reg + chip::kMsgCtrl1) & chip::kCtrl1TxRqstNewDatMask) != chip::kCtrl1Idle;
    };
    if (busy()) {
        // The frame waits for the transmit interrupt. A polled object asks
        // for it now, so the frame starts when the transmission ahead ends
        // and not only at a next write that may never come; that transmission
        // may have ended before the interrupt was on, hence the second look.
        if (!polled || obj->txWake)
            return;
        OutCANreg(reg + chip::kMsgCtrl0, chip::kCtrl0TxInterruptOn);
        obj->txWake = true;
        if (busy())
            return;
    }
    OutCANreg(reg + chip::kMsgCtrl1, chip::kCtrl1BeginUpdate);
    --obj->used;
    const tCANmsg* entry = obj->fifoRead;
    const auto config = static_cast<std::uint8_t>(entry->length | entry->extended | chip::kConfigTransmit);
    writeIfChanged(obj, chip::kMsgConfig, config);
    const int arbitrationBytes = entry->extended ? 4 : 2;
    for (int i = 0; i < arbitrationBytes; ++i)
        writeIfChanged(obj, chip::kArbitration + i, static_cast<std::uint8_t>(entry->id >> (24 - 8 * i)));
    const int length = dataLength(config);
    for (int i = 0; i < length; ++i)
        writeIfChanged(obj, chip::kData + i, entry->data[i]);
    OutCANreg(reg + chip::kMsgCtrl1, obj->param.requestMode ? chip::kCtrl1EndUpdateSend : chip::kCtrl1EndUpdate);
    obj->fifoRead = fifo::next(obj, obj->fifoRead);
    obj->lastTime = now;
}

std::int16_t ReceiveCANobj(tobj* obj)
{
    const std::uint32_t now = BTICKS();
    const std::uint16_t reg = obj->regBase;
    OutCANreg(reg + chip::kMsgCtrl0, chip::kCtrl0ClearPending);
    const auto control = InpCANreg(reg + chip::kMsgCtrl1);
    if (!(control & chip::kCtrl1NewData))
        return flags(obj);
    OutCANreg(reg + chip::kMsgCtrl1, chip::kCtrlAllReset);
    obj->lastTime = now;
    if (control & chip::kCtrl1MessageLost)
        obj->lost = 8;
    if (obj->used >= obj->entries) {
        // A polled object holds only a copy shared to it: the newer frame replaces it.
        if (obj->param.fifoMode == 0) {
            obj->lost = 8;
            obj->used = 0;
            obj->fifoRead = obj->fifoWrite;
        } else {
            // Lost here, the frame still reaches the other readers of its identifier.
            obj->overflow = 4;
            tCANmsg dropped{};
            readFrame(obj, &dropped, now);
            shareFrame(obj, dropped);
            return flags(obj);
        }
    }
    // A frame that arrives while the object is read replaces the one being
    // read: that one is lost, and the newer one is read again.
    for (int reread = 0;; ++reread) {
        readFrame(obj, obj->fifoWrite, now);
        if (!(InpCANreg(reg + chip::kMsgCtrl1) & chip::kCtrl1NewData))
            break;
        OutCANreg(reg + chip::kMsgCtrl1, chip::kCtrlAllReset);
        obj->lost = 8;
        if (reread == kMaxRereads)
            break;
    }
    shareFrame(obj, *obj->fifoWrite);
    ++obj->used;
    obj->fifoWrite = fifo::next(obj, obj->fifoWrite);
    return flags(obj);
}

std::int16_t ReceiveCANobj15(tobj* obj)
{
    const std::uint32_t now = BTICKS();
    const std::uint16_t reg = obj->regBase;
    for (int frame = 0; frame < kMaxMessage15Frames; ++frame) {
        const auto control = InpCANreg(reg + chip::kMsgCtrl1);
        if (!(control & chip::kCtrl1NewData))
            break;
        obj->lastTime = now;
        if (control & chip::kCtrl1MessageLost)
            obj->lost = 8;
        if (obj->used >= obj->entries) {
            obj->overflow = 4;
        } else {
            readFrame(obj, obj->fifoWrite, now);
            ++obj->used;
            obj->fifoWrite = fifo::next(obj, obj->fifoWrite);
        }
        OutCANreg(reg + chip::kMsgCtrl0, chip::kCtrl0ClearPending);
        OutCANreg(reg + chip::kMsgCtrl1, chip::kCtrlAllReset);
    }
    return flags(obj);
}

} // namespace korvane::tavdr
