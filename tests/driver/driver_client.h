/*
 * Turns plain C++ arguments into device-control exchanges for the driver tests. A method packs its
 * arguments into the request structure of its control code and hands it to exchange, which sends
 * it along with a separate reply buffer. The leading 16-bit word of the reply usually is the
 * result, and calls that fetch data also copy a structure out of the reply for the caller.
 * node500k and object build the parameter blocks that openNode and openObj take.
 */
#pragma once
// The driver's operations as typed calls over device control, the way the CAN
// interface library sends them (separate request and reply buffers).

#include "driver_fixture.h"

#include <gtest/gtest.h>

namespace korvane::test {

// Keeps nothing but the handle and does not close it, so copies share one handle and whoever
// opened it must close it. The ok flag of an exchange is not passed on: if a call fails with
// nothing written, the reply keeps its 0xEE fill and the result reads as 0xEEEE, which is -4370.
class DriverClient {
public:
    explicit DriverClient(kernel::Handle handle) : handle_(handle) {}
    kernel::Handle handle() const { return handle_; }

    std::uint16_t inpReg(std::uint16_t reg) const
    {
        // The high byte of reg is the adapter index and the low byte the register, so 0x0201 is
        // register 1 of the third adapter.
        return static_cast<std::uint16_t>(exchange(handle_, IOCTL_CAN_INP_REG, tCANwordIo{static_cast<std::int16_t>(reg)}).result());
    }
    void outReg(std::uint16_t reg, std::uint8_t value) const
    {
        // A reply size of 0 asks for nothing back, so there is no result to return.
        exchange(handle_, IOCTL_CAN_OUT_REG,
                 tCANwordPairIo{static_cast<std::int16_t>(reg), static_cast<std::int16_t>(value)}, 0);
    }
    std::int16_t word(std::uint32_t code, std::int16_t word) const
    {
        return exchange(handle_, code, tCANwordIo{word}).result();
    }
    std::int16_t pair(std::uint32_t code, std::int16_t word, std::int16_t value) const
    {
        // Two words go out but one comes back, hence the explicit 2 instead of the request's own
        // size.
        return exchange(handle_, code, tCANwordPairIo{word, value}, 2).result();
    }

    std::int16_t openNode(std::int16_t node, const tCANnode& param) const
    {
        tCANnodeIo io{node, param};
        return exchange(handle_, IOCTL_CAN_OPEN_NODE, io, 2).result();
    }
    std::int16_t closeNode(std::int16_t node) const { return word(IOCTL_CAN_CLOSE_NODE, node); }
    std::int16_t testNode(std::int16_t node, tCANnode* param = nullptr) const
    {
        // The node goes out zeroed, so what param receives comes from the reply, whatever the
        // result is.
        const Exchange e = exchange(handle_, IOCTL_CAN_TEST_NODE, tCANnodeIo{node, {}});
        if (param)
            *param = e.as<tCANnodeIo>().node;
        return e.result();
    }
    std::int16_t statusNode(std::int16_t node, tCANnodeStat& stat) const
    {
        // The caller's stat travels in the request and is then replaced whole from the reply, even
        // when the result reports an error.
        const Exchange e = exchange(handle_, IOCTL_CAN_STATUS_NODE, tCANnodeStatIo{node, stat});
        stat = e.as<tCANnodeStatIo>().stat;
        return e.result();
    }
    std::int16_t putMask(std::int16_t node, const tCANmask& mask) const
    {
        return exchange(handle_, IOCTL_CAN_PUT_MASK, tCANmaskIo{node, 0, mask}).result();
    }
    std::int16_t getMask(std::int16_t node, tCANmask& mask) const
    {
        const Exchange e = exchange(handle_, IOCTL_CAN_GET_MASK, tCANmaskIo{node, 0, mask});
        mask = e.as<tCANmaskIo>().mask;
        return e.result();
    }

    std::int16_t openObj(std::int16_t handle, const tCANobj& obj) const
    {
        return exchange(handle_, IOCTL_CAN_OPEN_OBJ, tCANobjIo{handle, 0, obj}).result();
    }
    std::int16_t closeObj(std::int16_t handle) const { return word(IOCTL_CAN_CLOSE_OBJ, handle); }
    std::int16_t testObj(std::int16_t handle, tCANobj* obj = nullptr) const
    {
        const Exchange e = exchange(handle_, IOCTL_CAN_TEST_OBJ, tCANobjIo{handle, 0, {}});
        if (obj)
            *obj = e.as<tCANobjIo>().obj;
        return e.result();
    }
    std::int16_t setObjId(std::int16_t handle, std::uint32_t id) const
    {
        return exchange(handle_, IOCTL_CAN_SET_OBJ_ID, tCANobjIdIo{handle, 0, id}, 2).result();
    }
    std::int16_t rqstObj(std::int16_t handle, std::int16_t mode) const { return pair(IOCTL_CAN_RQST_OBJ, handle, mode); }
    std::int16_t putObj(std::int16_t handle, std::array<std::uint8_t, 8> data) const
    {
        // Eight bytes travel whatever length the object was opened with; an argument such as {5}
        // leaves the other seven zero.
        tCANdataIo io{handle, {}};
        std::memcpy(io.data, data.data(), 8);
        return exchange(handle_, IOCTL_CAN_PUT_OBJ, io).result();
    }
    std::int16_t getObj(std::int16_t handle, std::array<std::uint8_t, 8>& data) const
    {
        tCANdataIo io{handle, {}};
        std::memcpy(io.data, data.data(), 8);
        const Exchange e = exchange(handle_, IOCTL_CAN_GET_OBJ, io);
        std::memcpy(data.data(), e.as<tCANdataIo>().data, 8);
        return e.result();
    }
    std::int16_t putMsg(std::int16_t handle, const tCANmsg& msg) const
    {
        return exchange(handle_, IOCTL_CAN_PUT_MSG, tCANmsgIo{handle, 0, msg}).result();
    }
    std::int16_t cancelMsg(std::int16_t handle, const tCANmsg& msg) const
    {
        return exchange(handle_, IOCTL_CAN_CANCEL_MSG, tCANmsgIo{handle, 0, msg}).result();
    }
    std::int16_t getMsg(std::int16_t handle, tCANmsg& msg) const
    {
        // A result above 0 means a message was taken, so callers can loop on it to drain a FIFO.
        const Exchange e = exchange(handle_, IOCTL_CAN_GET_MSG, tCANmsgIo{handle, 0, msg});
        msg = e.as<tCANmsgIo>().msg;
        return e.result();
    }
    std::int16_t statusObj(std::int16_t handle, tCANobjStat& stat) const
    {
        const Exchange e = exchange(handle_, IOCTL_CAN_STATUS_OBJ, tCANobjStatIo{handle, stat});
        stat = e.as<tCANobjStatIo>().stat;
        return e.result();
    }
    std::int16_t level(std::int16_t handle) const { return word(IOCTL_CAN_LEVEL_FIFO, handle); }
    std::uint32_t interrupt(std::uint16_t irq) const
    {
        // The request is the bare 16-bit IRQ number but the answer is read as 32 bits, so the
        // default reply size of 2 would be too short.
        return exchange(handle_, IOCTL_CAN_INTERRUPT, irq, 4).as<std::uint32_t>();
    }

private:
    kernel::Handle handle_;
};

// Node parameters for 500 kbit/s on the adapter of `port` (0..3).
inline tCANnode node500k(std::int16_t port, std::int16_t intMode)
{
    tCANnode n{};
    // The adapter index sits in the high byte: port 2 gives 0x0200.
    n.base = static_cast<std::int16_t>(port << 8);
    n.intMode = intMode;
    n.brp = 0;
    n.tseg1 = 12;
    n.tseg2 = 1;
    n.clkDiv = 2;
    return n;
}

// The FIFO mode follows from the depth: object(0x100, false, 8, 4000) is a receive object with a
// FIFO of 4000 entries, while a depth of 0 leaves fifoMode at 0.
inline tCANobj object(std::uint32_t id, bool transmit, std::uint8_t length = 8, std::int16_t fifoDepth = 0,
                      std::int16_t requestMode = 0, bool extended = false)
{
    tCANobj o{};
    o.id = id;
    o.length = length;
    o.extended = extended ? 1 : 0;
    o.direction = transmit ? 1 : 0;
    o.fifoMode = fifoDepth > 0 ? 1 : 0;
    o.fifoDepth = fifoDepth;
    o.requestMode = requestMode;
    return o;
}

} // namespace korvane::test
