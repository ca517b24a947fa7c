/*
 * Moves arrays of 32-bit values over a CAN object in indexed frames. The sender keeps its place in
 * the caller's control record, so a pass can stretch over several calls, and a shadow array, when
 * given, lets it skip unchanged elements. The receiver takes at most one frame per call.
 */
#include "canlib/array_transfer.h"

#include "canlib/sdo_channel.h"

namespace korvane::canlib {

std::int16_t readArrayElement(CanAccess& can, std::int16_t object, std::int32_t* array, std::uint16_t sizeBytes)
{
    if (!array)
        return CAN_ERR_NO_OUTPUT;
    std::uint8_t frame[8]{};
    if (can.getObj(object, frame) <= 0)
        return 0;
    const std::uint16_t index = static_cast<std::uint16_t>(frame[0] | (frame[1] << 8));
    // An index beyond the array is dropped, yet the call still returns 1 because a frame was
    // taken; 40 bytes accept indexes 0 to 9.
    if (index < sizeBytes / 4u)
        array[index] = static_cast<std::int32_t>(readLe32(frame + 4));
    return 1;
}

std::int16_t copyArray(CanAccess& can, std::int16_t object, const std::int32_t* source, std::int32_t* shadow,
                       tCANcopyCtl* ctl)
{
    if (!source)
        return CAN_ERR_NO_INPUT;
    if (!ctl)
        return CAN_ERR_NO_CONTROL;
    if (ctl->curOffset >= ctl->sizeBytes)
        ctl->curOffset = ctl->restartOffset;
    const unsigned end = ctl->sizeBytes / 4u;
    for (unsigned element = ctl->curOffset / 4u; element < end; ++element) {
        const bool unchanged = shadow && ctl->force == 0 && source[element] == shadow[element];
        if (!unchanged) {
            std::uint8_t frame[8]{};
            const unsigned index = element + ctl->indexBase / 4u;
            frame[0] = static_cast<std::uint8_t>(index);
            frame[1] = static_cast<std::uint8_t>(index >> 8);
            writeLe32(frame + 4, static_cast<std::uint32_t>(source[element]));
            const std::int16_t result = can.putObj(object, frame);
            // Leaving before the shadow and curOffset change is what makes the next call send this
            // element again.
            if (result < 1)
                return result;
            if (shadow)
                shadow[element] = source[element];
        }
        ctl->curOffset = static_cast<std::uint16_t>(ctl->curOffset + 4);
    }
    ctl->curOffset = ctl->restartOffset;
    return 1;
}

} // namespace korvane::canlib
