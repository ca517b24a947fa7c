#pragma once
// The Intel 82527 as the core sees it: register addresses, control register
// bits and the two-bit set/reset/unchanged fields of the message controls.
//
// Each message object n (1..15) occupies 16 registers at n * 0x10: message
// control 0 and 1, four arbitration bytes, the message configuration and eight
// data bytes. A two-bit field is written as 10 (set), 01 (reset) or 11 (leave
// unchanged); reading gives 10 for a set flag and 01 for a clear one.

#include <cstdint>

namespace korvane::tavdr::chip {

// Global registers.
inline constexpr std::uint8_t kControl = 0x00;
inline constexpr std::uint8_t kStatus = 0x01;
inline constexpr std::uint8_t kCpuInterface = 0x02;
inline constexpr std::uint8_t kGlobalMaskStandard = 0x06; // 2 bytes
inline constexpr std::uint8_t kGlobalMaskExtended = 0x08; // 4 bytes
inline constexpr std::uint8_t kMessage15Mask = 0x0C;      // 4 bytes
inline constexpr std::uint8_t kClockOut = 0x1F;
inline constexpr std::uint8_t kBusConfiguration = 0x2F;
inline constexpr std::uint8_t kBitTiming0 = 0x3F;
inline constexpr std::uint8_t kBitTiming1 = 0x4F;
inline constexpr std::uint8_t kInterrupt = 0x5F;
inline constexpr std::uint8_t kPort1Configuration = 0x9F;
inline constexpr std::uint8_t kPort2Configuration = 0xAF;

// Control register.
inline constexpr std::uint8_t kControlInit = 0x01;
inline constexpr std::uint8_t kControlIE = 0x02;
inline constexpr std::uint8_t kControlCCE = 0x40;
inline constexpr std::uint8_t kControlInitCCE = kControlInit | kControlCCE; // 0x41
inline constexpr std::uint8_t kControlResetPending = 0x80; // still held in hardware reset

inline constexpr std::uint8_t kClockOutValue = 0x3E;
inline constexpr std::uint8_t kPortInputs = 0xFF;

// Message object registers, relative to the object's base.
inline constexpr std::uint8_t kMsgCtrl0 = 0;
inline constexpr std::uint8_t kMsgCtrl1 = 1;
inline constexpr std::uint8_t kArbitration = 2; // 4 bytes, most significant first
inline constexpr std::uint8_t kMsgConfig = 6;
inline constexpr std::uint8_t kData = 7;        // 8 bytes
inline constexpr std::uint8_t kObjectRegisters = 16;
inline constexpr std::uint8_t messageBase(int message) { return static_cast<std::uint8_t>(message * 0x10); }

// Message configuration: DLC in bits 7..4, direction bit 3, extended bit 2.
inline constexpr std::uint8_t kConfigTransmit = 0x08;
inline constexpr std::uint8_t kConfigExtended = 0x04;
inline constexpr std::uint8_t kConfigDlcMask = 0xF0;

// Two-bit fields.
inline constexpr std::uint8_t kSet = 2, kReset = 1, kKeep = 3;
inline constexpr std::uint8_t ctrl0(std::uint8_t msgVal, std::uint8_t txIE, std::uint8_t rxIE, std::uint8_t intPnd)
{
    return static_cast<std::uint8_t>(msgVal << 6 | txIE << 4 | rxIE << 2 | intPnd);
}
inline constexpr std::uint8_t ctrl1(std::uint8_t rmtPnd, std::uint8_t txRqst, std::uint8_t msgLstCpuUpd,
                                    std::uint8_t newDat)
{
    return static_cast<std::uint8_t>(rmtPnd << 6 | txRqst << 4 | msgLstCpuUpd << 2 | newDat);
}

inline constexpr std::uint8_t kCtrlAllReset = ctrl0(kReset, kReset, kReset, kReset);             // 0x55
inline constexpr std::uint8_t kCtrl0Valid = ctrl0(kSet, kReset, kReset, kReset);                 // 0x95
inline constexpr std::uint8_t kCtrl0ValidRxInterrupt = ctrl0(kSet, kReset, kSet, kReset);        // 0x99
inline constexpr std::uint8_t kCtrl0ValidTxInterrupt = ctrl0(kSet, kSet, kReset, kReset);        // 0xA5
inline constexpr std::uint8_t kCtrl0ClearPending = ctrl0(kKeep, kKeep, kKeep, kReset);           // 0xFD
inline constexpr std::uint8_t kCtrl0TxInterruptOn = ctrl0(kKeep, kSet, kKeep, kReset);           // 0xED
inline constexpr std::uint8_t kCtrl0TxInterruptOff = ctrl0(kKeep, kReset, kKeep, kReset);        // 0xDD
inline constexpr std::uint8_t kCtrl1TransmitRequest = ctrl1(kKeep, kSet, kKeep, kKeep);          // 0xEF
inline constexpr std::uint8_t kCtrl1BeginUpdate = ctrl1(kReset, kReset, kSet, kReset);          // 0x59
inline constexpr std::uint8_t kCtrl1EndUpdateSend = ctrl1(kKeep, kSet, kReset, kKeep);          // 0xE7
inline constexpr std::uint8_t kCtrl1EndUpdate = ctrl1(kKeep, kKeep, kReset, kKeep);             // 0xF7
// Withdraws a transmission the controller has not started; one under way ends.
inline constexpr std::uint8_t kCtrl1CancelTransmit = ctrl1(kKeep, kReset, kKeep, kKeep);        // 0xDF
// Read back: TxRqst and NewDat both clear.
inline constexpr std::uint8_t kCtrl1TxRqstNewDatMask = 0x33;
inline constexpr std::uint8_t kCtrl1Idle = ctrl1(0, kReset, 0, kReset);                          // 0x11
inline constexpr std::uint8_t kCtrl1TxRqstMask = 0x30;
inline constexpr std::uint8_t kCtrl1TxRqstSet = 0x20;
inline constexpr std::uint8_t kCtrl1NewData = 0x02;
inline constexpr std::uint8_t kCtrl1MessageLost = 0x08;
// Read back: the interrupt pending pair of message control 0.
inline constexpr std::uint8_t kCtrl0IntPndMask = 0x03;
inline constexpr std::uint8_t kCtrl0IntPndSet = 0x02;

// Interrupt register: 0 none, 1 status change, 2 message 15, 3..16 messages 1..14.
inline constexpr std::uint8_t kIntStatusChange = 1;
inline constexpr std::uint8_t kIntMessage15 = 2;
inline constexpr std::uint8_t kIntLastMessage = 16;

static_assert(kCtrlAllReset == 0x55 && kCtrl0Valid == 0x95 && kCtrl0ValidRxInterrupt == 0x99
              && kCtrl0ValidTxInterrupt == 0xA5 && kCtrl0ClearPending == 0xFD && kCtrl0TxInterruptOn == 0xED
              && kCtrl0TxInterruptOff == 0xDD && kCtrl1CancelTransmit == 0xDF && kCtrl1TransmitRequest == 0xEF
              && kCtrl1BeginUpdate == 0x59 && kCtrl1EndUpdateSend == 0xE7 && kCtrl1EndUpdate == 0xF7);

} // namespace korvane::tavdr::chip
