#pragma once
// Talks to a simulated adapter the way the driver does: every register access
// is the port sequence of address latch, write or two-nibble read strobes.

#include "platform/ports/port_io.h"

#include <cstdint>

namespace korvane::sim::test {

class AdapterPort {
public:
    explicit AdapterPort(std::uint16_t base)
        : base_(base)
    {
    }

    static std::uint8_t nibble(std::uint8_t status)
    {
        return static_cast<std::uint8_t>(((status >> 3) & 0x07) | ((status & 0x80) ? 0 : 0x08));
    }

    void selectRegister(std::uint8_t reg) const
    {
        ports::outPort(base_, reg);
        control(0x18);
        control(0x10);
    }
    void write(std::uint8_t reg, std::uint8_t value) const
    {
        selectRegister(reg);
        ports::outPort(base_, value);
        control(0x14);
        control(0x10);
    }
    std::uint8_t read(std::uint8_t reg) const
    {
        selectRegister(reg);
        control(0x12);
        const std::uint8_t high = ports::inPort(base_ + 1);
        control(0x13);
        const std::uint8_t low = ports::inPort(base_ + 1);
        control(0x10);
        return static_cast<std::uint8_t>(nibble(high) << 4 | nibble(low));
    }
    void reset() const
    {
        control(0x06);
        control(0x0C);
    }
    void control(std::uint8_t value) const { ports::outPort(base_ + 2, value); }
    std::uint8_t status() const { return ports::inPort(base_ + 1); }

    // The controller set up as a CAN node: reset, every mask bit must match,
    // message 15 takes everything, all objects invalid, the given bit timing
    // (16 MHz crystal divided by 2), then running with `control`.
    void initialise(std::uint8_t brp, std::uint8_t tseg1, std::uint8_t tseg2 = 1, std::uint8_t control = 0x00) const
    {
        reset();
        write(0x00, 0x41);
        write(0x01, 0x00);
        write(0x02, 0x40);
        for (std::uint8_t reg = 0x06; reg <= 0x0B; ++reg)
            write(reg, 0xFF);
        for (std::uint8_t reg = 0x0C; reg <= 0x0F; ++reg)
            write(reg, 0x00);
        for (unsigned n = 1; n <= 15; ++n) {
            write(static_cast<std::uint8_t>(n * 0x10), 0x55);
            write(static_cast<std::uint8_t>(n * 0x10 + 1), 0x55);
        }
        write(0x3F, brp);
        write(0x4F, static_cast<std::uint8_t>(tseg2 << 4 | tseg1));
        write(0x00, control);
    }

    // Message object n: identifier, direction, length; valid with `mc0`.
    void configureObject(unsigned n, std::uint32_t id, bool extended, bool transmit, std::uint8_t dlc,
                         std::uint8_t mc0 = 0x95) const
    {
        const auto reg = static_cast<std::uint8_t>(n * 0x10);
        write(reg, 0x55);
        write(reg + 1, 0x55);
        const std::uint32_t raw = extended ? id << 3 : id << 21;
        for (int i = 0; i < 4; ++i)
            write(static_cast<std::uint8_t>(reg + 2 + i), static_cast<std::uint8_t>(raw >> (24 - 8 * i)));
        write(reg + 6, static_cast<std::uint8_t>(dlc << 4 | (transmit ? 0x08 : 0) | (extended ? 0x04 : 0)));
        write(reg, mc0);
    }

    // Loads data into transmit object n and requests its transmission.
    void send(unsigned n, std::initializer_list<std::uint8_t> data) const
    {
        const auto reg = static_cast<std::uint8_t>(n * 0x10);
        write(reg + 1, 0x59); // CPU update
        std::uint8_t i = 0;
        for (std::uint8_t byte : data)
            write(static_cast<std::uint8_t>(reg + 7 + i++), byte);
        write(reg + 1, 0xE7); // update done, transmit request
    }

private:
    std::uint16_t base_;
};

} // namespace korvane::sim::test
