// The polled SDO server: answers initiate, segment and abort requests of a
// remote client; a callback of the caller decides where each transfer's data
// comes from or goes to.

#include "canlib/sdo_channel.h"

#include <cstring>
#include <limits>

namespace korvane::canlib {

namespace {

// Room the callback gets for a file name, terminator included, so at most 255 characters are kept.
constexpr std::size_t kFileNameBuffer = 256;

} // namespace

// One poll of the server: a frame kept from an earlier call goes out first, otherwise one received
// frame is dispatched by the channel's state. The caller has to repeat the call for a transfer to
// move on.
std::int32_t SdoEngine::server(std::int32_t channel, tSDOserverCallback callback)
{
    Channel* ch = find(handlerChannel(channel));
    if (!ch)
        return SDO_ERR_NOT_OPEN;
    if (ch->pending)
        return send(*ch);
    const std::int16_t got = can_.getObj(static_cast<std::int16_t>(ch->param.rxObj), ch->rxData);
    // A failed read of the CAN object ends the transfer and its negative code goes to the caller;
    // 0 only means that no frame has come.
    if (got < 0) {
        finish(*ch);
        return got;
    }
    if (got == 0)
        return SDO_OK;
    // An abort is taken in any state. Other frames during a transfer go to its segment handler, so
    // an initiate request arriving halfway is refused there with kAbortCommand and not taken as a
    // restart.
    if (ch->state == SDO_STATE_IDLE || commandOf(ch->rxData) == kCsAbort)
        return serverNewRequest(*ch, callback);
    if (ch->state == SDO_STATE_DOWNLOAD)
        return serverReceiveSegment(*ch, callback);
    return serverSendSegment(*ch, callback);
}

std::int32_t SdoEngine::serverNewRequest(Channel& ch, tSDOserverCallback callback)
{
    const std::uint8_t* rx = ch.rxData;
    finish(ch);
    ch.wireMux = wireMuxOfFrame(rx);
    // Index above subindex, the form callers use: bytes 50 1F 03 give 0x1F5003 here, while wireMux
    // holds the same bytes as 0x031F50.
    ch.mux = (static_cast<std::uint32_t>(rx[1] | (rx[2] << 8)) << 8) | rx[3];
    ch.toggle = 0;
    ch.fileName.clear();
    ch.abortCode = 0;
    ch.received = 0;

    const std::uint8_t command = commandOf(rx);
    if (command == kCsAbort) {
        ch.abortCode = readLe32(rx + 4);
        return SDO_ERR_ABORTED;
    }
    if (command != kCcsInitiateDownload && command != kCcsInitiateUpload)
        return fail(ch, kAbortCommand, SDO_ERR_COMMAND); // no transfer to continue

    const bool download = command == kCcsInitiateDownload;
    const bool segmented = download && !isExpedited(rx);
    // A segmented download without a size announces nothing: the callback
    // offers its capacity from 0.
    const bool sized = !segmented || isSizeIndicated(rx);
    // For an expedited download bytes 4..7 are the value itself, so the callback receives the data
    // in the count. For a segmented one it receives the announced size, for an upload 0.
    std::int32_t count = download && sized ? static_cast<std::int32_t>(readLe32(rx + 4)) : 0;
    void* memory = nullptr;
    char name[kFileNameBuffer]{};
    const auto mux = static_cast<std::int32_t>(ch.mux);
    // The second argument is 0 for a download and 1 for an upload. The callback may change the
    // count and set a memory pointer or a file name; a non-zero return becomes the abort code.
    // Without a callback every initiate request is refused.
    const std::int32_t code = callback ? callback(mux, download ? 0 : 1, &count, &memory, name)
                                       : static_cast<std::int32_t>(kAbortTransferData);
    if (code != 0)
        return sendAbort(ch, static_cast<std::uint32_t>(code));
    name[kFileNameBuffer - 1] = '\0';
    ch.fileName = name;
    ch.cursor = static_cast<std::uint8_t*>(memory);

    if (download) {
        ch.sizeIndicated = sized;
        ch.total = sized ? readLe32(rx + 4) : 0;
        ch.remaining = static_cast<std::uint32_t>(count);
        if (segmented) {
            if (!ch.fileName.empty()) {
                if (!ch.file.createForWriting(ch.fileName))
                    return fail(ch, kAbortNoFile, SDO_ERR_FILE);
                if (!ch.file.setLength(ch.total))
                    return fail(ch, kAbortLengthTooHigh, SDO_ERR_LENGTH);
                // A file takes what the end notification can count.
                ch.remaining = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
            } else if (count < 0) {
                return fail(ch, kAbortLengthTooHigh, SDO_ERR_LENGTH);
            }
            if (sized) {
                // The announced size must fit the room offered: 1000 bytes against a count of 800
                // are refused; against 2000 they pass and remaining becomes 1000, which holds the
                // segments to the announced size.
                if (ch.remaining < ch.total)
                    return fail(ch, kAbortLengthTooHigh, SDO_ERR_LENGTH);
                ch.remaining = ch.total;
            }
        }
        ch.prepareInitiate(toggledByte(kScsInitiateDownload, 0), 0);
        ch.state = segmented ? SDO_STATE_DOWNLOAD : SDO_STATE_IDLE;
        return send(ch);
    }

    ch.remaining = static_cast<std::uint32_t>(count);
    if (!ch.fileName.empty()) {
        if (!ch.file.openForReading(ch.fileName))
            return fail(ch, kAbortNoFile, SDO_ERR_FILE);
        if (ch.file.length() > std::numeric_limits<std::uint32_t>::max())
            return fail(ch, kAbortLengthTooHigh, SDO_ERR_LENGTH);
        ch.remaining = static_cast<std::uint32_t>(ch.file.length());
    }
    // With neither file nor memory the count itself is the answer, and its four bytes travel in
    // bytes 4..7. Otherwise the same field announces the size and segments follow.
    const bool expedited = !ch.file.isOpen() && !ch.cursor;
    ch.prepareInitiate(commandByte(kScsInitiateUpload, expedited ? kExpedited | kSizeIndicated : kSizeIndicated),
                       ch.remaining);
    ch.total = ch.remaining;
    ch.state = expedited ? SDO_STATE_IDLE : SDO_STATE_UPLOAD;
    return send(ch);
}

std::int32_t SdoEngine::serverReceiveSegment(Channel& ch, tSDOserverCallback callback)
{
    const std::uint8_t* rx = ch.rxData;
    if (commandOf(rx) != kCcsDownloadSegment)
        return fail(ch, kAbortCommand, SDO_ERR_COMMAND);
    const int toggle = toggleOf(rx);
    if (toggle != ch.toggle)
        return fail(ch, kAbortToggle, SDO_ERR_TOGGLE);

    // Data beyond the announced size or the offered room would be lost.
    const int take = segmentLength(rx);
    if (static_cast<std::uint32_t>(take) > ch.remaining)
        return fail(ch, kAbortLengthTooHigh, SDO_ERR_LENGTH);
    if (ch.file.isOpen()) {
        if (!ch.file.write(rx + 1, static_cast<std::size_t>(take)))
            return fail(ch, kAbortTransferData, SDO_ERR_FILE);
    } else if (ch.cursor && take > 0) {
        std::memcpy(ch.cursor, rx + 1, static_cast<std::size_t>(take));
        ch.cursor += take;
    }
    ch.remaining -= static_cast<std::uint32_t>(take);
    ch.received += static_cast<std::uint32_t>(take);

    if (isLastSegment(rx)) {
        // A transfer that ends short of its announced size would leave a cut file.
        if (ch.sizeIndicated && ch.received < ch.total)
            return fail(ch, kAbortLengthMismatch, SDO_ERR_LENGTH);
        ch.total = ch.received;
        // The commit comes before the last segment is acknowledged, so the client hears of a
        // failure as an abort.
        if (ch.file.isOpen() && !ch.file.commit())
            return fail(ch, kAbortTransferData, SDO_ERR_FILE);
        finish(ch);
        // The end notification passes null for memory and name, which sets it apart from the call
        // that opened the transfer.
        if (callback) {
            auto total = static_cast<std::int32_t>(ch.total);
            callback(static_cast<std::int32_t>(ch.mux), 0, &total, nullptr, nullptr);
        }
    }
    // The answer repeats the toggle just received, then the expected one flips, so a segment sent
    // twice fails the toggle check.
    ch.prepareInitiate(toggledByte(kScsDownloadSegment, toggle), 0);
    ch.toggle ^= 1;
    return send(ch);
}

std::int32_t SdoEngine::serverSendSegment(Channel& ch, tSDOserverCallback callback)
{
    const std::uint8_t* rx = ch.rxData;
    if (commandOf(rx) != kCcsUploadSegment)
        return fail(ch, kAbortCommand, SDO_ERR_COMMAND);
    const int toggle = toggleOf(rx);
    if (toggle != ch.toggle)
        return fail(ch, kAbortToggle, SDO_ERR_TOGGLE);

    // A source of 10 bytes gives segments of 7 and 3, the second marked last. An empty file still
    // gives one segment, without data and marked last.
    const int count = ch.remaining < kSegmentBytes ? static_cast<int>(ch.remaining) : kSegmentBytes;
    std::uint8_t bytes[kSegmentBytes]{};
    if (ch.file.isOpen()) {
        if (!ch.file.read(bytes, static_cast<std::size_t>(count)))
            return fail(ch, kAbortTransferData, SDO_ERR_FILE);
    } else if (count > 0) {
        std::memcpy(bytes, ch.cursor, static_cast<std::size_t>(count));
        ch.cursor += count;
    }
    ch.remaining -= static_cast<std::uint32_t>(count);
    const bool last = ch.remaining == 0;
    ch.prepareSegment(segmentByte(kScsUploadSegment, toggle, count, last), bytes, count);
    if (last) {
        finish(ch);
        if (callback) {
            auto total = static_cast<std::int32_t>(ch.total);
            callback(static_cast<std::int32_t>(ch.mux), 1, &total, nullptr, nullptr);
        }
    }
    ch.toggle ^= 1;
    return send(ch);
}

} // namespace korvane::canlib
