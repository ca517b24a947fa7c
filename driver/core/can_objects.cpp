// Message objects and their software FIFOs: installation in the controller,
// open, close, identifier change, remote requests, status, and the four data
// operations that carry all CAN traffic.
#include "driver/core/can_core.h"
#include "driver/core/fifo.h"
#include "driver/core/registers_82527.h"

#include "platform/kernel/interrupt_lock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace korvane::tavdr {
namespace {

using kernel::InterruptsDisabled;

struct ObjectRef {
    int index = 0;   // 0..59
    int node = 1;    // 1..4
    int message = 1; // 1..15
};

// Handle 17 gives index 16, node 2, message 2. Handles outside 1..60 are clamped, not refused: 0
// means the first object and 100 the last. Callers that use the sign as a flag must take the
// absolute value first.
ObjectRef refOf(int handle)
{
    const int index = std::clamp(handle - 1, 0, CAN_OBJECT_COUNT - 1);
    return {index, index / CAN_MSGS_PER_NODE + 1, index % CAN_MSGS_PER_NODE + 1};
}

tnode* nodeOf(const ObjectRef& ref)
{
    return can ? can->node[ref.node - 1] : nullptr;
}

// -10 / -100 checks shared by every operation on an open object.
std::int16_t lookup(std::int16_t handle, tobj*& obj, ObjectRef& ref)
{
    ref = refOf(handle);
    // The node check comes first because it also proves that the shared state exists before the
    // object table is read.
    if (!nodeOf(ref))
        return CAN_ERR_NODE_NOT_OPEN;
    obj = can->obj[ref.index];
    return obj ? 0 : CAN_ERR_OBJ_NOT_OPEN;
}

// Runs `request` on the open object under the interrupt lock; a handle that
// names no open object gives the lookup's error.
template <typename Request>
std::int16_t withOpenObject(std::int16_t handle, Request&& request)
{
    tobj* obj = nullptr;
    ObjectRef ref;
    // The lock is taken before the lookup and held until the request returns, so CloseCANobj
    // cannot unlink and free the object in between. Requests therefore run with interrupts off and
    // must stay short.
    InterruptsDisabled disabled;
    if (const std::int16_t error = lookup(handle, obj, ref))
        return error;
    return request(obj, ref);
}

// Excess bits are dropped silently: 0x8A5 as an 11-bit identifier becomes 0x0A5.
std::uint32_t maskedId(std::uint32_t id, bool extended)
{
    return extended ? (id & 0x1FFFFFFF) : (id & 0x7FF);
}

// Left-aligns the identifier in 32 bits, as the arbitration registers and the raw FIFO entries
// hold it. Standard 0x123 becomes 0x24600000, so its 11 bits fit in the first two bytes; an
// extended one leaves the three lowest bits zero.
std::uint32_t arbitration(std::uint32_t id, bool extended)
{
    return extended ? maskedId(id, true) << 3 : maskedId(id, false) << 21;
}

// Mode < 0 stops the object, 0 configures it, > 0 configures and validates.
int install(tobj* obj, int mode)
{
    const std::uint16_t reg = obj->regBase;
    // Both control registers are reset first, so the object is out of use while its identifier and
    // configuration change.
    OutCANreg(reg + chip::kMsgCtrl0, chip::kCtrlAllReset);
    OutCANreg(reg + chip::kMsgCtrl1, chip::kCtrlAllReset);
    // The reset above also switched off a transmit interrupt that CancelCANmsg may have borrowed,
    // so the flag has to follow.
    obj->txWake = false;
    if (mode < 0)
        return 0;
    // Reading the value back checks that the controller still answers; the callers turn -1 into
    // CAN_ERR_OBJ_INSTALL.
    if (InpCANreg(reg + chip::kMsgCtrl0) != chip::kCtrlAllReset)
        return -1;
    const tCANobj& p = obj->param;
    const std::uint32_t arb = arbitration(p.id, p.extended & 1);
    for (int i = 0; i < 4; ++i)
        OutCANreg(reg + chip::kArbitration + i, (arb >> (24 - 8 * i)) & 0xFF);
    // Length goes to the high nibble, direction to bit 3 and the 29-bit flag to bit 2: eight
    // bytes, transmit, extended gives 128 + 8 + 4 = 0x8C.
    OutCANreg(reg + chip::kMsgConfig,
              static_cast<std::uint16_t>(p.length * 16 + p.direction * 8 + (p.extended & 1) * 4));
    // Validation comes after identifier and configuration are complete. A polled object gets no
    // interrupt; a FIFO object gets the one for its direction.
    if (mode > 0) {
        const std::uint8_t ctrl = p.fifoMode == 0 ? chip::kCtrl0Valid
            : p.direction                        ? chip::kCtrl0ValidTxInterrupt
                                                 : chip::kCtrl0ValidRxInterrupt;
        OutCANreg(reg + chip::kMsgCtrl0, ctrl);
    }
    // Keeps a copy of the registers in memory, which loadedIn compares with a frame instead of
    // reading the controller.
    for (int i = 0; i < chip::kObjectRegisters; ++i)
        obj->regs[i] = static_cast<std::uint8_t>(InpCANreg(reg + i));
    return 0;
}

// The FIFO is a separate allocation reached through the object, so it has to go first. The object
// must not be in the tables at this point.
void freeObject(tobj* obj)
{
    host().release(obj->fifoBegin);
    host().release(obj);
}

// Bit 2 of the receive result means overflow and bit 3 a lost frame. Message 5 sets 1 << 5 = 0x20;
// bits accumulate until StatusCANnode clears them.
void applyPollResult(tnode* node, int message, std::int16_t result)
{
    if (result & 4)
        node->overflowMask = static_cast<std::int16_t>(node->overflowMask | 1 << message);
    if (result & 8)
        node->lostMask = static_cast<std::int16_t>(node->lostMask | 1 << message);
}

// Polled receive objects fetch from the controller themselves. Returns the
// entries held before the take; the oldest entry is left in `taken`.
std::int16_t takeReceived(tobj* obj, const ObjectRef& ref, tCANmsg*& taken)
{
    if (obj->param.fifoMode == 0) {
        const std::int16_t result = ref.message == CAN_MSGS_PER_NODE ? ReceiveCANobj15(obj) : ReceiveCANobj(obj);
        applyPollResult(nodeOf(ref), ref.message, result);
    }
    // The count is read after the poll but before the take, so 1 means that the caller gets the
    // last entry and 0 that there was none.
    const std::int16_t held = obj->used;
    taken = nullptr;
    if (held > 0) {
        // The pointer leads into the FIFO itself and the slot is already given up, so the caller
        // must copy it before the interrupt lock ends.
        taken = obj->fifoRead;
        obj->fifoRead = fifo::next(obj, obj->fifoRead);
        --obj->used;
    }
    return held;
}

// Appends a frame in raw form; a polled object first lets a finished
// transmission make room. Returns the free entries before the append.
std::int16_t queueFrame(tobj* obj, std::uint32_t id, bool extended, std::uint8_t length, const std::uint8_t* data)
{
    // A full FIFO refuses the frame even when the controller is free by now:
    // the transmit step below loads the queued one.
    const std::int16_t held = obj->used;
    if (held < obj->entries) {
        tCANmsg* entry = obj->fifoWrite;
        entry->id = arbitration(id, extended);
        entry->extended = extended ? chip::kConfigExtended : 0;
        // The length is stored in the high nibble, as the message configuration register holds it,
        // so it can be combined directly with the other bits.
        entry->length = static_cast<std::uint8_t>(length << 4);
        // The entry has room for eight bytes and nothing is checked here; PutCANobj relies on the
        // length limited at open, PutCANmsg limits its own.
        std::memcpy(entry->data, data, length);
        obj->fifoWrite = fifo::next(obj, obj->fifoWrite);
        ++obj->used;
    }
    TransmitCANobj(obj);
    // With four entries, three held gives 1 and the frame was queued; four held gives 0 and it was
    // refused. Zero is thus the caller's sign to try again.
    return static_cast<std::int16_t>(obj->entries - held);
}

// A frame in raw FIFO form, as queueFrame stores it.
tCANmsg rawFrame(const tCANmsg& msg)
{
    // Uses the same encoding as queueFrame, so that frames can be compared field by field without
    // decoding.
    tCANmsg raw{};
    const bool extended = msg.extended != 0;
    const auto length = std::min<std::uint8_t>(msg.length, CAN_MAX_DATA);
    raw.id = arbitration(msg.id, extended);
    raw.extended = extended ? chip::kConfigExtended : 0;
    raw.length = static_cast<std::uint8_t>(length << 4);
    std::memcpy(raw.data, msg.data, length);
    return raw;
}

// Time stamp and data bytes beyond the length are ignored. Lengths are compared before the data,
// so either one can bound the comparison.
bool sameFrame(const tCANmsg& a, const tCANmsg& b)
{
    return a.id == b.id && a.extended == b.extended && a.length == b.length
        && std::memcmp(a.data, b.data, a.length >> 4) == 0;
}

// Whether the message object's registers (as last written) hold `raw`.
bool loadedIn(const tobj* obj, const tCANmsg& raw)
{
    if (obj->regs[chip::kMsgConfig] != (raw.length | raw.extended | chip::kConfigTransmit))
        return false;
    // A standard identifier fills only the top 11 bits, so the last two arbitration bytes say
    // nothing about it and are skipped.
    const int arbitrationBytes = raw.extended ? 4 : 2;
    for (int i = 0; i < arbitrationBytes; ++i)
        if (obj->regs[chip::kArbitration + i] != static_cast<std::uint8_t>(raw.id >> (24 - 8 * i)))
            return false;
    return std::memcmp(obj->regs + chip::kData, raw.data, raw.length >> 4) == 0;
}

std::int16_t timeoutFlag(std::uint32_t timeout, std::uint32_t last)
{
    return (BTICKS() - last) > timeout ? 1 : 0;
}

} // namespace

std::int16_t OpenCANobj(std::int16_t handle, const tCANobj* param)
{
    // The sign is a flag, not part of the number: 17 opens the object and puts it into service,
    // -17 only configures it.
    const ObjectRef ref = refOf(std::abs(static_cast<int>(handle)));
    tnode* node = nodeOf(ref);
    if (!node)
        return CAN_ERR_NODE_NOT_OPEN;
    if (!param)
        return CAN_ERR_NO_OBJ_PARAM;
    if (can->obj[ref.index])
        return CAN_ERR_OBJ_OPEN;
    const bool message15 = ref.message == CAN_MSGS_PER_NODE;
    if (message15 && param->requestMode != 0)
        return CAN_ERR_MSG15_REQUEST;
    if (message15 && param->direction != 0)
        return CAN_ERR_NOT_TRANSMIT;
    auto* obj = static_cast<tobj*>(host().allocate(sizeof(tobj)));
    if (!obj)
        return CAN_ERR_OBJ_MEMORY;
    tCANobj& p = obj->param;
    p.extended = param->extended & 1;
    p.id = maskedId(param->id, p.extended);
    p.direction = message15 ? 0 : (param->direction & 1);
    p.length = std::min<std::uint8_t>(param->length, CAN_MAX_DATA);
    // FIFO mode needs the interrupt routine, so on a polled node the request is quietly dropped
    // and the object is polled.
    p.fifoMode = node->param.intMode != 0 ? (param->fifoMode & 1) : 0;
    p.fifoDepth = std::clamp<std::int16_t>(param->fifoDepth, 1, CAN_MAX_FIFO_DEPTH);
    p.requestMode = param->requestMode;
    // A polled object has a single entry whatever depth was asked for.
    obj->entries = p.fifoMode ? p.fifoDepth : 1;
    // Widened before multiplying: the largest FIFO takes 4500 * 20 = 90000 bytes, more than 16
    // bits can hold.
    obj->fifoBytes = static_cast<std::uint32_t>(obj->entries) * sizeof(tCANmsg);
    obj->fifoBegin = static_cast<tCANmsg*>(host().allocate(obj->fifoBytes));
    if (!obj->fifoBegin) {
        host().release(obj);
        return CAN_ERR_FIFO_MEMORY;
    }
    obj->fifoRead = obj->fifoWrite = obj->fifoBegin;
    obj->regBase = static_cast<std::uint16_t>(node->param.base | chip::messageBase(ref.message));
    // Installation comes before the object enters the tables, so a failure only has to free it
    // again.
    if (install(obj, handle > 0 ? 1 : 0) != 0) {
        freeObject(obj);
        return CAN_ERR_OBJ_INSTALL;
    }
    // The object is listed twice, by handle for the calls here and by message under its node. Both
    // entries and both counters must change together, and CloseCANobj undoes all four.
    InterruptsDisabled disabled;
    can->obj[ref.index] = obj;
    node->msg[ref.message - 1] = obj;
    ++can->objectsOpen;
    ++node->objectsOpen;
    return 0;
}

std::int16_t CloseCANobj(std::int16_t handle)
{
    tobj* obj = nullptr;
    ObjectRef ref;
    {
        InterruptsDisabled disabled;
        if (const std::int16_t error = lookup(handle, obj, ref))
            return error;
        tnode* node = nodeOf(ref);
        --can->objectsOpen;
        --node->objectsOpen;
        node->msg[ref.message - 1] = nullptr;
        can->obj[ref.index] = nullptr;
    }
    // The object was unlinked under the lock, so no later lookup can find it while it is stopped
    // and freed here.
    install(obj, -1);
    freeObject(obj);
    return 0;
}

// Returns 1 for an open object and 0 for a closed one; the caller's record is filled only in the
// first case.
std::int16_t TestCANobj(std::int16_t handle, tCANobj* param)
{
    const ObjectRef ref = refOf(handle);
    if (!nodeOf(ref))
        return CAN_ERR_NODE_NOT_OPEN;
    const tobj* obj = can->obj[ref.index];
    if (!obj)
        return 0;
    if (param)
        *param = obj->param;
    return 1;
}

std::int16_t SetCANobjID(std::int16_t handle, std::uint32_t id)
{
    const ObjectRef ref = refOf(std::abs(static_cast<int>(handle)));
    if (!nodeOf(ref))
        return CAN_ERR_NODE_NOT_OPEN;
    tobj* obj = can->obj[ref.index];
    if (!obj)
        return CAN_ERR_NO_OBJ_PARAM;
    // The object is stopped first, so that it does not carry traffic while its identifier and FIFO
    // change.
    install(obj, -1);
    {
        InterruptsDisabled disabled;
        obj->param.id = maskedId(id, obj->param.extended & 1);
        // Everything queued belongs to the old identifier and is dropped along with the error
        // flags.
        obj->lost = obj->overflow = obj->used = 0;
        // The time-out is switched off as well; a caller that wants one must set it again with
        // TimeoutCANobj.
        obj->timeout = obj->lastTime = 0;
        obj->fifoRead = obj->fifoWrite = obj->fifoBegin;
        obj->txHold = false; // the object starts afresh
    }
    // A negative handle stores the new identifier but leaves the object stopped; only a positive
    // one installs it again.
    if (handle > 0 && install(obj, 1) != 0)
        return CAN_ERR_OBJ_INSTALL;
    return 0;
}

std::int16_t RqstCANobj(std::int16_t handle, std::int16_t mode)
{
    return withOpenObject(handle, [&](tobj* obj, const ObjectRef& ref) -> std::int16_t {
        if (ref.message == CAN_MSGS_PER_NODE)
            return CAN_ERR_MSG15_REQUEST;
        // A positive mode is stored and makes GetCANobj send a request whenever it finds nothing.
        // Zero ends that; a negative mode ends it too and sends a single request at once.
        obj->param.requestMode = mode > 0 ? mode : 0;
        if (mode < 0)
            OutCANreg(obj->regBase + chip::kMsgCtrl1, chip::kCtrl1TransmitRequest);
        return 0;
    });
}

std::int16_t GetCANobj(std::int16_t handle, std::uint8_t* data)
{
    return withOpenObject(handle, [&](tobj* obj, const ObjectRef& ref) -> std::int16_t {
        if (obj->param.direction)
            return CAN_ERR_NOT_RECEIVE;
        if (!data)
            return CAN_ERR_NO_OUTPUT;
        tCANmsg* taken = nullptr;
        const std::int16_t held = takeReceived(obj, ref, taken);
        // The length set at open decides how much is copied, so the buffer must hold that many
        // bytes. With nothing received, a request mode sends a remote request, but only if control
        // 1 shows nothing pending, so polling in a loop does not pile up requests.
        if (taken)
            std::memcpy(data, taken->data, obj->param.length);
        else if (obj->param.requestMode != 0
                 && InpCANreg(obj->regBase + chip::kMsgCtrl1) == chip::kCtrlAllReset)
            OutCANreg(obj->regBase + chip::kMsgCtrl1, chip::kCtrl1TransmitRequest);
        return held;
    });
}

std::int16_t GetCANmsg(std::int16_t handle, tCANmsg* msg)
{
    return withOpenObject(handle, [&](tobj* obj, const ObjectRef& ref) -> std::int16_t {
        if (obj->param.direction)
            return CAN_ERR_NOT_RECEIVE;
        if (!msg)
            return CAN_ERR_NO_OUTPUT;
        tCANmsg* taken = nullptr;
        const std::int16_t held = takeReceived(obj, ref, taken);
        // With nothing received the record stays unchanged, so the caller must look at the
        // returned count before using it.
        if (taken) {
            const bool extended = taken->extended != 0;
            msg->extended = taken->extended;
            msg->length = taken->length >> 4;
            // Undoes the left alignment of the raw form: 0x24600000 >> 21 is 0x123 again.
            msg->id = extended ? taken->id >> 3 : taken->id >> 21;
            std::memcpy(msg->data, taken->data, obj->param.length);
            msg->timeStamp = taken->timeStamp;
        }
        return held;
    });
}

std::int16_t PutCANobj(std::int16_t handle, const std::uint8_t* data)
{
    return withOpenObject(handle, [&](tobj* obj, const ObjectRef&) -> std::int16_t {
        if (!obj->param.direction)
            return CAN_ERR_NOT_TRANSMIT;
        if (!data)
            return CAN_ERR_NO_INPUT;
        // Identifier, format and length come from the parameters set at open; only the data is the
        // caller's.
        return queueFrame(obj, obj->param.id, obj->param.extended & 1, obj->param.length, data);
    });
}

std::int16_t PutCANmsg(std::int16_t handle, const tCANmsg* msg)
{
    return withOpenObject(handle, [&](tobj* obj, const ObjectRef&) -> std::int16_t {
        if (!obj->param.direction)
            return CAN_ERR_NOT_TRANSMIT;
        if (!msg)
            return CAN_ERR_NO_INPUT;
        const auto length = std::min<std::uint8_t>(msg->length, CAN_MAX_DATA);
        // Here the frame brings its own identifier, format and length, which need not match those
        // the object was opened with.
        return queueFrame(obj, msg->id, msg->extended != 0, length, msg->data);
    });
}

std::int16_t CancelCANmsg(std::int16_t handle, const tCANmsg* msg)
{
    return withOpenObject(handle, [&](tobj* obj, const ObjectRef& ref) -> std::int16_t {
        if (!obj->param.direction)
            return CAN_ERR_NOT_TRANSMIT;
        if (!msg)
            return CAN_ERR_NO_INPUT;
        const tCANmsg raw = rawFrame(*msg);
        // The other queued frames keep their order.
        std::int16_t withdrawn = 0;
        // Closes the gaps in place: kept is where the next surviving frame goes, entry the one
        // being examined. With A B A C queued and A cancelled, B and C move to the first two
        // slots, two frames count as withdrawn and kept ends behind C.
        tCANmsg* kept = obj->fifoRead;
        tCANmsg* entry = obj->fifoRead;
        for (std::int16_t i = obj->used; i > 0; --i, entry = fifo::next(obj, entry)) {
            if (sameFrame(*entry, raw)) {
                ++withdrawn;
                continue;
            }
            if (kept != entry)
                *kept = *entry;
            kept = fifo::next(obj, kept);
        }
        obj->used = static_cast<std::int16_t>(obj->used - withdrawn);
        // The write position must follow the last survivor, or the next frame would be queued
        // behind stale entries.
        obj->fifoWrite = kept;
        // Resetting the transmit request stops a frame that has not won the
        // bus yet; one on the wire ends normally, and a request set before it
        // ends may be cleared by its end. Nothing tells the two apart but the
        // transmit interrupt at the end, so the next frame is held until that
        // interrupt or until the longest frame has had its time; the transmit
        // interrupt goes on first, so that no end slips by unseen.
        const std::uint16_t reg = obj->regBase;
        // The frame may already have left the FIFO for the controller. That is so only if a
        // transmit request is still set and the loaded registers match the frame.
        if ((InpCANreg(reg + chip::kMsgCtrl1) & chip::kCtrl1TxRqstMask) == chip::kCtrl1TxRqstSet
            && loadedIn(obj, raw)) {
            const tCANnode& node = nodeOf(ref)->param;
            // A polled object normally has no transmit interrupt. On an interrupt-mode node it
            // borrows one, and txWake remembers that it has to be given back.
            if (obj->param.fifoMode == 0 && node.intMode != 0 && !obj->txWake) {
                OutCANreg(reg + chip::kMsgCtrl0, chip::kCtrl0TxInterruptOn);
                obj->txWake = true;
            }
            OutCANreg(reg + chip::kMsgCtrl1, chip::kCtrl1CancelTransmit);
            HoldCANobj(obj, node);
            // This frame is counted even if it was already on the wire, so the result can include
            // one that still reaches the bus.
            ++withdrawn;
        }
        // Lets the queue move on where nothing is being held, for instance when only queued frames
        // were withdrawn.
        TransmitCANobj(obj);
        return withdrawn;
    });
}

std::int16_t StatusCANobj(std::int16_t handle, tCANobjStat* stat)
{
    return withOpenObject(handle, [&](tobj* obj, const ObjectRef&) -> std::int16_t {
        if (!stat)
            return CAN_ERR_NO_OUTPUT;
        stat->control = static_cast<std::int16_t>(InpCANreg(obj->regBase + chip::kMsgCtrl0));
        // Control and free entries are always overwritten; the other three fields are filled only
        // if the caller passes them as zero.
        stat->freeEntries = static_cast<std::int16_t>(obj->entries - obj->used);
        if (obj->timeout != 0) {
            if (stat->timeout == 0 && obj->lastTime != 0)
                stat->timeout = timeoutFlag(obj->timeout, obj->lastTime);
            // Disarms the check after a report, so the same gap is not reported twice; a new
            // lastTime arms it again.
            if (stat->timeout != 0)
                obj->lastTime = 0;
        } else {
            obj->lastTime = 0;
        }
        if (stat->overflow == 0)
            stat->overflow = obj->overflow ? 1 : 0;
        if (stat->lost == 0)
            stat->lost = obj->lost ? 1 : 0;
        // Cleared even when the caller's field was already set and the value was not handed over.
        obj->overflow = 0;
        obj->lost = 0;
        return 0;
    });
}

std::int16_t TimeoutCANobj(std::int16_t handle, std::int16_t t)
{
    return withOpenObject(handle, [&](tobj* obj, const ObjectRef&) -> std::int16_t {
        // Without a recorded time StatusCANobj reports nothing, so the new limit counts only from
        // the next one.
        obj->lastTime = 0;
        obj->timeout = timeoutTicks(t);
        return 0;
    });
}

std::int16_t ClearCANfifo(std::int16_t handle)
{
    return withOpenObject(handle, [&](tobj* obj, const ObjectRef&) -> std::int16_t {
        obj->used = 0;
        obj->fifoRead = obj->fifoWrite = obj->fifoBegin;
        // Nothing is left to hold; the transmit step puts a borrowed transmit
        // interrupt back.
        if (obj->txHold) {
            // The hold must be gone before the transmit step runs, and the FIFO is already empty,
            // so no old frame can be loaded by it.
            obj->txHold = false;
            TransmitCANobj(obj);
        }
        return 0;
    });
}

std::int16_t LevelCANfifo(std::int16_t handle)
{
    return withOpenObject(handle, [&](tobj* obj, const ObjectRef&) -> std::int16_t {
        // Counts software entries only. A frame still waiting in the controller for a polled
        // object is not included, as nothing is fetched here. Errors are negative and cannot be
        // mistaken for a level.
        return obj->used;
    });
}

} // namespace korvane::tavdr
