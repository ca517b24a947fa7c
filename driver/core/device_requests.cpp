/*
 * Turns a device-control code and its raw buffer into one call of a CAN core operation. A front
 * end first asks for the shape of the code, which tells it whether the code belongs here and how
 * many bytes must come in and go out, and then runs the request on the same buffer. The run copies
 * the bytes into a wire struct, calls the operation on that struct, puts the result over the
 * leading word and copies the struct back. The sizes in the shape table must therefore agree with
 * the wire structs used by the run.
 */
#include "driver/core/device_requests.h"

#include "driver/core/can_core.h"
#include "driver/core/device_control.h"

#include <cstring>

namespace korvane::tavdr {
namespace {

// Requests may sit at any alignment in the caller's buffer: copy through.
template <typename Io>
struct InPlace {
    explicit InPlace(std::uint8_t* b) : buffer(b) { std::memcpy(&io, buffer, sizeof io); }
    // The whole struct goes back, even where the reply counts fewer bytes, so the buffer must hold
    // sizeof(Io) and not just the reply. It happens at scope exit, after the operation has filled
    // the record and the result word is set.
    ~InPlace() { std::memcpy(buffer, &io, sizeof io); }
    std::uint8_t* buffer;
    Io io;
};

// Taken by reference, since a copy would write to the buffer from its own destructor as well. The
// operation is called while the arguments are evaluated, so it still reads the request word before
// the result replaces it.
template <typename Io>
std::uint32_t result(InPlace<Io>& r, std::int16_t value, std::uint32_t replyBytes)
{
    r.io.word = value;
    return replyBytes;
}

} // namespace

std::optional<RequestShape> coreRequestShape(std::uint32_t code)
{
    switch (code) {
    case IOCTL_CAN_INP_REG: return RequestShape{2, 2};
    // No reply bytes: the register write yields no result to send back.
    case IOCTL_CAN_OUT_REG: return RequestShape{4, 0};
    case IOCTL_CAN_RESET: return RequestShape{2, 0};
    case IOCTL_CAN_RESTART_NODE:
    case IOCTL_CAN_CLOSE_NODE:
    case IOCTL_CAN_CLOSE_OBJ:
    case IOCTL_CAN_CLEAR_FIFO:
    case IOCTL_CAN_LEVEL_FIFO: return RequestShape{2, 2};
    // Opening takes the full 18-byte node request but answers with the result word alone, while
    // testing also returns the record.
    case IOCTL_CAN_OPEN_NODE: return RequestShape{18, 2};
    case IOCTL_CAN_TEST_NODE: return RequestShape{18, 18};
    case IOCTL_CAN_PUT_OBJ:
    case IOCTL_CAN_GET_OBJ: return RequestShape{10, 10};
    case IOCTL_CAN_GET_MSG:
    case IOCTL_CAN_PUT_MSG:
    case IOCTL_CAN_CANCEL_MSG: return RequestShape{24, 24};
    case IOCTL_CAN_OPEN_OBJ:
    case IOCTL_CAN_TEST_OBJ: return RequestShape{20, 20};
    case IOCTL_CAN_SET_OBJ_ID: return RequestShape{8, 2};
    case IOCTL_CAN_RQST_OBJ:
    case IOCTL_CAN_TIMEOUT_NODE:
    case IOCTL_CAN_TIMEOUT_OBJ: return RequestShape{4, 2};
    case IOCTL_CAN_STATUS_NODE:
    case IOCTL_CAN_STATUS_OBJ: return RequestShape{12, 12};
    case IOCTL_CAN_PUT_MASK:
    case IOCTL_CAN_GET_MASK: return RequestShape{16, 16};
    // The interrupt, entries and version codes end up here too, as they name no core operation.
    default: return std::nullopt;
    }
}

std::uint32_t runCoreRequest(std::uint32_t code, std::uint8_t* buffer)
{
    // The code must be one that coreRequestShape accepts, because the optional is dereferenced
    // without a test.
    const std::uint32_t replyBytes = coreRequestShape(code)->replyBytes;
    switch (code) {
    case IOCTL_CAN_INP_REG: {
        InPlace<tCANwordIo> r(buffer);
        // The wire word is signed; the casts keep its 16 bits, so a register word of 0x8000 or
        // more reaches the core as the same unsigned value.
        return result(r, static_cast<std::int16_t>(InpCANreg(static_cast<std::uint16_t>(r.io.word))), replyBytes);
    }
    case IOCTL_CAN_OUT_REG: {
        // Copied in only, with no InPlace: nothing is returned, so the caller's buffer stays as it
        // was.
        tCANwordPairIo io;
        std::memcpy(&io, buffer, sizeof io);
        OutCANreg(static_cast<std::uint16_t>(io.word), static_cast<std::uint16_t>(io.value));
        return replyBytes;
    }
    case IOCTL_CAN_RESET: {
        tCANwordIo io;
        std::memcpy(&io, buffer, sizeof io);
        ResetCAN(static_cast<std::uint16_t>(io.word));
        return replyBytes;
    }
    case IOCTL_CAN_RESTART_NODE: {
        InPlace<tCANwordIo> r(buffer);
        return result(r, RestartCANnode(r.io.word), replyBytes);
    }
    case IOCTL_CAN_CLOSE_NODE: {
        InPlace<tCANwordIo> r(buffer);
        return result(r, CloseCANnode(r.io.word), replyBytes);
    }
    case IOCTL_CAN_CLOSE_OBJ: {
        InPlace<tCANwordIo> r(buffer);
        return result(r, CloseCANobj(r.io.word), replyBytes);
    }
    case IOCTL_CAN_CLEAR_FIFO: {
        InPlace<tCANwordIo> r(buffer);
        return result(r, ClearCANfifo(r.io.word), replyBytes);
    }
    case IOCTL_CAN_LEVEL_FIFO: {
        InPlace<tCANwordIo> r(buffer);
        return result(r, LevelCANfifo(r.io.word), replyBytes);
    }
    case IOCTL_CAN_OPEN_NODE: {
        InPlace<tCANnodeIo> r(buffer);
        // All 18 bytes are written back here, though the returned count covers only the first 2.
        return result(r, OpenCANnode(r.io.word, &r.io.node), replyBytes);
    }
    case IOCTL_CAN_TEST_NODE: {
        InPlace<tCANnodeIo> r(buffer);
        return result(r, TestCANnode(r.io.word, &r.io.node), replyBytes);
    }
    case IOCTL_CAN_PUT_OBJ: {
        InPlace<tCANdataIo> r(buffer);
        return result(r, PutCANobj(r.io.word, r.io.data), replyBytes);
    }
    case IOCTL_CAN_GET_OBJ: {
        InPlace<tCANdataIo> r(buffer);
        return result(r, GetCANobj(r.io.word, r.io.data), replyBytes);
    }
    case IOCTL_CAN_GET_MSG: {
        InPlace<tCANmsgIo> r(buffer);
        return result(r, GetCANmsg(r.io.word, &r.io.msg), replyBytes);
    }
    case IOCTL_CAN_PUT_MSG: {
        InPlace<tCANmsgIo> r(buffer);
        return result(r, PutCANmsg(r.io.word, &r.io.msg), replyBytes);
    }
    case IOCTL_CAN_CANCEL_MSG: {
        InPlace<tCANmsgIo> r(buffer);
        return result(r, CancelCANmsg(r.io.word, &r.io.msg), replyBytes);
    }
    case IOCTL_CAN_OPEN_OBJ: {
        InPlace<tCANobjIo> r(buffer);
        return result(r, OpenCANobj(r.io.word, &r.io.obj), replyBytes);
    }
    case IOCTL_CAN_TEST_OBJ: {
        InPlace<tCANobjIo> r(buffer);
        return result(r, TestCANobj(r.io.word, &r.io.obj), replyBytes);
    }
    case IOCTL_CAN_SET_OBJ_ID: {
        InPlace<tCANobjIdIo> r(buffer);
        return result(r, SetCANobjID(r.io.word, r.io.id), replyBytes);
    }
    case IOCTL_CAN_RQST_OBJ: {
        InPlace<tCANwordPairIo> r(buffer);
        return result(r, RqstCANobj(r.io.word, r.io.value), replyBytes);
    }
    case IOCTL_CAN_TIMEOUT_NODE: {
        InPlace<tCANwordPairIo> r(buffer);
        return result(r, TimeoutCANnode(r.io.word, r.io.value), replyBytes);
    }
    case IOCTL_CAN_TIMEOUT_OBJ: {
        InPlace<tCANwordPairIo> r(buffer);
        return result(r, TimeoutCANobj(r.io.word, r.io.value), replyBytes);
    }
    case IOCTL_CAN_STATUS_NODE: {
        InPlace<tCANnodeStatIo> r(buffer);
        // The operation is handed the status record the caller sent, not a cleared one, and all 12
        // bytes go back.
        return result(r, StatusCANnode(r.io.word, &r.io.stat), replyBytes);
    }
    case IOCTL_CAN_STATUS_OBJ: {
        InPlace<tCANobjStatIo> r(buffer);
        return result(r, StatusCANobj(r.io.word, &r.io.stat), replyBytes);
    }
    case IOCTL_CAN_PUT_MASK: {
        InPlace<tCANmaskIo> r(buffer);
        return result(r, PutCANmask(r.io.word, &r.io.mask), replyBytes);
    }
    case IOCTL_CAN_GET_MASK: {
        InPlace<tCANmaskIo> r(buffer);
        return result(r, GetCANmask(r.io.word, &r.io.mask), replyBytes);
    }
    // Every code with a shape has its own case above, so a new one needs an entry in both
    // switches.
    default: return 0;
    }
}

} // namespace korvane::tavdr
