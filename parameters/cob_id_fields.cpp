/*
 * Turns typed texts and check box states into COB-ID words and back. A word holds three flag bits
 * at the top and the identifier in the 29 bits below. ApplyText, ApplyBitBox and WithBit take the
 * current word and return the new one, and nothing is kept between calls, so the caller has to
 * store the result, for instance through the reference that field() returns. The remaining
 * functions supply default identifiers, limited numbers, hint texts and the transmission types on
 * offer.
 */
#include "parameters/cob_id_fields.h"

#include "shell/core/cob_id.h"
#include "shell/core/shared_procedures.h"


namespace korvane::parameters {

using shell::CommData;

namespace {
// Gives -1 for a non-hexadecimal character, which ends the scan in ParseIdentifier. Comparing
// against ASCII ranges keeps out digits of other scripts.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}
} // namespace

// The index matters to the PDO kinds alone and counts from 0; at() throws when it lies outside the
// array. The SDO kinds are fixed to element 1. The return after the switch gives a reference
// something to bind to if kind holds no listed value.
std::int32_t& CobIdFields::field(CommData& comm, CobIdField kind, int index)
{
    switch (kind) {
    case CobIdField::Emergency: return comm.COBIDEmergencyMes;
    case CobIdField::NodeGuarding: return comm.NodeGuardingID;
    case CobIdField::SdoClientToServer: return comm.ServerSdoPar[1].COBIDClientToServer;
    case CobIdField::SdoServerToClient: return comm.ServerSdoPar[1].COBIDServertoClient;
    case CobIdField::ReceivePdo: return comm.ReceivePdo.at(static_cast<std::size_t>(index)).COBIDusedByPDO;
    case CobIdField::TransmitPdo: return comm.TransmitPdo.at(static_cast<std::size_t>(index)).COBIDusedByPDO;
    }
    return comm.COBIDEmergencyMes;
}

std::int32_t CobIdFields::field(const CommData& comm, CobIdField kind, int index)
{
    // Casting const away is harmless here: the other overload merely selects a member, and its
    // value is copied out.
    return field(const_cast<CommData&>(comm), kind, index);
}

std::int32_t CobIdFields::ParseIdentifier(const QString& text)
{
    std::int64_t value = 0;
    int digits = 0;
    for (const QChar c : QStringView(text).trimmed()) {
        const int digit = hexDigit(c);
        if (digit < 0)
            break;
        value = value * 16 + digit;
        // Beyond eight digits the number no longer fits: it counts as large and positive.
        if (++digits > 8)
            return ExtendedBit;
    }
    // Eight digits can set bit 31, which makes the signed number negative, so the clamp turns
    // "80000000" into 0. "12G4" stops at the G and gives 0x12; a text without leading digits gives
    // 0.
    const auto asSigned = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return shell::Clamp<std::int32_t>(asSigned, 0, ExtendedBit);
}

CobIdTextResult CobIdFields::ApplyText(std::int32_t field, const QString& text)
{
    CobIdTextResult result;
    // The mask keeps bits 29 to 31 of the old word. With field 0x80000181 and text "7FF" the
    // result is 0x800007FF: still marked not valid, with the new identifier.
    result.field = (field & static_cast<std::int32_t>(0xE0000000u)) | ParseIdentifier(text);
    switch (shell::GetCobIdFormat(result.field)) {
    case shell::CobIdStandard:
        result.bitBoxChecked = true;
        result.bitBoxEnabled = true;
        break;
    // An identifier this large cannot go back to 11 bits, so the box is locked unchecked.
    case shell::CobIdNeeds29Bits:
        result.field = shell::SetCobIdExtended(result.field);
        result.bitBoxEnabled = false;
        break;
    // The word is extended by its flag although the identifier would fit 11 bits, so the box stays
    // enabled and the user can still check it.
    default:
        result.field = shell::SetCobIdExtended(result.field);
        result.bitBoxEnabled = true;
        break;
    }
    return result;
}

QString CobIdFields::IdentifierText(std::int32_t field)
{
    return shell::FormatHex(shell::GetCobId(field));
}

std::int32_t CobIdFields::ApplyBitBox(std::int32_t field, bool checked)
{
    return checked ? shell::NormalizeCobId(field) : shell::SetCobIdExtended(field);
}

std::int32_t CobIdFields::WithBit(std::int32_t field, std::int32_t bit, bool set)
{
    // The bit argument is a mask such as NoRemoteBit, not a bit position.
    return set ? (field | bit) : (field & ~bit);
}

// PDO defaults step by 0x100 per element: for node 5, receive PDO 1 gets 0x305 and transmit PDO 1
// gets 0x285.
std::int32_t CobIdFields::DefaultCobId(CobIdField kind, std::int32_t node, int index)
{
    switch (kind) {
    case CobIdField::Emergency: return 0x80 + node;
    case CobIdField::NodeGuarding: return 0x700 + node;
    case CobIdField::SdoClientToServer: return 0x780 + node;
    case CobIdField::SdoServerToClient: return 0x680 + node;
    case CobIdField::ReceivePdo: return 0x200 + 0x100 * index + node;
    case CobIdField::TransmitPdo: return 0x180 + 0x100 * index + node;
    }
    return 0;
}

bool CobIdFields::LeavingMarksChanged(CobIdField kind)
{
    return kind == CobIdField::NodeGuarding || kind == CobIdField::ReceivePdo || kind == CobIdField::TransmitPdo;
}

QString CobIdFields::HintSuffix(CobIdField kind)
{
    return kind == CobIdField::NodeGuarding ? QStringLiteral("h  Limit: 0h - 1FFFFFFFh")
                                            : QStringLiteral("h  Limit: 0 - 7FFFFFFFh");
}

std::int32_t CobIdFields::ParseNumber(NumberField kind, const QString& text)
{
    // Clamping comes before rounding, so a huge entry cannot overflow the integer conversion:
    // 300000 as a guard time becomes 30000.
    switch (kind) {
    case NumberField::GuardTime:
        return qRound(shell::Clamp(shell::LeadingNumber(text), 0.0, 30000.0));
    case NumberField::LifeTimeFactor:
        return qRound(shell::Clamp(shell::SafeCDbl(text), 0.0, 255.0));
    case NumberField::InhibitTime:
        return qRound(shell::Clamp(shell::LeadingNumber(text), 0.0, 65535.0));
    }
    return 0;
}

QString CobIdFields::NumberHintSuffix(NumberField kind)
{
    switch (kind) {
    case NumberField::GuardTime: return QStringLiteral("  Limit: 0 - FFFFh");
    case NumberField::LifeTimeFactor: return QStringLiteral("  Limit: 0 - FFh");
    case NumberField::InhibitTime: return QStringLiteral("  Limit: 0 - 7FFFFFFFh");
    }
    return {};
}

std::vector<TransmissionType> CobIdFields::OfferedTypes(bool online, std::int32_t deviceProfile, std::int32_t cobId)
{
    const bool foreign = deviceProfile == 0;
    const bool remoteAllowed = (cobId & NoRemoteBit) == 0;
    std::vector<TransmissionType> types;
    const auto offer = [&](bool condition, std::uint8_t code, const char* text) {
        // Offline every type is offered, since no device narrows the choice. Online, a nonzero
        // profile leaves 254, plus 253 while remote frames are allowed; profile 0 offers all six,
        // less 252 and 253 when bit 30 is set.
        if (!online || condition)
            types.push_back({code, QString::fromLatin1(text)});
    };
    offer(foreign, 0, "acyclic, synchronous");
    offer(foreign, 1, "cyclic, synchronous");
    offer(remoteAllowed && foreign, 252, "synchronous, RTR only");
    offer(remoteAllowed, 253, "asynchronous, RTR only");
    offer(true, 254, "asynchronous manuf. spec.");
    offer(foreign, 255, "asynchronous device spec.");
    return types;
}

} // namespace korvane::parameters
