#pragma once
// The editing rules of the communication-profile fields: the COB-ID boxes
// with their flag boxes and default values, the node-guarding and
// inhibit-time numbers, and the transmission types a PDO row offers. The
// window only moves texts and box states between its controls and these rules.

#include "shell/core/workspace_data.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace korvane::parameters {

// The twelve COB-ID boxes in six kinds; the PDO kinds and the second server
// SDO's pair take an element index.
enum class CobIdField {
    Emergency,           // COBIDEmergencyMes
    NodeGuarding,        // NodeGuardingID
    SdoClientToServer,   // ServerSdoPar(1).COBIDClientToServer
    SdoServerToClient,   // ServerSdoPar(1).COBIDServertoClient
    ReceivePdo,          // ReceivePdo(i).COBIDusedByPDO
    TransmitPdo,         // TransmitPdo(i).COBIDusedByPDO
};

enum class NumberField {
    GuardTime,        // 0 to 30000
    LifeTimeFactor,   // 0 to 255, the whole text or 0
    InhibitTime,      // 0 to 65535 for every transmit PDO
};

// The state of a COB-ID box's 11-bit check box after the text was taken.
struct CobIdTextResult {
    std::int32_t field = 0;
    bool bitBoxChecked = false;
    bool bitBoxEnabled = false;
};

struct TransmissionType {
    std::uint8_t code = 0;
    QString text;
};

class CobIdFields {
public:
    static constexpr std::int32_t NotValidBit = static_cast<std::int32_t>(0x80000000u);
    static constexpr std::int32_t NoRemoteBit = 0x40000000;
    static constexpr std::int32_t ExtendedBit = 0x20000000;

    static std::int32_t& field(shell::CommData& comm, CobIdField kind, int index = 0);
    static std::int32_t field(const shell::CommData& comm, CobIdField kind, int index = 0);

    // The leading hexadecimal digits as a signed 32-bit number, limited to
    // 0 .. 0x20000000 (so 20000000 and more set bit 29 with identifier 0).
    static std::int32_t ParseIdentifier(const QString& text);
    // A typed text: the flag bits stay, the identifier is replaced; an
    // identifier above 2047, or bit 29 already set, keeps the word extended.
    static CobIdTextResult ApplyText(std::int32_t field, const QString& text);
    // The identifier without flags, upper-case hexadecimal, no leading zeros.
    static QString IdentifierText(std::int32_t field);

    // The 11-bit box: checked normalises the word, unchecked makes it extended.
    static std::int32_t ApplyBitBox(std::int32_t field, bool checked);
    static std::int32_t WithBit(std::int32_t field, std::int32_t bit, bool set);
    // The valid boxes: checked clears bit 31.
    static std::int32_t ApplyValidBox(std::int32_t field, bool checked) { return WithBit(field, NotValidBit, !checked); }
    static bool IsValid(std::int32_t field) { return (field & NotValidBit) == 0; }

    // The default identifier of a field for node `node` (element `index` of the PDOs).
    static std::int32_t DefaultCobId(CobIdField kind, std::int32_t node, int index = 0);
    // Whether leaving the box marks the workspace as changed.
    static bool LeavingMarksChanged(CobIdField kind);
    // What the status panel shows after the device value.
    static QString HintSuffix(CobIdField kind);

    static std::int32_t ParseNumber(NumberField kind, const QString& text);
    static QString NumberHintSuffix(NumberField kind);

    // The types a PDO row's list offers, in list order; remote frames are
    // allowed while bit 30 of the row's COB-ID is clear.
    static std::vector<TransmissionType> OfferedTypes(bool online, std::int32_t deviceProfile, std::int32_t cobId);
};

} // namespace korvane::parameters
