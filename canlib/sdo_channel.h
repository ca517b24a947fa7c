#pragma once
// One open SDO channel: the state of its transfer and the next frame to send.

#include "canlib/sdo_engine.h"
#include "canlib/sdo_protocol.h"

#include <cstring>

namespace korvane::canlib {

enum TransferMode { kModeValue = 0, kModeBuffer = 1, kModeFile = 2 };

struct SdoEngine::Channel {
    tSDOchannel param{};
    std::uint16_t state = SDO_STATE_IDLE;
    int mode = kModeValue;
    std::uint32_t abortCode = 0;
    std::uint32_t mux = 0;
    std::uint32_t wireMux = 0;
    std::uint32_t total = 0;
    std::uint32_t remaining = 0;
    std::uint32_t received = 0;    // bytes taken in by a segmented upload (client) or download (server)
    bool sizeIndicated = true;     // the peer announced the size (client upload, server download)
    bool initiated = false;        // client: the initiate answer came, segments follow
    std::uint8_t* cursor = nullptr;
    int toggle = 0;                // client: toggle of the last frame sent; server: toggle expected next
    TransferFile file;
    std::string fileName;
    std::uint8_t rxData[8]{};
    tCANmsg txMsg{};
    bool pending = false;          // txMsg was refused by a full FIFO and is still to go

    // The next frame: byte 0, the wire multiplexor, bytes 4..7.
    void prepareInitiate(std::uint8_t command, std::uint32_t value)
    {
        std::memset(txMsg.data, 0, sizeof txMsg.data);
        txMsg.data[0] = command;
        txMsg.data[1] = static_cast<std::uint8_t>(wireMux);
        txMsg.data[2] = static_cast<std::uint8_t>(wireMux >> 8);
        txMsg.data[3] = static_cast<std::uint8_t>(wireMux >> 16);
        writeLe32(txMsg.data + 4, value);
    }
    // The next frame: byte 0 and up to 7 data bytes, the rest zero.
    void prepareSegment(std::uint8_t command, const std::uint8_t* bytes, int count)
    {
        std::memset(txMsg.data, 0, sizeof txMsg.data);
        txMsg.data[0] = command;
        if (count > 0)
            std::memcpy(txMsg.data + 1, bytes, static_cast<std::size_t>(count));
    }
};

} // namespace korvane::canlib
