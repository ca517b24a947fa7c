#pragma once
// The CANopen SDO frame as client and server read and build it: command
// specifiers, the flag bits of byte 0, the abort codes the engine sends, and
// the helpers that take a frame apart.
//
// Byte 0: bits 7..5 the command specifier, bit 4 the toggle. In initiate
// frames bits 3..2 count the bytes 4..7 without data, bit 1 is "expedited" and
// bit 0 "size indicated"; in segments bits 3..1 count the bytes 1..7 without
// data and bit 0 marks the last segment. Initiate and abort frames carry index
// (low byte first) and subindex in bytes 1..3, data, size or abort code in
// bytes 4..7, little-endian.

#include <cstdint>

namespace korvane::canlib {

// Command specifiers (bits 7..5 of byte 0) of a client's requests...
enum : std::uint8_t {
    kCcsDownloadSegment = 0,
    kCcsInitiateDownload = 1,
    kCcsInitiateUpload = 2,
    kCcsUploadSegment = 3,
    kCsAbort = 4 // either side
};

// ... and of a server's answers.
enum : std::uint8_t {
    kScsUploadSegment = 0,
    kScsDownloadSegment = 1,
    kScsInitiateUpload = 2,
    kScsInitiateDownload = 3
};

// Flag bits of byte 0.
inline constexpr std::uint8_t kSizeIndicated = 0x01; // initiate: bytes 4..7 hold the size
inline constexpr std::uint8_t kExpedited = 0x02;     // initiate: bytes 4..7 hold the data
inline constexpr std::uint8_t kLastSegment = 0x01;   // segment: no segment follows
inline constexpr std::uint8_t kToggleBit = 0x10;

inline constexpr int kSegmentBytes = 7;

// Abort codes of the CANopen SDO protocol that the engine sends.
enum SdoAbort : std::uint32_t {
    kAbortToggle = 0x05030000,
    kAbortCommand = 0x05040001,
    kAbortDataSetMismatch = 0x06040043,
    kAbortNoFile = 0x06060000,
    kAbortLengthTooLow = 0x06070013,
    kAbortLengthTooHigh = 0x06070012,
    kAbortLengthMismatch = 0x06070010,
    kAbortTransferData = 0x08000020
};

// Byte 0 of an initiate or abort frame.
constexpr std::uint8_t commandByte(std::uint8_t specifier, std::uint8_t flags = 0)
{
    return static_cast<std::uint8_t>((specifier << 5) | flags);
}

// Byte 0 of a segment request or answer without data: specifier and toggle.
constexpr std::uint8_t toggledByte(std::uint8_t specifier, int toggle)
{
    return commandByte(specifier, toggle ? kToggleBit : 0);
}

// Byte 0 of a segment carrying `count` data bytes.
constexpr std::uint8_t segmentByte(std::uint8_t specifier, int toggle, int count, bool last)
{
    return static_cast<std::uint8_t>(toggledByte(specifier, toggle) | ((kSegmentBytes - count) << 1)
                                     | (last ? kLastSegment : 0));
}

inline std::uint8_t commandOf(const std::uint8_t* frame)
{
    return frame[0] >> 5;
}

inline int toggleOf(const std::uint8_t* frame)
{
    return (frame[0] & kToggleBit) ? 1 : 0;
}

// Data bytes a segment carries.
inline int segmentLength(const std::uint8_t* frame)
{
    return kSegmentBytes - ((frame[0] >> 1) & 7);
}

inline bool isLastSegment(const std::uint8_t* frame)
{
    return frame[0] & kLastSegment;
}

inline bool isExpedited(const std::uint8_t* frame)
{
    return frame[0] & kExpedited;
}

inline bool isSizeIndicated(const std::uint8_t* frame)
{
    return frame[0] & kSizeIndicated;
}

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

} // namespace korvane::canlib
