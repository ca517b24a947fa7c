/*
 * Answers the SDO requests of one channel, one frame in and at most one reply out. handle sorts a
 * request by its command bits: an initiate starts over and either finishes at once, with up to 4
 * bytes, or fills transfer_, and segment requests then move the data along until the last one
 * clears it. Downloaded data reaches the dictionary in one write, after the last segment. An error
 * goes through abortReply, which also ends the transfer. Injected faults change, delay or suppress
 * the replies on the way.
 */
#include "sim/module/sdo_server.h"

#include "sim/module/abort_codes.h"

#include <algorithm>

namespace korvane::sim::vok {
namespace {

uint32_t le32(const std::array<uint8_t, 8>& d, size_t at)
{
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

void putMux(std::array<uint8_t, 8>& d, uint16_t index, uint8_t sub)
{
    d[1] = uint8_t(index);
    d[2] = uint8_t(index >> 8);
    d[3] = sub;
}

} // namespace

SdoServer::SdoServer(ObjectDictionary& dictionary, FaultLookup faults)
    : dictionary_(dictionary), faults_(std::move(faults))
{
}

const SdoFault* SdoServer::fault(uint16_t index, uint8_t sub) const
{
    const SdoFault* f = faults_ ? faults_(index, sub) : nullptr;
    return f && f->kind != SdoFault::Kind::None ? f : nullptr;
}

// Ends the transfer in progress as well. Index and sub have to stay by-value parameters, since
// callers pass the fields of transfer_ that the first statement clears.
SdoServer::Reply SdoServer::abortReply(uint16_t index, uint8_t sub, uint32_t code)
{
    transfer_ = {};
    Reply r;
    r.data[0] = 0x80;
    putMux(r.data, index, sub);
    for (int i = 0; i < 4; ++i)
        r.data[4 + i] = uint8_t(code >> (8 * i));
    return r;
}

// The WrongMultiplexor fault names sub + 1, which for sub 0xFF wraps round to 0.
SdoServer::Reply SdoServer::initiateReply(uint8_t command, uint16_t index, uint8_t sub)
{
    Reply r;
    r.data[0] = command;
    const SdoFault* f = fault(index, sub);
    putMux(r.data, index, f && f->kind == SdoFault::Kind::WrongMultiplexor ? uint8_t(sub + 1) : sub);
    return r;
}

std::optional<SdoServer::Reply> SdoServer::handle(const Frame& request)
{
    if (request.remote)
        return std::nullopt;
    // A frame shorter than 8 bytes is filled up with zeros, so the code below can read all eight.
    std::array<uint8_t, 8> req{};
    std::copy_n(request.data.begin(), std::min<size_t>(request.length, 8), req.begin());
    const uint8_t ccs = req[0] >> 5;
    const uint16_t index = uint16_t(req[1] | req[2] << 8);
    const uint8_t sub = req[3];

    std::optional<Reply> reply;
    const SdoFault* f = nullptr;
    switch (ccs) {
    case 1:
    case 2:
        // A new initiate always starts over, whatever was in progress.
        transfer_ = {};
        f = fault(index, sub);
        if (f && f->kind == SdoFault::Kind::Silence)
            return std::nullopt;
        if (f && (f->kind == SdoFault::Kind::Abort || (f->kind == SdoFault::Kind::AbortDownload && ccs == 1)))
            return abortReply(index, sub, f->code);
        reply = ccs == 1 ? initiateDownload(req, index, sub) : initiateUpload(index, sub);
        break;
    case 0:
    case 3: {
        // Segment requests carry no object, so it comes from transfer_. The fault is looked up
        // before the segment is handled because the last one clears transfer_, and a Delay fault
        // has to hold for that answer too.
        const uint16_t tIndex = transfer_.index;
        const uint8_t tSub = transfer_.sub;
        f = fault(tIndex, tSub);
        if (f && f->kind == SdoFault::Kind::Silence && transferring())
            return std::nullopt;
        reply = ccs == 0 ? downloadSegment(req) : uploadSegment(req);
        break;
    }
    case 4:
        // The client gave up (its own time-out included): drop everything, answer nothing.
        transfer_ = {};
        return std::nullopt;
    default:
        return abortReply(index, sub, abort::kCommandSpecifier);
    }
    if (reply && f && f->kind == SdoFault::Kind::Delay)
        reply->extraDelay += f->time;
    return reply;
}

std::optional<SdoServer::Reply> SdoServer::initiateDownload(const std::array<uint8_t, 8>& req, uint16_t index, uint8_t sub)
{
    const bool expedited = req[0] & 0x02;
    const bool sizeIndicated = req[0] & 0x01;
    if (expedited) {
        // Bits 2 and 3 count the unused bytes: command 0x2B has 2 there, which leaves 2 bytes of
        // data. Without the size bit all 4 bytes count.
        const size_t size = sizeIndicated ? 4 - ((req[0] >> 2) & 3) : 4;
        const Bytes data(req.begin() + 4, req.begin() + 4 + long(size));
        if (uint32_t code = dictionary_.write(index, sub, data))
            return abortReply(index, sub, code);
        return initiateReply(0x60, index, sub);
    }
    std::optional<size_t> announced;
    if (sizeIndicated)
        announced = le32(req, 4);
    if (uint32_t code = dictionary_.checkDownload(index, sub, announced))
        return abortReply(index, sub, code);
    // The entry is dereferenced below without a test; this relies on checkDownload refusing an
    // object that does not exist.
    const Entry* entry = dictionary_.find(index, sub);
    transfer_.kind = Transfer::Kind::Download;
    transfer_.index = index;
    transfer_.sub = sub;
    transfer_.announced = announced;
    // The most bytes the segments may add up to: the announced size, else 4 for a number and
    // maxSize for a text or domain.
    transfer_.limit = announced ? *announced : (isNumeric(entry->type) ? 4 : entry->maxSize);
    return initiateReply(0x60, index, sub);
}

std::optional<SdoServer::Reply> SdoServer::downloadSegment(const std::array<uint8_t, 8>& req)
{
    if (transfer_.kind != Transfer::Kind::Download)
        return abortReply(transfer_.index, transfer_.sub, abort::kCommandSpecifier);
    const uint16_t index = transfer_.index;
    const uint8_t sub = transfer_.sub;
    const bool toggle = req[0] & 0x10;
    if (toggle != transfer_.toggle)
        return abortReply(index, sub, abort::kToggle);
    // Bits 1 to 3 count the unused bytes: 0x09 has 4 there, so this last segment brings 3 bytes.
    const size_t count = 7 - ((req[0] >> 1) & 7);
    const bool last = req[0] & 0x01;
    transfer_.data.insert(transfer_.data.end(), req.begin() + 1, req.begin() + 1 + long(count));
    if (transfer_.data.size() > transfer_.limit)
        return abortReply(index, sub, abort::kTooLong);
    Reply r;
    r.data[0] = uint8_t(0x20 | (toggle ? 0x10 : 0));
    // Has to come before transfer_ is cleared, since the fault is found through its index and sub.
    // The toggle kept in transfer_ stays right even when the reply carries a wrong one.
    applySegmentFaults(r);
    transfer_.toggle = !transfer_.toggle;
    if (last) {
        // The data is moved out and the transfer cleared first, so the channel is idle whether or
        // not the write succeeds.
        const Bytes data = std::move(transfer_.data);
        const auto announced = transfer_.announced;
        transfer_ = {};
        // Only a complete transfer of the announced length is ever committed.
        if (announced && data.size() != *announced)
            return abortReply(index, sub, abort::kLengthMismatch);
        if (uint32_t code = dictionary_.write(index, sub, data))
            return abortReply(index, sub, code);
    }
    return r;
}

std::optional<SdoServer::Reply> SdoServer::initiateUpload(uint16_t index, uint8_t sub)
{
    Bytes data;
    if (uint32_t code = dictionary_.read(index, sub, data))
        return abortReply(index, sub, code);
    const Entry* entry = dictionary_.find(index, sub);
    const bool textual = !isNumeric(entry->type);
    // Empty data goes the segmented way: the initiate gives size 0 and a single segment without
    // data follows, with command 0x0F.
    const bool expedited = !data.empty() && data.size() <= 4 && (!textual || shortStringsExpedited_);
    if (expedited) {
        Reply r = initiateReply(uint8_t(0x43 | (4 - data.size()) << 2), index, sub);
        std::copy(data.begin(), data.end(), r.data.begin() + 4);
        return r;
    }
    Reply r = initiateReply(0x41, index, sub);
    const auto size = uint32_t(data.size());
    for (int i = 0; i < 4; ++i)
        r.data[4 + i] = uint8_t(size >> (8 * i));
    transfer_.kind = Transfer::Kind::Upload;
    transfer_.index = index;
    transfer_.sub = sub;
    transfer_.data = std::move(data);
    return r;
}

std::optional<SdoServer::Reply> SdoServer::uploadSegment(const std::array<uint8_t, 8>& req)
{
    if (transfer_.kind != Transfer::Kind::Upload)
        return abortReply(transfer_.index, transfer_.sub, abort::kCommandSpecifier);
    const bool toggle = req[0] & 0x10;
    if (toggle != transfer_.toggle)
        return abortReply(transfer_.index, transfer_.sub, abort::kToggle);
    const size_t remaining = transfer_.data.size() - transfer_.offset;
    const size_t count = std::min<size_t>(7, remaining);
    // Ten bytes go as 7 and 3; the second reply has toggle 0x10, 4 unused bytes and the last bit,
    // which makes 0x19. A length of exactly 7 ends with its full segment, and no empty one
    // follows.
    const bool last = count == remaining;
    Reply r;
    r.data[0] = uint8_t((toggle ? 0x10 : 0) | (7 - count) << 1 | (last ? 1 : 0));
    std::copy_n(transfer_.data.begin() + long(transfer_.offset), count, r.data.begin() + 1);
    transfer_.offset += count;
    applySegmentFaults(r);
    transfer_.toggle = !transfer_.toggle;
    if (last)
        transfer_ = {};
    return r;
}

void SdoServer::applySegmentFaults(Reply& reply)
{
    const SdoFault* f = fault(transfer_.index, transfer_.sub);
    if (!f)
        return;
    switch (f->kind) {
    case SdoFault::Kind::WrongToggle: reply.data[0] ^= 0x10; break;
    case SdoFault::Kind::Stall:
        if (transfer_.firstSegment)
            reply.extraDelay += f->time;
        break;
    case SdoFault::Kind::SegmentInterval: reply.extraDelay += f->time; break;
    default: break;
    }
    transfer_.firstSegment = false;
}

} // namespace korvane::sim::vok
