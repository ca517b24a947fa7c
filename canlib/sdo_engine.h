#pragma once
// The CANopen SDO engine: 16 channels, each a pair of CAN objects (requests
// out, answers in), a polled client and a polled server on them.
//
// Each handler call sends at most one frame and reads at most one. A frame
// the transmit FIFO refused is kept and sent first on the next call. A client
// that gives its transfer up takes the request back where the bus has not
// carried it yet, so the device never acts on it late; an abort the FIFO
// refuses is reported, not taken for sent.

#include "canlib/Tavlink32.h"
#include "canlib/can_access.h"
#include "canlib/sdo_protocol.h"
#include "canlib/transfer_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace korvane::canlib {

class SdoEngine {
public:
    explicit SdoEngine(CanAccess& can);
    ~SdoEngine();
    SdoEngine(const SdoEngine&) = delete;
    SdoEngine& operator=(const SdoEngine&) = delete;

    std::int16_t open(std::int16_t channel, const tSDOchannel* param);
    std::int16_t close(std::int16_t channel);
    std::int16_t status(std::int16_t channel, tSDOchannelStat* stat);

    std::int32_t client(std::int32_t channel, std::int32_t multiplexor, std::int16_t type, std::int32_t* size,
                        void* data, const char* fileName);
    std::int32_t abort(std::int32_t channel, std::int32_t multiplexor, std::uint32_t code);
    std::int32_t server(std::int32_t channel, tSDOserverCallback callback);

    // Channel 1..16 from the numbers the exports take.
    static int tableChannel(std::int16_t channel);
    static int handlerChannel(std::int32_t channel);

    struct Channel;

private:
    Channel* find(int channel);
    std::int32_t send(Channel& ch);
    std::int32_t sendAbort(Channel& ch, std::uint32_t code);
    std::int32_t giveUp(Channel& ch, std::uint32_t code);
    std::int32_t fail(Channel& ch, std::uint32_t code, std::int32_t result);
    void finish(Channel& ch);

    std::int32_t clientStart(Channel& ch, std::int32_t multiplexor, std::int16_t type, std::int32_t* size,
                             void* data, const char* fileName);
    std::int32_t clientAnswer(Channel& ch, std::int32_t* size, void* data);
    std::int32_t clientUploadInitiate(Channel& ch, std::int32_t* size, void* data);
    std::int32_t clientUploadSegment(Channel& ch, std::int32_t* size);
    std::int32_t clientDownloadInitiated(Channel& ch, std::int32_t* size, void* data);
    std::int32_t clientDownloadAcknowledged(Channel& ch, std::int32_t* size);
    std::int32_t clientDownloadSegment(Channel& ch, std::int32_t* size);

    std::int32_t serverNewRequest(Channel& ch, tSDOserverCallback callback);
    std::int32_t serverReceiveSegment(Channel& ch, tSDOserverCallback callback);
    std::int32_t serverSendSegment(Channel& ch, tSDOserverCallback callback);

    CanAccess& can_;
    std::array<std::unique_ptr<Channel>, SDO_CHANNEL_COUNT> channels_;
    int openCount_ = 0;
};

} // namespace korvane::canlib
