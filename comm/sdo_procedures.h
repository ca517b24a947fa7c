#pragma once
// Blocking SDO procedures over the library's polled SDO engine.
//
// An object key is (channel - 1) * 2^24 + index * 256 + subindex; axis a adds
// a * 0x1000, the n-th repeated communication object n * 0x100. Every
// procedure returns the engine's last result (0 done, 1..7 protocol errors,
// negative: driver or channel failures) or SdoTimeout when it aborted the
// transfer at its deadline. A transfer that an exception leaves is aborted on
// the way out, so its channel is free again; an abort the adapter refused
// (SDO_ERR_NOT_SENT) is listed in the SDO error list.

#include "canlib/Tavlink32.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace korvane::comm {

inline constexpr std::int32_t SdoTimeout = 10;
// A call made while a transfer further down the call stack holds the channel,
// or while one that was left holds it past the call's time-out.
inline constexpr std::int32_t SdoChannelBusy = SDO_ERR_IN_USE;

std::int32_t ReadSdoValue(std::int32_t key, std::int32_t& value, double timeout);
std::int32_t WriteSdoValue(std::int32_t key, std::int32_t value, double timeout);
std::int32_t WriteReadSdoValue(std::int32_t key, std::int32_t& value, double timeout);
// text receives the bytes read at its start and keeps the rest; it is grown
// to `length` bytes first.
std::int32_t ReadSdoString(std::int32_t key, std::int32_t length, QByteArray& text, double timeout);
// Sends the first `length` bytes of text (at most its size).
std::int32_t WriteSdoString(std::int32_t key, std::int32_t length, const QByteArray& text, double timeout);
// The abort code the peer sent in the last transfer on the key's channel
// that ended with SDO_ERR_ABORTED; 0 when there is none to tell.
std::uint32_t LastAbortCode(std::int32_t key);
// The adapter opened: a value transfer's first look learns the device's
// answer time afresh.
void ForgetAnswerTimes();
// Waits, letting window events run, until no transfer holds the channel.
// False, at once, when a transfer further down the call stack holds it;
// false after `timeout` seconds when one that was left holds it; false when
// the program is to end.
bool WaitForSdoChannel(std::int32_t channel, double timeout);
// For a transfer that an exception leaves half-way (thrown by what runs in
// its pauses), which would hold the channel for good: when the channel is
// still busy, its request is taken back or aborted.
void AbandonLeftTransfer(std::int32_t channel, std::int32_t key, std::int16_t type);
// Inactivity time-out: only a step that moved nothing is tested.
std::int32_t ReadSdoFile(std::int32_t key, const QString& fileName, float timeout);
std::int32_t WriteSdoFile(std::int32_t key, const QString& fileName, float timeout);

// Marks a channel as held by a transfer that lets window events run between
// its steps: blocking procedures entered from those events get SdoChannelBusy
// at once instead of waiting for a channel that cannot become free.
class SdoChannelHold {
public:
    explicit SdoChannelHold(std::int32_t channel);
    ~SdoChannelHold();
    SdoChannelHold(const SdoChannelHold&) = delete;
    SdoChannelHold& operator=(const SdoChannelHold&) = delete;

private:
    std::int32_t channel_;
};

} // namespace korvane::comm
