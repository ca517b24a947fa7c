// The polled SDO client: expedited and segmented upload and download of a
// value, a memory buffer or a file. Answers are checked in the order command
// specifier (which must fit the phase the transfer is in), multiplexor,
// toggle, length; any fault sends the matching abort and ends the transfer.

#include "canlib/sdo_channel.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace korvane::canlib {

namespace {

constexpr std::size_t kMaxFileName = 255;
// A peer that never stops sending must not hold the caller in the drain.
constexpr int kMaxStaleFrames = CAN_MAX_FIFO_DEPTH + 1;

bool isUpload(std::int16_t type)
{
    return type > 0;
}

std::int32_t missingArgument(std::int16_t type)
{
    return isUpload(type) ? CAN_ERR_NO_OUTPUT : CAN_ERR_NO_INPUT;
}

} // namespace

// A caller polls this. The call that finds the channel idle starts a transfer; each later one
// resends a refused frame or takes in at most one answer. SDO_OK means only that nothing has
// failed so far, so completion has to be read from the channel state. Polling once more after the
// channel has gone idle starts a new transfer.
std::int32_t SdoEngine::client(std::int32_t channel, std::int32_t multiplexor, std::int16_t type,
                               std::int32_t* size, void* data, const char* fileName)
{
    Channel* ch = find(handlerChannel(channel));
    if (!ch)
        return SDO_ERR_NOT_OPEN;
    if (ch->state == SDO_STATE_IDLE || type == SDO_SEND_ABORT)
        return clientStart(*ch, multiplexor, type, size, data, fileName);

    const bool upload = ch->state == SDO_STATE_UPLOAD;
    // While a transfer runs, multiplexor and fileName are ignored, and the type counts only if it
    // is SDO_SEND_ABORT. A missing pointer ends the transfer locally: no abort goes to the peer.
    if (!size || (ch->mode == kModeBuffer && !data && ch->remaining > 0)) {
        finish(*ch);
        return upload ? CAN_ERR_NO_OUTPUT : CAN_ERR_NO_INPUT;
    }
    // The peer cannot have answered a frame that never left, so the resend comes before any look
    // at the receive object.
    if (ch->pending)
        return send(*ch);
    const std::int16_t got = can_.getObj(static_cast<std::int16_t>(ch->param.rxObj), ch->rxData);
    if (got < 0) {
        finish(*ch);
        return got;
    }
    if (got == 0)
        return SDO_OK;
    return clientAnswer(*ch, size, data);
}

std::int32_t SdoEngine::clientStart(Channel& ch, std::int32_t multiplexor, std::int16_t type, std::int32_t* size,
                                    void* data, const char* fileName)
{
    finish(ch);
    if (type < SDO_DOWNLOAD_FILE || type > SDO_UPLOAD_FILE)
        return SDO_ERR_MODE;
    // size is needed for each type, since it carries the value, a length or the abort code. A null
    // data is accepted for an empty buffer and for types that use no buffer.
    if (!size || (!data && *size != 0 && (type == SDO_UPLOAD_BUFFER || type == SDO_DOWNLOAD_BUFFER)))
        return missingArgument(type);

    ch.mux = static_cast<std::uint32_t>(multiplexor) & 0xFFFFFF;
    ch.wireMux = wireMuxOf(ch.mux);
    ch.mode = std::abs(type) - 1;
    ch.remaining = static_cast<std::uint32_t>(*size);
    ch.total = 0;
    ch.received = 0;
    ch.sizeIndicated = true;
    ch.toggle = 0;

    if (type == SDO_SEND_ABORT)
        return giveUp(ch, static_cast<std::uint32_t>(*size));

    if (type == SDO_UPLOAD_FILE || type == SDO_DOWNLOAD_FILE) {
        if (!fileName || std::strlen(fileName) > kMaxFileName)
            return SDO_ERR_FILE;
        ch.fileName = fileName;
        if (type == SDO_UPLOAD_FILE && !ch.file.createForWriting(ch.fileName))
            return SDO_ERR_FILE;
        if (type == SDO_DOWNLOAD_FILE) {
            // remaining is 32 bits wide, so a longer file is refused instead of being cut short.
            // The state is not yet set, so only the file has to be dropped.
            if (!ch.file.openForReading(ch.fileName)
                || ch.file.length() > std::numeric_limits<std::uint32_t>::max()) {
                ch.file.discard();
                return SDO_ERR_FILE;
            }
            ch.remaining = static_cast<std::uint32_t>(ch.file.length());
            *size = static_cast<std::int32_t>(ch.remaining);
        }
    }

    // A late answer to an earlier, abandoned request must not complete this one.
    for (int stale = 0; stale < kMaxStaleFrames; ++stale) {
        std::uint8_t scratch[8];
        const std::int16_t got = can_.getObj(static_cast<std::int16_t>(ch.param.rxObj), scratch);
        if (got < 0) {
            finish(ch);
            return got;
        }
        if (got == 0)
            break;
    }

    // Each case sets the state before the frame is sent, because send() returns the channel to
    // idle if the driver reports an error; setting it afterwards would bring a dead transfer back
    // to life.
    switch (type) {
    case SDO_UPLOAD_VALUE:
        ch.remaining = 0;
        [[fallthrough]];
    case SDO_UPLOAD_BUFFER:
    case SDO_UPLOAD_FILE:
        ch.prepareInitiate(commandByte(kCcsInitiateUpload), 0);
        ch.state = SDO_STATE_UPLOAD;
        break;
    case SDO_DOWNLOAD_VALUE:
        ch.prepareInitiate(commandByte(kCcsInitiateDownload, kExpedited | kSizeIndicated),
                           static_cast<std::uint32_t>(*size));
        ch.state = SDO_STATE_DOWNLOAD;
        break;
    default: // buffer or file, size indicated
        ch.prepareInitiate(commandByte(kCcsInitiateDownload, kSizeIndicated), ch.remaining);
        ch.state = SDO_STATE_DOWNLOAD;
        break;
    }
    return send(ch);
}

std::int32_t SdoEngine::clientAnswer(Channel& ch, std::int32_t* size, void* data)
{
    const std::uint8_t command = commandOf(ch.rxData);
    // An abort may come in any phase, so it is looked for first. The peer has already given up, so
    // none is sent back; its code stays for status().
    if (command == kCsAbort) {
        ch.abortCode = readLe32(ch.rxData + 4);
        finish(ch);
        return SDO_ERR_ABORTED;
    }
    // Each phase takes one kind of answer: a late answer to an abandoned
    // transfer, or a repeated one, is never taken for the next step.
    const bool upload = ch.state == SDO_STATE_UPLOAD;
    const std::uint8_t expected = upload ? (ch.initiated ? kScsUploadSegment : kScsInitiateUpload)
                                         : (ch.initiated ? kScsDownloadSegment : kScsInitiateDownload);
    if (command != expected)
        return fail(ch, kAbortCommand, SDO_ERR_COMMAND);
    if (upload)
        return ch.initiated ? clientUploadSegment(ch, size) : clientUploadInitiate(ch, size, data);
    return ch.initiated ? clientDownloadAcknowledged(ch, size) : clientDownloadInitiated(ch, size, data);
}

std::int32_t SdoEngine::clientUploadInitiate(Channel& ch, std::int32_t* size, void* data)
{
    const std::uint8_t* rx = ch.rxData;
    if (wireMuxOfFrame(rx) != ch.wireMux)
        return fail(ch, kAbortCommand, SDO_ERR_INDEX);
    const bool expedited = isExpedited(rx);
    const bool sizeIndicated = isSizeIndicated(rx);
    const std::uint32_t value = readLe32(rx + 4);

    // The mode the caller chose must match the kind of answer: a value has to come expedited, a
    // buffer or file in segments. So a peer that answers a buffer upload with an expedited frame
    // is sent an abort, even if its bytes would fit.
    if (ch.mode == kModeValue) {
        if (!expedited)
            return fail(ch, kAbortDataSetMismatch, SDO_ERR_MODE);
        ch.remaining = value;
        *size = static_cast<std::int32_t>(value);
        finish(ch);
        return SDO_OK;
    }
    if (expedited)
        return fail(ch, kAbortDataSetMismatch, SDO_ERR_MODE);

    ch.sizeIndicated = sizeIndicated;
    if (sizeIndicated) {
        // Until now remaining was the buffer's capacity; from here it is the announced length.
        // With room for 10 bytes, an announced 12 is refused and an announced 8 leaves remaining
        // at 8.
        if (ch.mode == kModeBuffer && ch.remaining < value)
            return fail(ch, kAbortLengthTooHigh, SDO_ERR_LENGTH);
        if (ch.mode == kModeFile && !ch.file.setLength(value))
            return fail(ch, kAbortLengthTooHigh, SDO_ERR_LENGTH);
        ch.remaining = value;
        ch.total = value;
    } else if (ch.mode == kModeFile) {
        ch.remaining = 0; // unbounded
    }
    *size = static_cast<std::int32_t>(ch.remaining);
    ch.initiated = true;
    // The pointer given on this call is kept until the transfer ends, so the caller's buffer must
    // stay in place; data passed on later calls is only checked for null.
    ch.cursor = static_cast<std::uint8_t*>(data);
    ch.toggle = 0;
    ch.prepareInitiate(toggledByte(kCcsUploadSegment, ch.toggle), 0);
    return send(ch);
}

std::int32_t SdoEngine::clientUploadSegment(Channel& ch, std::int32_t* size)
{
    const std::uint8_t* rx = ch.rxData;
    if (toggleOf(rx) != ch.toggle)
        return fail(ch, kAbortToggle, SDO_ERR_TOGGLE);

    const int length = segmentLength(rx);
    const bool unbounded = ch.mode == kModeFile && !ch.sizeIndicated;
    int take = length;
    // With 10 bytes announced, a first segment of 7 leaves 3; if the next carries 7, only 3 are
    // taken and the rest are dropped. With no announced size and a capacity of 10, that second
    // segment fails the transfer.
    if (!unbounded && static_cast<std::uint32_t>(take) > ch.remaining) {
        // Without an announced size the capacity is the limit: more data would be lost.
        if (!ch.sizeIndicated)
            return fail(ch, kAbortLengthTooHigh, SDO_ERR_LENGTH);
        take = static_cast<int>(ch.remaining);
    }
    if (ch.mode == kModeFile) {
        if (!ch.file.write(rx + 1, static_cast<std::size_t>(take)))
            return fail(ch, kAbortTransferData, SDO_ERR_FILE);
    } else if (take > 0) {
        std::memcpy(ch.cursor, rx + 1, static_cast<std::size_t>(take));
        ch.cursor += take;
    }
    if (!unbounded)
        ch.remaining -= static_cast<std::uint32_t>(take);
    ch.received += static_cast<std::uint32_t>(take);
    *size = static_cast<std::int32_t>(ch.remaining);

    if (isLastSegment(rx)) {
        // Ending early is a fault only against an announced size: 10 announced and 7 received
        // leaves 3. Otherwise the leftover is unused capacity, and received gives the true length.
        if (ch.sizeIndicated && ch.remaining > 0)
            return fail(ch, kAbortLengthMismatch, SDO_ERR_LENGTH);
        ch.total = ch.received;
        // The file has to be committed before finish(), which discards whatever file the channel
        // still holds.
        if (ch.mode == kModeFile && !ch.file.commit())
            return fail(ch, kAbortTransferData, SDO_ERR_FILE);
        finish(ch);
        return SDO_OK;
    }
    ch.toggle ^= 1;
    ch.prepareInitiate(toggledByte(kCcsUploadSegment, ch.toggle), 0);
    return send(ch);
}

std::int32_t SdoEngine::clientDownloadInitiated(Channel& ch, std::int32_t* size, void* data)
{
    if (wireMuxOfFrame(ch.rxData) != ch.wireMux)
        return fail(ch, kAbortCommand, SDO_ERR_INDEX);
    if (ch.mode == kModeValue) {
        finish(ch);
        return SDO_OK;
    }
    ch.initiated = true;
    ch.cursor = static_cast<std::uint8_t*>(data);
    ch.toggle = 0;
    return clientDownloadSegment(ch, size);
}

std::int32_t SdoEngine::clientDownloadAcknowledged(Channel& ch, std::int32_t* size)
{
    if (toggleOf(ch.rxData) != ch.toggle)
        return fail(ch, kAbortToggle, SDO_ERR_TOGGLE);
    *size = static_cast<std::int32_t>(ch.remaining);
    // remaining was lowered when the segment was sent, so 0 here means that the peer has now
    // acknowledged the last one.
    if (ch.remaining == 0) {
        finish(ch);
        return SDO_OK;
    }
    ch.toggle ^= 1;
    return clientDownloadSegment(ch, size);
}

std::int32_t SdoEngine::clientDownloadSegment(Channel& ch, std::int32_t* size)
{
    // Ten bytes go as 7 and then 3. An empty buffer or file still sends one frame, with count 0
    // and marked last, so the peer learns that the transfer is over.
    const int count = ch.remaining < kSegmentBytes ? static_cast<int>(ch.remaining) : kSegmentBytes;
    std::uint8_t bytes[kSegmentBytes]{};
    if (ch.mode == kModeFile) {
        if (!ch.file.read(bytes, static_cast<std::size_t>(count)))
            return fail(ch, kAbortTransferData, SDO_ERR_FILE);
    } else if (count > 0) {
        std::memcpy(bytes, ch.cursor, static_cast<std::size_t>(count));
        ch.cursor += count;
    }
    // Must come before the command byte is built, which marks the segment as last when remaining
    // has reached 0.
    ch.remaining -= static_cast<std::uint32_t>(count);
    *size = static_cast<std::int32_t>(ch.remaining);
    ch.prepareSegment(segmentByte(kCcsDownloadSegment, ch.toggle, count, ch.remaining == 0), bytes, count);
    return send(ch);
}

} // namespace korvane::canlib
