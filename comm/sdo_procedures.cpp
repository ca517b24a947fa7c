#include "comm/sdo_procedures.h"

#include "comm/can_adapter.h"
#include "comm/comm_host.h"
#include "comm/sdo_error_list.h"
#include "comm/tavlink_api.h"
#include "shell/core/object_key.h"
#include "shell/core/sdo_error_kinds.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvane::comm {

namespace {

std::array<int, SDO_CHANNEL_COUNT + 2> heldDepth{};

// Each look at a running transfer reads the adapter's answer object through
// the parallel port, and each pause between two looks costs a switch away from
// the program and back. An answer cannot come faster than a frame crosses the
// wire, so the looks keep that pace: between two looks the processor is given
// up for the wire time of one SDO frame (8 data bytes, standard identifier,
// before stuffing) at the bit rate the adapter is open at, and an answer is
// still taken up within about a frame of its arrival.
constexpr double SdoFrameBits = 111;

double lookPause()
{
    tCANnode timing{};
    const std::int16_t kBaud = GetBaudTiming(adapter().CanBaudIndex, timing);
    return SdoFrameBits / (1000.0 * std::max<std::int16_t>(kBaud, 1));
}

// A value transfer is one request and one answer, and the device thinks
// before it answers. The first look after the request waits for the time at
// which the last value transfer still found no answer, so that no look is
// spent while the device cannot have answered yet. The wait follows the device
// quickly both ways: a first look that finds the answer already there halves
// it, and a later answer at most doubles it, so a slow answer now and then (a
// store, a busy device) holds back the transfers after it only a little. It
// never exceeds a few milliseconds nor a small share of the transfer's
// time-out, so a device that has become slow costs looks, never the time-out,
// and it is learned afresh for every opening of the adapter, node and bit rate.
class AnswerTimes {
public:
    double firstPause(double pause, double timeout)
    {
        const CanAdapter& a = adapter();
        if (nodeId_ != a.CanNodeId || baudIndex_ != a.CanBaudIndex) {
            forget();
            nodeId_ = a.CanNodeId;
            baudIndex_ = a.CanBaudIndex;
        }
        return std::max(pause, std::min(noAnswerYet_, MaxFirstPauseShare * timeout));
    }
    // `looks`: calls of the transfer, the first of which sent the request;
    // `stillEmpty`: seconds from the first look to the last that found no
    // answer, both taken as the call ended, so that the time the calls take
    // does not move the next first look past where this transfer's last empty
    // look was.
    void learn(int looks, double stillEmpty, double firstPause, double pause)
    {
        noAnswerYet_ = looks > 2 ? firstPause + std::min(stillEmpty, firstPause + pause) : firstPause / 2;
        noAnswerYet_ = std::min(noAnswerYet_, MaxFirstPause);
    }
    void forget() { noAnswerYet_ = 0; }

private:
    static constexpr double MaxFirstPause = 0.005;
    static constexpr double MaxFirstPauseShare = 0.02;
    double noAnswerYet_ = 0;
    std::int16_t nodeId_ = -1;
    std::int16_t baudIndex_ = -1;
};
AnswerTimes valueAnswerTimes;

// One more look at the channel after a pause, or false when its transfer ended.
bool stillRunning(const TavlinkApi& api, std::int32_t channel, double pause)
{
    if (api.StatusSDOchannel(static_cast<std::int16_t>(channel), nullptr) <= 0)
        return false;
    host().pause(pause);
    return true;
}

bool heldBelow(std::int32_t channel)
{
    return channel >= 0 && channel < static_cast<std::int32_t>(heldDepth.size()) && heldDepth[channel] > 0;
}

// Gives the channel's transfer up: the library takes its request back where
// the bus has not carried it, sends the abort and idles the channel. An abort
// the adapter refused is listed: the device may still hold the transfer open.
void abandonTransfer(const TavlinkApi& api, std::int32_t channel, std::int32_t key, std::int16_t type)
{
    const std::int32_t sent = api.SDOabortHandler(channel, key, SdoTimeout);
    if (sent != 0)
        AddSdoError(key, sent, type > 0 ? shell::SdoErrorRead : shell::SdoErrorWrite);
}

// A transfer that an exception leaves half-way (thrown by what runs in its
// pauses) would hold the channel for good: it is given up on the way out.
template <class Steps>
std::int32_t abandonedOnException(const TavlinkApi& api, std::int32_t channel, std::int32_t key, std::int16_t type,
                                  Steps steps)
{
    try {
        return steps();
    } catch (...) {
        AbandonLeftTransfer(channel, key, type);
        throw;
    }
}

} // namespace

void AbandonLeftTransfer(std::int32_t channel, std::int32_t key, std::int16_t type)
{
    const TavlinkApi* api = tavlink();
    if (api && api->StatusSDOchannel(static_cast<std::int16_t>(channel), nullptr) > 0)
        abandonTransfer(*api, channel, key, type);
}

bool WaitForSdoChannel(std::int32_t channel, double timeout)
{
    const TavlinkApi* api = tavlink();
    if (!api)
        return true;
    CommHost& h = host();
    const double deadline = h.now() + timeout;
    while (api->StatusSDOchannel(static_cast<std::int16_t>(channel), nullptr) > 0) {
        if (heldBelow(channel) || h.now() > deadline || h.ending())
            return false;
        h.processEvents();
        h.pause(lookPause());
    }
    return true;
}

namespace {

std::int32_t runTransfer(const TavlinkApi& api, std::int32_t channel, std::int32_t key, std::int16_t type,
                         std::int32_t* size, void* data, double timeout)
{
    SdoChannelHold hold(channel);
    CommHost& h = host();
    const double start = h.now();
    const double deadline = start + timeout;
    const bool value = type == SDO_UPLOAD_VALUE || type == SDO_DOWNLOAD_VALUE;
    const double pause = lookPause();
    const double firstPause = value ? valueAnswerTimes.firstPause(pause, timeout) : pause;
    double nextPause = firstPause;
    int looks = 0;
    double look = start;
    double firstLook = start;
    double lastEmptyLook = start;
    const std::int32_t result = abandonedOnException(api, channel, key, type, [&] {
        std::int32_t r = 0;
        do {
            lastEmptyLook = look;
            r = api.SDOclientHandler(channel, key, type, size, data, nullptr);
            look = h.now();
            if (++looks == 2)
                firstLook = look;
            if (r == 0 && look > deadline) {
                r = SdoTimeout;
                abandonTransfer(api, channel, key, type);
            }
        } while (stillRunning(api, channel, std::exchange(nextPause, pause)));
        return r;
    });
    if (value && result == 0)
        valueAnswerTimes.learn(looks, lastEmptyLook - firstLook, firstPause, pause);
    return result;
}

} // namespace

void ForgetAnswerTimes()
{
    valueAnswerTimes.forget();
}

std::uint32_t LastAbortCode(std::int32_t key)
{
    const TavlinkApi* api = tavlink();
    tSDOchannelStat status{};
    if (!api || api->StatusSDOchannel(static_cast<std::int16_t>(shell::channelOf(key)), &status) < 0)
        return 0;
    return status.abortCode;
}

namespace {

std::int32_t valueTransfer(std::int32_t key, std::int32_t& value, std::int16_t type, double timeout)
{
    const TavlinkApi* api = tavlink();
    if (!api)
        return SDO_ERR_NOT_OPEN;
    const std::int32_t channel = shell::channelOf(key);
    if (!WaitForSdoChannel(channel, timeout))
        return SdoChannelBusy;
    std::int32_t work = value;
    const std::int32_t result = runTransfer(*api, channel, key, type, &work, nullptr, timeout);
    if (result == 0)
        value = work;
    return result;
}

std::int32_t fileTransfer(std::int32_t key, const QString& fileName, std::int16_t type, float timeout)
{
    const TavlinkApi* api = tavlink();
    if (!api)
        return SDO_ERR_NOT_OPEN;
    CommHost& h = host();
    const std::int32_t channel = shell::channelOf(key);
    double deadline = h.now() + timeout;
    if (!WaitForSdoChannel(channel, timeout))
        return SdoChannelBusy;
    if (type == SDO_UPLOAD_FILE)
        deadline = h.now() + timeout;
    SdoChannelHold hold(channel);
    const QByteArray name = fileName.toLocal8Bit();
    std::int32_t size = 0;
    std::int32_t lastSize = 0;
    const double pause = lookPause();
    return abandonedOnException(*api, channel, key, type, [&] {
        std::int32_t result = 0;
        do {
            result = api->SDOclientHandler(channel, key, type, &size, nullptr, name.constData());
            if (size != lastSize) {
                lastSize = size;
                deadline = h.now() + timeout;
            } else if (result == 0 && h.now() > deadline) {
                result = SdoTimeout;
                abandonTransfer(*api, channel, key, type);
            }
        } while (stillRunning(*api, channel, pause));
        return result;
    });
}

} // namespace

SdoChannelHold::SdoChannelHold(std::int32_t channel) : channel_(channel)
{
    if (channel_ >= 0 && channel_ < static_cast<std::int32_t>(heldDepth.size()))
        ++heldDepth[channel_];
}

SdoChannelHold::~SdoChannelHold()
{
    if (channel_ >= 0 && channel_ < static_cast<std::int32_t>(heldDepth.size()))
        --heldDepth[channel_];
}

std::int32_t ReadSdoValue(std::int32_t key, std::int32_t& value, double timeout)
{
    return valueTransfer(key, value, SDO_UPLOAD_VALUE, timeout);
}

std::int32_t WriteSdoValue(std::int32_t key, std::int32_t value, double timeout)
{
    return valueTransfer(key, value, SDO_DOWNLOAD_VALUE, timeout);
}

std::int32_t WriteReadSdoValue(std::int32_t key, std::int32_t& value, double timeout)
{
    const std::int32_t written = WriteSdoValue(key, value, timeout);
    if (written != 0)
        return written;
    return ReadSdoValue(key, value, timeout);
}

std::int32_t ReadSdoString(std::int32_t key, std::int32_t length, QByteArray& text, double timeout)
{
    const TavlinkApi* api = tavlink();
    if (!api)
        return SDO_ERR_NOT_OPEN;
    const std::int32_t channel = shell::channelOf(key);
    if (!WaitForSdoChannel(channel, timeout))
        return SdoChannelBusy;
    // One buffer for every step: the library keeps a cursor into it.
    QByteArray work = text;
    if (work.size() < length)
        work.resize(length, ' ');
    std::int32_t capacity = length;
    const std::int32_t result = runTransfer(*api, channel, key, SDO_UPLOAD_BUFFER, &capacity, work.data(), timeout);
    if (result == 0)
        text = work;
    return result;
}

std::int32_t WriteSdoString(std::int32_t key, std::int32_t length, const QByteArray& text, double timeout)
{
    const TavlinkApi* api = tavlink();
    if (!api)
        return SDO_ERR_NOT_OPEN;
    const std::int32_t channel = shell::channelOf(key);
    if (!WaitForSdoChannel(channel, timeout))
        return SdoChannelBusy;
    QByteArray work = text;
    std::int32_t count = std::min<std::int32_t>(length, static_cast<std::int32_t>(work.size()));
    return runTransfer(*api, channel, key, SDO_DOWNLOAD_BUFFER, &count, work.data(), timeout);
}

std::int32_t ReadSdoFile(std::int32_t key, const QString& fileName, float timeout)
{
    return fileTransfer(key, fileName, SDO_UPLOAD_FILE, timeout);
}

std::int32_t WriteSdoFile(std::int32_t key, const QString& fileName, float timeout)
{
    return fileTransfer(key, fileName, SDO_DOWNLOAD_FILE, timeout);
}

} // namespace korvane::comm
