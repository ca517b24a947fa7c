/*
 * Keeps the table of SDO channels and the steps that transfers share: opening and closing a slot,
 * ending a transfer, sending a frame and aborting. A channel has to be opened before a transfer
 * can run on it, and its record outlives the transfer, so status() can still report how it ended.
 * Frames are built in the channel's txMsg and handed over as copies; one that finds no room is
 * marked as pending for a later call. Aborts go through sendAbort(), which idles the channel
 * first.
 */
#include "canlib/sdo_engine.h"

#include "canlib/sdo_channel.h"

#include <new>

namespace korvane::canlib {

namespace {

constexpr std::uint32_t kIdMask = 0x1FFFFFFF;

std::uint16_t limitObject(std::uint16_t object)
{
    if (object < 1)
        return 1;
    return object > CAN_OBJECT_COUNT ? std::uint16_t{CAN_OBJECT_COUNT} : object;
}

} // namespace

SdoEngine::SdoEngine(CanAccess& can) : can_(can) {}

SdoEngine::~SdoEngine() = default;

// Out-of-range numbers are limited, not refused: 0 becomes 1, and a negative one turns into a
// large unsigned number and so into the last channel.
int SdoEngine::tableChannel(std::int16_t channel)
{
    if (channel == 0)
        return 1;
    const auto number = static_cast<std::uint16_t>(channel);
    return number > SDO_CHANNEL_COUNT ? int{SDO_CHANNEL_COUNT} : number;
}

int SdoEngine::handlerChannel(std::int32_t channel)
{
    // This numbering wraps in sixteens where tableChannel() limits: 17 becomes 1, and 0 becomes
    // 16, not 1.
    return static_cast<int>((static_cast<std::uint32_t>(channel) - 1) & 15) + 1;
}

SdoEngine::Channel* SdoEngine::find(int channel)
{
    return channels_[static_cast<std::size_t>(channel - 1)].get();
}

std::int16_t SdoEngine::open(std::int16_t channel, const tSDOchannel* param)
{
    if (!param)
        return SDO_ERR_NO_PARAM;
    auto& slot = channels_[static_cast<std::size_t>(tableChannel(channel) - 1)];
    if (slot)
        return SDO_ERR_IN_USE;
    slot.reset(new (std::nothrow) Channel);
    if (!slot)
        return SDO_ERR_NO_MEMORY;
    slot->param.rxObj = limitObject(param->rxObj);
    slot->param.txObj = limitObject(param->txObj);
    slot->param.rxCobId = param->rxCobId & kIdMask;
    slot->param.txCobId = param->txCobId & kIdMask;
    // Set once here, as building a frame later changes only its data bytes.
    slot->txMsg.id = slot->param.txCobId;
    slot->txMsg.length = 8;
    ++openCount_;
    return SDO_OK;
}

std::int16_t SdoEngine::close(std::int16_t channel)
{
    auto& slot = channels_[static_cast<std::size_t>(tableChannel(channel) - 1)];
    if (!slot)
        return SDO_ERR_NOT_OPEN;
    --openCount_;
    slot.reset(); // the transfer file closes (and a partial one is removed) with it
    return SDO_OK;
}

std::int16_t SdoEngine::status(std::int16_t channel, tSDOchannelStat* stat)
{
    Channel* ch = find(tableChannel(channel));
    if (!ch)
        return SDO_ERR_NOT_OPEN;
    if (stat) {
        stat->state = ch->state;
        stat->abortCode = ch->abortCode;
        stat->mux = ch->mux;
        stat->total = ch->total;
        stat->remaining = ch->remaining;
    }
    return static_cast<std::int16_t>(ch->state);
}

void SdoEngine::finish(Channel& ch)
{
    // Discards the file, so an upload must be committed before this. mux, total, remaining and
    // abortCode are kept for status().
    ch.file.discard();
    ch.state = SDO_STATE_IDLE;
    ch.pending = false;
    ch.cursor = nullptr;
    ch.initiated = false;
}

std::int32_t SdoEngine::send(Channel& ch)
{
    // The driver copies the frame back as sent; keep ours intact for a resend.
    tCANmsg msg = ch.txMsg;
    const std::int16_t result = can_.putMsg(static_cast<std::int16_t>(ch.param.txObj), &msg);
    if (result < 0) {
        finish(ch);
        return result;
    }
    // 0 means the FIFO had no room: the frame is kept for a resend and the caller still gets
    // SDO_OK.
    ch.pending = result == 0;
    return SDO_OK;
}

std::int32_t SdoEngine::sendAbort(Channel& ch, std::uint32_t code)
{
    finish(ch);
    const std::uint32_t transferWireMux = ch.wireMux;
    // The abort names ch.mux, which abort() may have replaced for this call, so its wire form is
    // worked out anew and the transfer's own is put back afterwards.
    ch.wireMux = wireMuxOf(ch.mux);
    ch.prepareInitiate(commandByte(kCsAbort), code);
    ch.wireMux = transferWireMux;
    tCANmsg msg = ch.txMsg;
    const std::int16_t result = can_.putMsg(static_cast<std::int16_t>(ch.param.txObj), &msg);
    if (result < 0)
        return result;
    return result == 0 ? std::int32_t{SDO_ERR_NOT_SENT} : std::int32_t{SDO_OK};
}

std::int32_t SdoEngine::giveUp(Channel& ch, std::uint32_t code)
{
    // txMsg is still the last frame handed to the driver (a refused one was
    // never queued): while the bus is busy it may wait in the object's FIFO or
    // in the controller, and would reach the device after the abort.
    tCANmsg last = ch.txMsg;
    can_.cancelMsg(static_cast<std::int16_t>(ch.param.txObj), &last);
    return sendAbort(ch, code);
}

std::int32_t SdoEngine::fail(Channel& ch, std::uint32_t code, std::int32_t result)
{
    // The outcome of sending the abort is dropped, so the caller learns of the fault itself.
    sendAbort(ch, code);
    return result;
}

std::int32_t SdoEngine::abort(std::int32_t channel, std::int32_t multiplexor, std::uint32_t code)
{
    Channel* ch = find(handlerChannel(channel));
    if (!ch)
        return SDO_ERR_NOT_OPEN;
    const std::uint32_t transferMux = ch->mux;
    ch->mux = static_cast<std::uint32_t>(multiplexor) & 0xFFFFFF;
    const std::int32_t result = giveUp(*ch, code);
    ch->mux = transferMux;
    return result;
}

} // namespace korvane::canlib
