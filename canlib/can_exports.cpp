// The CAN operations: each packs its arguments into the driver's request
// layout, sends it, copies back the part of the reply that belongs to the
// caller and returns the driver's result word. The records always travel as
// copies, never by the caller's address.

#include "canlib/Tavlink32.h"
#include "canlib/driver_link.h"

#include "driver/core/device_control.h"
#include "platform/user/win_platform.h"

#include <cstring>

using korvane::canlib::driverLink;
using korvane::canlib::driverRequest;

namespace {

// The result when the request itself failed: the reply was never written.
constexpr std::int16_t kRequestFailed = -1;

// A request whose reply carries a record in the request's layout.
template <typename Io>
std::int16_t exchange(std::uint32_t code, const Io& request, Io& reply)
{
    if (!driverRequest(code, &request, sizeof request, &reply, sizeof reply))
        return kRequestFailed;
    return reply.word;
}

// A request whose reply hands back the record `field`, copied into the caller's.
template <typename Io, typename Record>
std::int16_t recordExchange(std::uint32_t code, const Io& request, Record* record, Record Io::*field)
{
    Io reply{};
    const std::int16_t result = exchange(code, request, reply);
    // Only -1 leaves the caller's record alone. With any other result word, even another negative
    // one, the record is overwritten from the reply.
    if (result != kRequestFailed)
        *record = reply.*field;
    return result;
}

// A request whose reply is the result word alone.
template <typename Io>
std::int16_t resultOf(std::uint32_t code, const Io& request)
{
    std::int16_t result = 0;
    if (!driverRequest(code, &request, sizeof request, &result, sizeof result))
        return kRequestFailed;
    return result;
}

std::int16_t wordRequest(std::uint32_t code, std::int16_t word)
{
    return resultOf(code, tCANwordIo{word});
}

std::int16_t wordPairRequest(std::uint32_t code, std::int16_t word, std::int16_t value)
{
    return resultOf(code, tCANwordPairIo{word, value});
}

std::int16_t interruptRequest(std::uint16_t irq)
{
    // Only Windows 9x takes this request; on the other platforms the result is 0 and the driver is
    // not contacted.
    if (driverLink().winPlatform != KORVANE_PLATFORM_9X)
        return 0;
    static std::uint8_t reply[32]; // the library's reply buffer, as the version query's
    const tCANwordIo request{static_cast<std::int16_t>(irq)};
    if (!driverRequest(IOCTL_CAN_INTERRUPT, &request, sizeof request, reply, sizeof reply))
        return kRequestFailed;
    // The result word is the first two bytes of the reply. It is copied out rather than read
    // through a cast pointer, because a byte buffer need not be aligned for a 16-bit value.
    std::int16_t word;
    std::memcpy(&word, reply, sizeof word);
    return word;
}

// Data bytes travel both ways whatever the code: a read also carries the caller's present bytes to
// the driver, and a write gets the reply's bytes back. The buffer must hold the full data array of
// the request. A null pointer is accepted: zeros are sent, and only the result word comes back.
std::int16_t dataRequest(std::uint32_t code, std::int16_t object, std::uint8_t* data)
{
    tCANdataIo request{object, {}};
    if (data)
        std::memcpy(request.data, data, sizeof request.data);
    tCANdataIo reply{};
    const std::int16_t result = exchange(code, request, reply);
    if (result != kRequestFailed && data)
        std::memcpy(data, reply.data, sizeof reply.data);
    return result;
}

// The whole record goes out for each code, so even a read needs a fully readable tCANmsg.
// bytesBack limits what is written back, counted from the start of the record, and must not exceed
// sizeof(tCANmsg).
std::int16_t messageRequest(std::uint32_t code, std::int16_t object, tCANmsg* msg, std::size_t bytesBack)
{
    if (!msg)
        return code == IOCTL_CAN_GET_MSG ? CAN_ERR_NO_OUTPUT : CAN_ERR_NO_INPUT;
    const tCANmsgIo request{object, 0, *msg};
    tCANmsgIo reply{};
    const std::int16_t result = exchange(code, request, reply);
    if (result != kRequestFailed)
        std::memcpy(msg, &reply.msg, bytesBack);
    return result;
}

} // namespace

extern "C" {

int16_t InstallCANinterrupt(int16_t irq)
{
    // The unsigned view sends negative numbers to the top of the range: -1 becomes 65535 and is
    // then limited to 15, while 0 to 2 are raised to 3. So 0, which DeinstallCANinterrupt sends,
    // can never come from here.
    auto number = static_cast<std::uint16_t>(irq);
    if (number < 3)
        number = 3;
    if (number > 15)
        number = 15;
    return interruptRequest(number);
}

int16_t DeinstallCANinterrupt(void)
{
    return interruptRequest(0);
}

int16_t RestartCANnode(int16_t node)
{
    return wordRequest(IOCTL_CAN_RESTART_NODE, node);
}

int16_t OpenCANnode(int16_t node, tCANnode* param)
{
    if (!param)
        return CAN_ERR_NO_NODE_PARAM;
    // The parameters are only read, as the reply is the bare result word. OpenCANobj differs: it
    // writes the reply's record over the caller's.
    return resultOf(IOCTL_CAN_OPEN_NODE, tCANnodeIo{node, *param});
}

int16_t CloseCANnode(int16_t node)
{
    return wordRequest(IOCTL_CAN_CLOSE_NODE, node);
}

int16_t CloseAllCANnodes(void)
{
    // The interrupt goes before any node is closed, then the nodes from the highest number down to
    // 1. Single results are dropped, so 0 comes back even when a close fails.
    DeinstallCANinterrupt();
    for (std::int16_t node = CAN_NODE_COUNT; node >= 1; --node)
        CloseCANnode(node);
    return 0;
}

int16_t TestCANnode(int16_t node, tCANnode* param)
{
    if (!param)
        return CAN_ERR_NO_OUTPUT;
    return recordExchange(IOCTL_CAN_TEST_NODE, tCANnodeIo{node, *param}, param, &tCANnodeIo::node);
}

int16_t OpenCANobj(int16_t object, tCANobj* param)
{
    if (!param)
        return CAN_ERR_NO_OBJ_PARAM;
    return recordExchange(IOCTL_CAN_OPEN_OBJ, tCANobjIo{object, 0, *param}, param, &tCANobjIo::obj);
}

int16_t CloseCANobj(int16_t object)
{
    return wordRequest(IOCTL_CAN_CLOSE_OBJ, object);
}

int16_t TestCANobj(int16_t object, tCANobj* param)
{
    if (!param)
        return CAN_ERR_NO_OUTPUT;
    return recordExchange(IOCTL_CAN_TEST_OBJ, tCANobjIo{object, 0, *param}, param, &tCANobjIo::obj);
}

int16_t SetCANobjID(int16_t object, uint32_t id)
{
    return resultOf(IOCTL_CAN_SET_OBJ_ID, tCANobjIdIo{object, 0, id});
}

int16_t GetCANobj(int16_t object, uint8_t* data)
{
    return dataRequest(IOCTL_CAN_GET_OBJ, object, data);
}

int16_t PutCANobj(int16_t object, uint8_t* data)
{
    return dataRequest(IOCTL_CAN_PUT_OBJ, object, data);
}

int16_t RqstCANobj(int16_t object, int16_t mode)
{
    return wordPairRequest(IOCTL_CAN_RQST_OBJ, object, mode);
}

int16_t StatusCANnode(int16_t node, tCANnodeStat* stat)
{
    if (!stat)
        return CAN_ERR_NO_OUTPUT;
    return recordExchange(IOCTL_CAN_STATUS_NODE, tCANnodeStatIo{node, *stat}, stat, &tCANnodeStatIo::stat);
}

int16_t StatusCANobj(int16_t object, tCANobjStat* stat)
{
    if (!stat)
        return CAN_ERR_NO_OUTPUT;
    return recordExchange(IOCTL_CAN_STATUS_OBJ, tCANobjStatIo{object, *stat}, stat, &tCANobjStatIo::stat);
}

int16_t PutCANmask(int16_t node, tCANmask* mask)
{
    if (!mask)
        return CAN_ERR_NO_INPUT;
    // A mask being set also comes back, so the caller's copy afterwards holds what the driver
    // returned, not necessarily what was passed in.
    return recordExchange(IOCTL_CAN_PUT_MASK, tCANmaskIo{node, 0, *mask}, mask, &tCANmaskIo::mask);
}

int16_t GetCANmask(int16_t node, tCANmask* mask)
{
    if (!mask)
        return CAN_ERR_NO_OUTPUT;
    return recordExchange(IOCTL_CAN_GET_MASK, tCANmaskIo{node, 0, *mask}, mask, &tCANmaskIo::mask);
}

int16_t TimeoutCANnode(int16_t node, int16_t timeout)
{
    return wordPairRequest(IOCTL_CAN_TIMEOUT_NODE, node, timeout);
}

int16_t TimeoutCANobj(int16_t object, int16_t timeout)
{
    return wordPairRequest(IOCTL_CAN_TIMEOUT_OBJ, object, timeout);
}

int16_t ClearCANfifo(int16_t object)
{
    return wordRequest(IOCTL_CAN_CLEAR_FIFO, object);
}

int16_t LevelCANfifo(int16_t object)
{
    return wordRequest(IOCTL_CAN_LEVEL_FIFO, object);
}

int16_t GetCANmsg(int16_t object, tCANmsg* msg)
{
    // Copies back just the bytes in front of timeStamp, so that member of the caller's record
    // stays as it was. GetCANmsgTm sends the same request and takes the whole record.
    return messageRequest(IOCTL_CAN_GET_MSG, object, msg, offsetof(tCANmsg, timeStamp));
}

int16_t GetCANmsgTm(int16_t object, tCANmsg* msg)
{
    return messageRequest(IOCTL_CAN_GET_MSG, object, msg, sizeof(tCANmsg));
}

int16_t PutCANmsg(int16_t object, tCANmsg* msg)
{
    // Unless the result is -1, the caller's frame has been replaced by the reply's on return. A
    // caller that wants to send the same frame again should pass a copy.
    return messageRequest(IOCTL_CAN_PUT_MSG, object, msg, sizeof(tCANmsg));
}

int16_t CancelCANmsg(int16_t object, tCANmsg* msg)
{
    return messageRequest(IOCTL_CAN_CANCEL_MSG, object, msg, sizeof(tCANmsg));
}

int16_t InpCANreg(int16_t reg)
{
    return wordRequest(IOCTL_CAN_INP_REG, reg);
}

int16_t OutCANreg(int16_t reg, int16_t value)
{
    const tCANwordPairIo request{reg, value};
    // No reply is asked for, so success is 1 and failure is 0, not the -1 that wordPairRequest
    // gives. ResetCAN reports the same way.
    return driverRequest(IOCTL_CAN_OUT_REG, &request, sizeof request, nullptr, 0) ? 1 : 0;
}

int16_t ResetCAN(int16_t reg)
{
    const tCANwordIo request{reg};
    return driverRequest(IOCTL_CAN_RESET, &request, sizeof request, nullptr, 0) ? 1 : 0;
}

} // extern "C"
