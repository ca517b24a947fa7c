/*
 * Edits the COB-IDs, timing numbers and PDO transmission types of the workspace record and builds
 * the texts its boxes show. Typing, ticking and choosing store into the workspace at once; leaving
 * a box raises the change flag where the field calls for it and returns the text of what was
 * stored. CobIdFields finds the field for a kind and index and supplies the bit and number rules,
 * so the methods here settle which words are touched and in what order. The device record is only
 * read, for hints, the device type and the PDO and SDO counts.
 */
#include "parameters/com_page_model.h"

#include "shell/core/cob_id.h"

#include <algorithm>

namespace korvane::parameters {

using shell::CommData;

// All three arguments are kept as references, so the records and the flag must outlive the model.
// The flag is only ever raised here; clearing it is left to its owner.
ComPageModel::ComPageModel(CommData& workspace, const CommData& device, bool& workspaceChanged)
    : workspace_(workspace), device_(device), workspaceChanged_(workspaceChanged)
{
}

shell::PdoCommPar& ComPageModel::pdo(bool transmit, int index)
{
    // Both PDO tables are indexed from 0. A negative index becomes a huge number in the cast, so
    // it fails the bounds check of at() instead of reaching a neighbouring record.
    auto& rows = transmit ? workspace_.TransmitPdo : workspace_.ReceivePdo;
    return rows.at(static_cast<std::size_t>(index));
}

// ---------------------------------------------------------------- COB-IDs

CobIdTextResult ComPageModel::typeCobId(CobIdField kind, int index, const QString& text)
{
    std::int32_t& field = CobIdFields::field(workspace_, kind, index);
    const CobIdTextResult result = CobIdFields::ApplyText(field, text);
    // field refers into the workspace, so this assignment is the edit itself. The change flag is
    // left alone until the box is left.
    field = result.field;
    return result;
}

QString ComPageModel::leaveCobId(CobIdField kind, int index)
{
    if (CobIdFields::LeavingMarksChanged(kind))
        workspaceChanged_ = true;
    // The text is made from the stored word, not from what was typed, so the box ends up showing
    // the identifier that was really taken.
    return CobIdFields::IdentifierText(CobIdFields::field(workspace_, kind, index));
}

void ComPageModel::setFlag(FlagBox box, CobIdField kind, int index, bool checked)
{
    std::int32_t& field = CobIdFields::field(workspace_, kind, index);
    switch (box) {
    case FlagBox::Format:
        field = CobIdFields::ApplyBitBox(field, checked);
        break;
    case FlagBox::Valid:
        // Both words go through the same rule, so one box keeps them in step whichever of the two
        // kinds is passed. The index plays no part here: the pair is always entry 1.
        if (kind == CobIdField::SdoClientToServer || kind == CobIdField::SdoServerToClient) {
            shell::ServerSdoPar& sdo = workspace_.ServerSdoPar[1];
            sdo.COBIDClientToServer = CobIdFields::ApplyValidBox(sdo.COBIDClientToServer, checked);
            sdo.COBIDServertoClient = CobIdFields::ApplyValidBox(sdo.COBIDServertoClient, checked);
        } else {
            field = CobIdFields::ApplyValidBox(field, checked);
        }
        break;
    case FlagBox::ConsumeSync:
        // The emergency's two boxes set their bit when ticked, so they use the plain bit
        // operation; the valid rule has the opposite sense, where a valid COB-ID has bit 31 clear.
        field = CobIdFields::WithBit(field, CobIdFields::NotValidBit, checked);
        break;
    case FlagBox::GenerateSync:
        field = CobIdFields::WithBit(field, CobIdFields::NoRemoteBit, checked);
        break;
    }
}

void ComPageModel::restoreDefault(CobIdField kind, int index)
{
    const std::int32_t value = CobIdFields::DefaultCobId(kind, workspace_.NodeID, index);
    // The whole word is replaced, flags included. This must come before the typing step below,
    // which starts from the stored field and keeps its flags.
    CobIdFields::field(workspace_, kind, index) = value;
    // The default is valid; for the second server SDO, whose one valid box
    // stands for both COB-IDs, so is the other one.
    if (kind == CobIdField::SdoClientToServer || kind == CobIdField::SdoServerToClient)
        setFlag(FlagBox::Valid, kind, index, true);
    // Running the default through the typing rule gives it the same format treatment as a typed
    // identifier. The texts returned by this and the next call are dropped, so the box has to be
    // refreshed separately.
    typeCobId(kind, index, CobIdFields::IdentifierText(value));
    leaveCobId(kind, index);
}

CobIdView ComPageModel::showCobId(CobIdField kind, int index)
{
    const QString text = CobIdFields::IdentifierText(CobIdFields::field(workspace_, kind, index));
    // This call writes the workspace, which is why showing a COB-ID is not const. It does not
    // raise the change flag.
    const CobIdTextResult format = typeCobId(kind, index, text);
    return {text, format.bitBoxChecked, format.bitBoxEnabled};
}

bool ComPageModel::flagChecked(FlagBox box, CobIdField kind, int index) const
{
    const std::int32_t field = CobIdFields::field(workspace_, kind, index);
    switch (box) {
    case FlagBox::Format:
        return shell::GetCobIdFormat(field) == shell::CobIdStandard;
    case FlagBox::Valid:
        if (kind == CobIdField::SdoClientToServer || kind == CobIdField::SdoServerToClient) {
            const shell::ServerSdoPar& sdo = workspace_.ServerSdoPar[1];
            // The shared box is ticked only when both COB-IDs are valid; a pair with one valid
            // word shows as unticked, and ticking it then makes both valid.
            return CobIdFields::IsValid(sdo.COBIDClientToServer) && CobIdFields::IsValid(sdo.COBIDServertoClient);
        }
        return CobIdFields::IsValid(field);
    case FlagBox::ConsumeSync:
        return (field & CobIdFields::NotValidBit) != 0;
    case FlagBox::GenerateSync:
        return (field & CobIdFields::NoRemoteBit) != 0;
    }
    return false;
}

// ---------------------------------------------------------------- numbers

std::int32_t ComPageModel::number(const CommData& comm, NumberField kind, int index)
{
    // The record is a parameter so that the same selection serves the workspace's text and the
    // device's hint. The index matters only for the inhibit time.
    switch (kind) {
    case NumberField::GuardTime: return comm.GuardTime;
    case NumberField::LifeTimeFactor: return comm.LifeTimeFactor;
    case NumberField::InhibitTime: return comm.TransmitPdo.at(static_cast<std::size_t>(index)).InhibitTime;
    }
    return 0;
}

void ComPageModel::typeNumber(NumberField kind, int index, const QString& text)
{
    const std::int32_t value = CobIdFields::ParseNumber(kind, text);
    switch (kind) {
    case NumberField::GuardTime: workspace_.GuardTime = value; break;
    // The cast keeps the low eight bits, so 256 would be stored as 0; the limit ParseNumber
    // applies to this kind has to stay within 255.
    case NumberField::LifeTimeFactor: workspace_.LifeTimeFactor = static_cast<std::uint8_t>(value); break;
    case NumberField::InhibitTime: pdo(true, index).InhibitTime = value; break;
    }
}

QString ComPageModel::leaveNumber(NumberField kind, int index)
{
    workspaceChanged_ = true;
    // Reading the stored number back shows the clamped value in place of the typed one.
    return numberText(kind, index);
}

void ComPageModel::restoreInhibitTimeDefault(int index)
{
    pdo(true, index).InhibitTime = 0;
    leaveNumber(NumberField::InhibitTime, index);
}

QString ComPageModel::numberText(NumberField kind, int index) const
{
    return QString::number(number(workspace_, kind, index));
}

// ---------------------------------------------------------------- PDO rows

void ComPageModel::chooseType(bool transmit, int index, std::uint8_t code)
{
    // The code is stored as given, without a check against the offered list and without raising
    // the change flag.
    pdo(transmit, index).TransmissionType = code;
}

TypeListView ComPageModel::showTypeList(bool transmit, int index, bool online, std::int32_t deviceProfile)
{
    shell::PdoCommPar& row = pdo(transmit, index);
    TypeListView view;
    view.offered = CobIdFields::OfferedTypes(online, deviceProfile, row.COBIDusedByPDO);
    // With nothing offered, the selection stays -1 and the workspace keeps its type. The return
    // also guarantees that entry 0 exists for the fallback below.
    if (view.offered.empty())
        return view;
    const auto held = std::find_if(view.offered.begin(), view.offered.end(),
                                   [&](const TransmissionType& t) { return t.code == row.TransmissionType; });
    view.selected = held == view.offered.end() ? 0 : static_cast<int>(held - view.offered.begin());
    // When the held type was found this stores the same code again. Otherwise the first entry
    // replaces it: with codes 1 and 254 offered and 7 held, entry 0 is selected and the type
    // becomes 1.
    chooseType(transmit, index, view.offered[static_cast<std::size_t>(view.selected)].code);
    return view;
}

std::array<int, 2> ComPageModel::lastOpenPdoRows(bool online, std::int32_t deviceProfile) const
{
    if (!online || deviceProfile != 0)
        return {3, 3};
    // A count becomes the index of the last row, capped at the fourth: 2 PDOs give 1, 9 give 3,
    // and 0 gives -1, which lies before the first row.
    return {std::min(device_.NumOfRxPdos - 1, 3), std::min(device_.NumOfTxPdos - 1, 3)};
}

bool ComPageModel::secondServerSdoOpen(bool online, std::int32_t deviceProfile) const
{
    return device_.NumOfServerSdos >= 2 || !online || deviceProfile != 0;
}

// ---------------------------------------------------------------- shown only

std::array<QString, 6> ComPageModel::deviceInformation() const
{
    // The low word is printed first, then the rest: 131474 (0x20192) gives 402 and 2.
    const QString type =
        QString::number(device_.DeviceType & 0xFFFF) + QStringLiteral("    ") + QString::number(device_.DeviceType / 65536);
    // Only the device type comes from the device image; the other five texts come from the
    // workspace.
    return {type,
            QString::number(workspace_.NodeID),
            workspace_.DeviceName,
            workspace_.HWVersion,
            workspace_.SWVersion,
            QString::number(workspace_.ErrorReg)};
}

std::array<QString, 2> ComPageModel::firstServerSdoTexts() const
{
    const shell::ServerSdoPar& sdo = workspace_.ServerSdoPar[0];
    return {CobIdFields::IdentifierText(sdo.COBIDClientToServer), CobIdFields::IdentifierText(sdo.COBIDServertoClient)};
}

// ---------------------------------------------------------------- hints

QString ComPageModel::cobIdHint(CobIdField kind, int index) const
{
    // The same kind and index select the matching field in the device record, so the hint belongs
    // to the box being edited.
    return QStringLiteral("Device value: ") + CobIdFields::IdentifierText(CobIdFields::field(device_, kind, index))
         + CobIdFields::HintSuffix(kind);
}

QString ComPageModel::numberHint(NumberField kind, int index) const
{
    return QStringLiteral("Device value: ") + QString::number(number(device_, kind, index))
         + CobIdFields::NumberHintSuffix(kind);
}

} // namespace korvane::parameters
