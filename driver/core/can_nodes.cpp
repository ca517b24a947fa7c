// CAN nodes: open (adapter reset, controller probe, initialisation with the
// caller's bit timing), reference counting, close, status, masks, time-out.
#include "driver/core/can_core.h"
#include "driver/core/registers_82527.h"

#include "platform/kernel/interrupt_lock.h"
#include "platform/user/clock.h"

#include <chrono>

namespace korvane::tavdr {
namespace {

using kernel::InterruptsDisabled;

constexpr std::uint32_t kResetTimeoutTicks = 2750; // 275 ms
constexpr auto kResetPollInterval = std::chrono::microseconds(100);

// The port index sits in bits 9..8 of the base: 0x0300 gives 3. Higher bits are dropped, so 0x0500
// gives 1 and the result always fits the four adapters.
int adapterOf(std::uint16_t base)
{
    return (base >> 8) & 3;
}

// The number is one-based and indexes the table unchecked, so callers pass it through clampNode
// first. Null stands both for a closed node and for a driver without its shared state.
tnode* openNode(int node)
{
    return can ? can->node[node - 1] : nullptr;
}

std::uint8_t startControl(std::int16_t intMode)
{
    if (intMode == 0)
        return 0x00;
    // Modes 1 to 4 become 0, 4, 8 and 12 in bits 3..2, with the general interrupt enable added.
    // Neither this nor the polled value sets the initialisation bit, so writing the result starts
    // the controller.
    return static_cast<std::uint8_t>(((intMode * 4 - 4) & 0x0C) | chip::kControlIE);
}

// A failed open leaves the controller in initialisation, the adapter reset
// and nothing allocated.
std::int16_t abandonOpen(tnode* node, std::uint16_t base, bool controllerFound, std::int16_t result)
{
    // Registers are written only once the probe has been answered; the reset time-out and the
    // failed probe pass false and go straight to the adapter reset.
    if (controllerFound)
        OutCANreg(base | chip::kControl, chip::kControlInitCCE);
    ResetCAN(base);
    host().release(node);
    return result;
}

// Expects the controller in initialisation with configuration change enabled, as OpenCANnode
// leaves it after the probe, because the bit timing registers accept writes only then. The
// parameters must already be masked to their field widths.
void initialiseController(std::uint16_t base, const tCANnode& p)
{
    OutCANreg(base | chip::kStatus, 0);
    OutCANreg(base | chip::kCpuInterface, static_cast<std::uint16_t>(p.clkDiv * 32));
    // All ones in the standard and extended global masks make every identifier bit count. The loop
    // relies on both masks lying directly below the message 15 mask.
    for (std::uint8_t r = chip::kGlobalMaskStandard; r < chip::kMessage15Mask; ++r)
        OutCANreg(base | r, 0xFF);
    // A zero mask lets message 15 accept any identifier until PutCANmask narrows it.
    for (std::uint8_t r = chip::kMessage15Mask; r < chip::kMessage15Mask + 4; ++r)
        OutCANreg(base | r, 0);
    // No message object may take part in traffic before OpenCANobj installs it, so each one is put
    // into the stopped state first.
    for (int message = 1; message <= CAN_MSGS_PER_NODE; ++message)
        OutCANreg(base | chip::messageBase(message), chip::kCtrlAllReset);
    OutCANreg(base | chip::kClockOut, chip::kClockOutValue);
    OutCANreg(base | chip::kBusConfiguration, 0);
    OutCANreg(base | chip::kPort1Configuration, chip::kPortInputs);
    OutCANreg(base | chip::kPort2Configuration, chip::kPortInputs);
    // Jump width goes to bit 6 above the prescaler: sjw 1 and brp 3 give 67, or 0x43.
    OutCANreg(base | chip::kBitTiming0, static_cast<std::uint16_t>(p.sjw * 64 + p.brp));
    // With spl 1, tseg2 2 and tseg1 3 this gives (8 + 2) * 16 + 3 = 163, or 0xA3. An unmasked
    // field would spill into its neighbour.
    OutCANreg(base | chip::kBitTiming1, static_cast<std::uint16_t>((p.spl * 8 + p.tseg2) * 16 + p.tseg1));
}

// The most significant byte goes to the lowest register: 0x1234 in two bytes writes 0x12 to reg
// and 0x34 to reg + 1. Callers hold the interrupt lock so that the bytes stay together.
void writeBigEndian(std::uint16_t reg, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        OutCANreg(static_cast<std::uint16_t>(reg + i), (value >> (8 * (bytes - 1 - i))) & 0xFF);
}

std::uint32_t readBigEndian(std::uint16_t reg, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | InpCANreg(static_cast<std::uint16_t>(reg + i));
    return value;
}

} // namespace

std::int16_t OpenCANnode(std::int16_t nodeNumber, const tCANnode* param)
{
    if (!param)
        return CAN_ERR_NO_NODE_PARAM;
    if (!can)
        return CAN_ERR_NODE_MEMORY;
    const int n = clampNode(nodeNumber);
    {
        // Opening an open node only adds a reference and ignores the new parameters.
        // CAN_ERR_NODE_OPEN therefore still obliges the caller to close once. The lock ends here
        // because the reset wait below sleeps.
        InterruptsDisabled disabled;
        if (tnode* open = openNode(n)) {
            ++open->refCount;
            return CAN_ERR_NODE_OPEN;
        }
    }
    auto* node = static_cast<tnode*>(host().allocate(sizeof(tnode)));
    if (!node)
        return CAN_ERR_NODE_MEMORY;
    tCANnode& p = node->param;
    // Clearing the low byte lets register offsets be combined with the base by OR.
    p.base = static_cast<std::int16_t>(param->base & 0xFF00);
    p.intMode = param->intMode;
    p.brp = param->brp & 0x3F;
    p.sjw = param->sjw & 1;
    p.tseg1 = param->tseg1 & 0x0F;
    p.tseg2 = param->tseg2 & 7;
    p.spl = param->spl & 1;
    p.clkDiv = param->clkDiv & 3;
    const auto base = static_cast<std::uint16_t>(p.base);

    // A missing port is never touched.
    if (LPT_Port[adapterOf(base)] == 0) {
        host().release(node);
        return CAN_ERR_NO_CONTROLLER;
    }

    ResetCAN(base);
    const std::uint32_t deadline = BTICKS() + kResetTimeoutTicks;
    while (InpCANreg(base | chip::kControl) & chip::kControlResetPending) {
        // The signed difference stays right when the tick counter wraps: at 0xFFFFFFF0 with a
        // deadline of 0x10 it is -32, so waiting goes on.
        if (static_cast<std::int32_t>(BTICKS() - deadline) > 0)
            return abandonOpen(node, base, false, CAN_ERR_RESET_TIMEOUT);
        platform::sleepFor(kResetPollInterval);
    }
    OutCANreg(base | chip::kControl, chip::kControlInitCCE);
    // The value must read back exactly; this is how an adapter without a controller is told from a
    // working one.
    if (InpCANreg(base | chip::kControl) != chip::kControlInitCCE)
        return abandonOpen(node, base, false, CAN_ERR_NO_CONTROLLER);

    initialiseController(base, p);

    // The interrupt is connected before the control write below enables it at the controller. A
    // host without the hook counts as success.
    if (p.intMode != 0 && host().acquireInterrupt && !host().acquireInterrupt(adapterOf(base)))
        return abandonOpen(node, base, true, CAN_ERR_NO_INTERRUPT);
    OutCANreg(base | chip::kControl, startControl(p.intMode));

    // The node enters the table only when fully set up, so a failed open never shows up there. The
    // lock hides the moment before the count is set.
    InterruptsDisabled disabled;
    can->node[n - 1] = node;
    ++can->nodesOpen;
    node->refCount = 1;
    return 0;
}

std::int16_t CloseCANnode(std::int16_t nodeNumber)
{
    const int n = clampNode(nodeNumber);
    tnode* node = nullptr;
    {
        InterruptsDisabled disabled;
        node = openNode(n);
        if (!node)
            return CAN_ERR_NODE_NOT_OPEN;
        // Only the last close goes on; with two references the first close just returns 0.
        if (--node->refCount > 0)
            return 0;
    }
    const auto base = static_cast<std::uint16_t>(node->param.base);
    if (node->param.intMode != 0 && host().releaseInterrupt)
        host().releaseInterrupt(adapterOf(base));
    // This must run while the node is still in the table, since CloseCANobj looks it up and would
    // otherwise refuse and leave the objects allocated. Node 2 covers handles 30 down to 16;
    // errors from unopened ones are ignored.
    for (int message = CAN_MSGS_PER_NODE; message >= 1; --message)
        CloseCANobj(static_cast<std::int16_t>((n - 1) * CAN_MSGS_PER_NODE + message));
    {
        InterruptsDisabled disabled;
        --can->nodesOpen;
        can->node[n - 1] = nullptr;
    }
    OutCANreg(base | chip::kControl, chip::kControlInitCCE);
    ResetCAN(base);
    host().release(node);
    return 0;
}

// Returns the reference count, so 0 means closed, and then the caller's record is left untouched.
std::int16_t TestCANnode(std::int16_t nodeNumber, tCANnode* param)
{
    InterruptsDisabled disabled;
    const tnode* node = openNode(clampNode(nodeNumber));
    if (!node)
        return 0;
    if (param)
        *param = node->param;
    return node->refCount;
}

std::int16_t RestartCANnode(std::int16_t nodeNumber)
{
    const tnode* node = openNode(clampNode(nodeNumber));
    if (!node)
        return CAN_ERR_NODE_NOT_OPEN;
    const auto reg = static_cast<std::uint16_t>(node->param.base | chip::kControl);
    InterruptsDisabled disabled; // read-modify-write as one step
    // Only the initialisation bit is cleared, which brings the controller back onto the bus, for
    // example after bus-off; the interrupt enables keep their values.
    OutCANreg(reg, InpCANreg(reg) & ~chip::kControlInit);
    return 0;
}

std::int16_t StatusCANnode(std::int16_t nodeNumber, tCANnodeStat* stat)
{
    tnode* node = openNode(clampNode(nodeNumber));
    if (!node)
        return CAN_ERR_NODE_NOT_OPEN;
    if (!stat)
        return CAN_ERR_NO_OUTPUT;
    const auto base = static_cast<std::uint16_t>(node->param.base);
    InterruptsDisabled disabled;
    stat->status = (node->param.intMode & 2) ? node->status
                                             : static_cast<std::int16_t>(InpCANreg(base | chip::kStatus));
    // A non-zero field from the caller is kept, yet the driver's latch is cleared either way. The
    // same holds for the two masks below.
    if (stat->latched == 0)
        stat->latched = node->latchedStatus;
    node->latchedStatus = 0;
    if (node->timeout != 0) {
        // A zero lastIntTime means there is nothing to measure from. Unsigned subtraction keeps
        // the elapsed time right across a counter wrap.
        if (stat->timeout == 0 && node->lastIntTime != 0)
            stat->timeout = (BTICKS() - node->lastIntTime) > node->timeout ? 1 : 0;
        // Clearing the time disarms the check, so one silence is not reported again until a new
        // time is recorded.
        if (stat->timeout != 0)
            node->lastIntTime = 0;
    } else {
        node->lastIntTime = 0;
    }
    if (stat->overflowMask == 0)
        stat->overflowMask = node->overflowMask;
    if (stat->lostMask == 0)
        stat->lostMask = node->lostMask;
    node->overflowMask = 0;
    node->lostMask = 0;
    return 0;
}

std::int16_t PutCANmask(std::int16_t nodeNumber, const tCANmask* mask)
{
    const tnode* node = openNode(clampNode(nodeNumber));
    if (!node)
        return CAN_ERR_NODE_NOT_OPEN;
    if (!mask)
        return CAN_ERR_NO_INPUT;
    const auto base = static_cast<std::uint16_t>(node->param.base);
    InterruptsDisabled disabled;
    // The 11 bits are left-aligned in two registers: 0x7FF becomes 0xFFE0. The 29-bit masks move
    // up by three, so 0x1FFFFFFF becomes 0xFFFFFFF8.
    writeBigEndian(base | chip::kGlobalMaskStandard, static_cast<std::uint16_t>(mask->stdMask * 32), 2);
    writeBigEndian(base | chip::kGlobalMaskExtended, mask->extMask * 8, 4);
    writeBigEndian(base | chip::kMessage15Mask, mask->msg15Mask * 8, 4);
    return 0;
}

std::int16_t GetCANmask(std::int16_t nodeNumber, tCANmask* mask)
{
    const tnode* node = openNode(clampNode(nodeNumber));
    if (!node)
        return CAN_ERR_NODE_NOT_OPEN;
    if (!mask)
        return CAN_ERR_NO_OUTPUT;
    const auto base = static_cast<std::uint16_t>(node->param.base);
    InterruptsDisabled disabled;
    // Shifting back by 5 and 3 undoes the alignment of PutCANmask, so the caller gets
    // right-aligned masks.
    mask->stdMask = static_cast<std::uint16_t>(readBigEndian(base | chip::kGlobalMaskStandard, 2) >> 5);
    mask->extMask = readBigEndian(base | chip::kGlobalMaskExtended, 4) >> 3;
    mask->msg15Mask = readBigEndian(base | chip::kMessage15Mask, 4) >> 3;
    return 0;
}

std::int16_t TimeoutCANnode(std::int16_t nodeNumber, std::int16_t t)
{
    tnode* node = openNode(clampNode(nodeNumber));
    if (!node)
        return CAN_ERR_NODE_NOT_OPEN;
    InterruptsDisabled disabled;
    // Measuring restarts from the next recorded time, so a change of limit cannot report an old
    // gap. A limit of zero ticks turns the check off in StatusCANnode.
    node->lastIntTime = 0;
    node->timeout = timeoutTicks(t);
    return 0;
}

} // namespace korvane::tavdr
