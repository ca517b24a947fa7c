// The array transfer and the SDO channels as the library exports them: the
// protocol engine bound to the library's own CAN operations.

#include "canlib/Tavlink32.h"
#include "canlib/array_transfer.h"
#include "canlib/sdo_engine.h"

namespace {

using korvane::canlib::CanAccess;
using korvane::canlib::SdoEngine;

// Lets the array transfer and the SDO engine reach the bus through the CanAccess interface. Each
// override calls the matching exported function and hands its return value back unchanged, so the
// engine sees the same error codes as a C caller.
class ExportedCan final : public CanAccess {
public:
    std::int16_t getObj(std::int16_t object, std::uint8_t* data) override { return GetCANobj(object, data); }
    std::int16_t putObj(std::int16_t object, std::uint8_t* data) override { return PutCANobj(object, data); }
    std::int16_t putMsg(std::int16_t object, tCANmsg* msg) override { return PutCANmsg(object, msg); }
    std::int16_t cancelMsg(std::int16_t object, tCANmsg* msg) override { return CancelCANmsg(object, msg); }
};

// Adds no data of its own, so the array functions and the engine can share this one object; the
// engine keeps a reference to it.
ExportedCan exportedCan;

SdoEngine& engine()
{
    // Built by the first SDO call and kept from then on, so the SDO exports below all work on the
    // same channel table.
    static SdoEngine instance(exportedCan);
    return instance;
}

} // namespace

extern "C" {

int16_t ReadCANStruct(int16_t object, int32_t* array, uint16_t sizeBytes)
{
    return korvane::canlib::readArrayElement(exportedCan, object, array, sizeBytes);
}

int16_t CopyCANStruct(int16_t object, int32_t* source, int32_t* shadow, tCANcopyCtl* ctl)
{
    return korvane::canlib::copyArray(exportedCan, object, source, shadow, ctl);
}

int16_t OpenSDOchannel(int16_t channel, tSDOchannel* param)
{
    return engine().open(channel, param);
}

int16_t CloseSDOchannel(int16_t channel)
{
    return engine().close(channel);
}

int16_t StatusSDOchannel(int16_t channel, tSDOchannelStat* stat)
{
    return engine().status(channel, stat);
}

int32_t SDOclientHandler(int32_t channel, int32_t multiplexor, int16_t type, int32_t* size, void* data,
                         const char* fileName)
{
    return engine().client(channel, multiplexor, type, size, data, fileName);
}

int32_t SDOabortHandler(int32_t channel, int32_t multiplexor, int32_t abortCode)
{
    // A code with its top bit set arrives as a negative number; the cast keeps all 32 bits as they
    // are.
    return engine().abort(channel, multiplexor, static_cast<std::uint32_t>(abortCode));
}

int32_t SDOserverHandler(int32_t channel, tSDOserverCallback callback)
{
    return engine().server(channel, callback);
}

} // extern "C"
