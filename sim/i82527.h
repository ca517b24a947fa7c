#pragma once
// Register-level model of the Intel 82527 CAN controller: control, status,
// CPU interface, masks, bit timing, interrupt register and 15 message
// objects, as the CPU sees them through register reads and writes.
//
// The chip runs off a 16 MHz crystal; its bit rate follows from the CPU
// interface register's system clock divider and the bit-timing registers.
// After a hardware reset the message RAM holds junk, as on the real part.

#include "sim/can_bus.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace korvane::sim {

class I82527 : public CanNode {
public:
    enum Address : std::uint8_t {
        Control = 0x00,
        Status = 0x01,
        CpuInterface = 0x02,
        GlobalMaskStandard = 0x06,
        GlobalMaskExtended = 0x08,
        Message15Mask = 0x0C,
        ClockOut = 0x1F,
        BusConfiguration = 0x2F,
        BitTiming0 = 0x3F,
        BitTiming1 = 0x4F,
        Interrupt = 0x5F,
    };
    static constexpr double crystalHz = 16e6;

    // ClearsRequestAtFrameEnd: the end of a frame clears the object's
    // transmit request even when the CPU set it anew during the frame (a
    // chip that keeps no count of its requests), so a frame loaded while
    // the one before was still on the wire is never sent.
    enum class Fault { None, BadControlReadback, ClearsRequestAtFrameEnd };

    // `seed` makes the junk after reset repeatable.
    I82527(CanBus& bus, std::uint32_t seed = 0x82527, Fault fault = Fault::None);
    ~I82527() override;
    I82527(const I82527&) = delete;
    I82527& operator=(const I82527&) = delete;

    std::uint8_t read(std::uint8_t address);
    void write(std::uint8_t address, std::uint8_t value);
    // Hardware reset: registers to their reset state, message RAM to junk.
    void reset();
    // For tests that look past the port: the chip behaves from now on as `fault` says.
    void setFault(Fault fault);

    // The INT output: asserted while IE is set and the interrupt register is
    // not 0. `onChange` is called with the new level after every change,
    // outside the chip's lock, from the thread that caused it.
    bool interruptLine() const;
    void setInterruptLineListener(std::function<void(bool asserted)> onChange);

    // CanNode
    double bitRate() const override;
    std::optional<OutgoingFrame> nextTransmission() override;
    void transmitted(int tag, Nanoseconds endTime) override;
    void received(const CanFrame& frame, Nanoseconds endTime) override;
    void busEvent(BusError seen, const ErrorState& state) override;

private:
    struct MessageObject {
        bool msgVal = false, txie = false, rxie = false, intPnd = false;
        bool rmtPnd = false, txRqst = false, msgLst = false /* CPUUpd when transmitting */, newDat = false;
        std::array<std::uint8_t, 4> arbitration{};
        std::uint8_t configuration = 0;
        std::array<std::uint8_t, 8> data{};
        // Counts the transmit requests, so that the end of a frame that left
        // before a new request does not take that request with it.
        std::uint32_t requests = 0;
        bool transmits() const { return configuration & 0x08; }
        bool extended() const { return configuration & 0x04; }
        // CPUUpd (the pair MsgLst uses on receive objects) holds a transmit object back.
        bool readyToSend() const { return msgVal && txRqst && !(transmits() && msgLst); }
    };

    std::uint8_t readLocked(std::uint8_t address);
    enum class BusNotice { None, Change, FrameOffered };
    BusNotice writeLocked(std::uint8_t address, std::uint8_t value);
    std::uint8_t interruptRegister() const;
    double bitRateLocked() const;
    bool online() const;
    void store(MessageObject& object, const CanFrame& frame);
    bool accepts(const MessageObject& object, const CanFrame& frame, std::uint32_t mask) const;
    void setStatusBits(std::uint8_t set, std::uint8_t lec);
    void updateLine(std::unique_lock<std::mutex>& lock);

    CanBus& bus_;
    mutable std::mutex mutex_;
    Fault fault_; // under mutex_
    std::uint32_t junk_;
    std::array<std::uint8_t, 256> plain_{};  // registers without behaviour of their own
    std::uint8_t control_ = 0x01;
    std::uint8_t status_ = 0;
    std::uint8_t cpuInterface_ = 0x61;
    bool statusInterrupt_ = false;
    bool busOff_ = false;
    std::array<MessageObject, 16> objects_{}; // [1..15]
    std::optional<CanFrame> message15Shadow_;
    bool line_ = false;
    std::shared_ptr<const std::function<void(bool)>> lineListener_;
    std::mutex listenerMutex_;
};

} // namespace korvane::sim
