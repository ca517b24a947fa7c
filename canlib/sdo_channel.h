#pragma once
// One open SDO channel and the frame helpers shared by client and server.

#include "canlib/sdo_engine.h"

#include <cstring>

namespace korvane::canlib {

enum TransferMode { kModeValue = 0, kModeBuffer = 1, kModeFile = 2 };

// Command specifiers (bits 7..5 of byte 0).
enum : std::uint8_t {
    kCsDownloadSegment = 0,     // client request; server answer to an upload segment request
    kCsInitiateDownload = 1,    // client request; server answer to a download segment
    kCsInitiateUpload = 2,
    kCsUploadSegment = 3,
    kCsAbort = 4
};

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
    bool sizeIndicated = true;     // client upload: the peer announced the size
    bool cursorSet = false;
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
        for (int i = 0; i < 4; ++i)
            txMsg.data[4 + i] = static_cast<std::uint8_t>(value >> (8 * i));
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

inline std::uint32_t readLe32(const std::uint8_t* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline void writeLe32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Index low, index high, subindex: the multiplexor as frames carry it.
inline std::uint32_t wireMuxOf(std::uint32_t mux)
{
    return ((mux & 0xFF) << 16) | (mux >> 8);
}

inline std::uint32_t wireMuxOfFrame(const std::uint8_t* frame)
{
    return frame[1] | (frame[2] << 8) | (frame[3] << 16);
}

inline std::uint8_t commandOf(const std::uint8_t* frame)
{
    return frame[0] >> 5;
}

inline int toggleOf(const std::uint8_t* frame)
{
    return (frame[0] >> 4) & 1;
}

// Data bytes a segment carries (bits 3..1: bytes without data).
inline int segmentLength(const std::uint8_t* frame)
{
    return 7 - ((frame[0] >> 1) & 7);
}

} // namespace korvane::canlib
