// Register access to an 82527 through the parallel port, nibble mode.
//
// The adapter latches a register address from the data lines on the address
// strobe, takes a value from the data lines on the write strobe, and hands a
// read value back as two 4-bit halves on the status lines (bits 3, 4, 5 and
// inverted 7). An address phase and its data phase are one access: both run
// under the interrupt lock, since the interrupt routine reaches every adapter.
#include "driver/core/can_core.h"

#include "platform/kernel/interrupt_lock.h"
#include "platform/ports/port_io.h"

namespace korvane::tavdr {

std::uint16_t LPT_Port[4] = {};
int LPT_Count = 0;

namespace {

// Control register values; bit 4 keeps the port's interrupt enabled.
constexpr std::uint8_t kIdle = 0x10;
constexpr std::uint8_t kAddressStrobe = 0x18;
constexpr std::uint8_t kWriteStrobe = 0x14;
constexpr std::uint8_t kReadHighNibble = 0x12;
constexpr std::uint8_t kReadLowNibble = 0x13;
constexpr std::uint8_t kResetFirst = 0x06;
constexpr std::uint8_t kResetSecond = 0x0C;
// A register read from a missing port.
constexpr std::uint16_t kNoPortValue = 0xFF;

std::uint16_t portOf(std::uint16_t reg)
{
    return LPT_Port[(reg >> 8) & 3];
}

std::uint8_t nibble(std::uint8_t status)
{
    return static_cast<std::uint8_t>(((status >> 3) & 0x07) | ((~status >> 4) & 0x08));
}

void addressPhase(std::uint16_t port, std::uint16_t reg)
{
    ports::outPort(port, static_cast<std::uint8_t>(reg));
    ports::outPort(port + 2, kAddressStrobe);
    ports::outPort(port + 2, kIdle);
}

} // namespace

std::uint16_t InpCANreg(std::uint16_t reg)
{
    const std::uint16_t port = portOf(reg);
    if (port == 0)
        return kNoPortValue;
    kernel::InterruptsDisabled disabled;
    addressPhase(port, reg);
    ports::outPort(port + 2, kReadHighNibble);
    const std::uint8_t high = ports::inPort(port + 1);
    ports::outPort(port + 2, kReadLowNibble);
    const std::uint8_t low = ports::inPort(port + 1);
    ports::outPort(port + 2, kIdle);
    return static_cast<std::uint16_t>(nibble(high) << 4 | nibble(low));
}

void OutCANreg(std::uint16_t reg, std::uint16_t value)
{
    const std::uint16_t port = portOf(reg);
    if (port == 0)
        return;
    kernel::InterruptsDisabled disabled;
    addressPhase(port, reg);
    ports::outPort(port, static_cast<std::uint8_t>(value));
    ports::outPort(port + 2, kWriteStrobe);
    ports::outPort(port + 2, kIdle);
}

void ResetCAN(std::uint16_t reg)
{
    const std::uint16_t port = portOf(reg);
    if (port == 0)
        return;
    kernel::InterruptsDisabled disabled;
    ports::outPort(port + 2, kResetFirst);
    ports::outPort(port + 2, kResetSecond);
}

} // namespace korvane::tavdr
