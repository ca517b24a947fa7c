#pragma once
// The option bits of OptionFlags, and the rules that read them.

#include <cstdint>

namespace korvane::shell {

enum OptionFlag : std::int32_t {
    OptionStandardTransfer = 0x01,
    OptionSpecialTransfer = 0x02,
    OptionIdChange = 0x04,
    OptionTransferFileEdit = 0x08,
    OptionDirectErrorMessage = 0x10,
    OptionAutoActualize = 0x20,
    OptionAutoConnect = 0x40,
    OptionSearchVokOnly = 0x80,
};

// The node-ID and bit-rate change is offered for a supported device when the
// options allow it.
constexpr bool changeParamEnabled(std::int32_t deviceProfile, std::int32_t optionFlags)
{
    return deviceProfile != 0 && (optionFlags & OptionIdChange) != 0;
}

} // namespace korvane::shell
