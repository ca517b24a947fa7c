/*
 * Compares workspace data with device data and returns the colours that show the differences on
 * the communication, module and axis windows. The three mark functions each fill a MarkList, one
 * entry per control in call order, and hand the result to the caller, who does the painting. Plain
 * values are coloured by the shell's comparison, which takes the online flag into account, while
 * COB-IDs are split into identifier, format and flag bits that are marked separately. Two further
 * functions reduce a profile list or a parameter grid to a single colour.
 */
#include "monitor/compare_marks.h"

#include "shell/core/cob_id.h"

namespace korvane::monitor {

using shell::ColorCode;
using shell::CompareValue;

namespace {

// Flag bits of a COB-ID word. Each is compared on its own, so a changed flag shows on its own
// picture.
constexpr std::uint32_t kBit31 = 0x80000000u;
constexpr std::uint32_t kBit30 = 0x40000000u;
constexpr int kPdoSets = 4;
constexpr int kAnalogOutputs = 6;
constexpr int kMarkedAxes = 3;
constexpr int kProfileSlots = 4;

// Takes no online flag, so the identifier, format and flag marks compare the two records even when
// no device is connected.
ColorCode cobIdColor(bool differs)
{
    return differs ? shell::CobIdDiffColor : shell::WindowBackgroundColor;
}

// Collects the marks for one window. The online flag is fixed at construction and steers value and
// optional only. An index of -1 is used for controls that are marked by name alone.
class MarkList {
public:
    explicit MarkList(bool online) : online_(online) {}

    void value(const char* control, int index, const CompareValue& workspace, const CompareValue& device)
    {
        add(control, index, shell::GetCompareColor(online_, workspace, device));
    }
    void identifier(const char* control, int index, std::int32_t workspace, std::int32_t device)
    {
        add(control, index, cobIdColor(shell::GetCobId(workspace) != shell::GetCobId(device)));
    }
    void format(const char* control, int index, std::int32_t workspace, std::int32_t device)
    {
        add(control, index, cobIdColor(shell::GetCobIdFormat(workspace) != shell::GetCobIdFormat(device)));
    }
    void flag(const char* control, int index, std::int32_t workspace, std::int32_t device, std::uint32_t bit)
    {
        add(control, index,
            cobIdColor((static_cast<std::uint32_t>(workspace) & bit) != (static_cast<std::uint32_t>(device) & bit)));
    }
    // A field the device has only when its entry count passes `threshold`.
    void optional(const char* control, int index, std::int32_t entries, int threshold, std::int32_t workspace,
                  std::int32_t device)
    {
        // An online device with too few entries lacks the field, so it is greyed rather than
        // compared. With a threshold of 26, a count of 26 greys the field and 27 compares it.
        // Offline the entry count is ignored and the field goes through the ordinary comparison.
        if (online_ && entries <= threshold)
            add(control, index, shell::ButtonFaceColor);
        else
            value(control, index, workspace, device);
    }

    // Moves the marks out, so it has to be the last call on the list.
    ControlMarks take() { return std::move(marks_); }

private:
    void add(const char* control, int index, ColorCode color)
    {
        marks_.push_back({QString::fromLatin1(control), index, color});
    }

    bool online_;
    ControlMarks marks_;
};

} // namespace

ControlMarks CommunicationMarks(const shell::CommData& ws, const shell::CommData& dev, bool online)
{
    MarkList m(online);
    m.value("NodeGuardTxt", 0, ws.GuardTime, dev.GuardTime);
    m.value("NodeGuardTxt", 1, ws.LifeTimeFactor, dev.LifeTimeFactor);
    m.identifier("NodeGuardTxt", 2, ws.NodeGuardingID, dev.NodeGuardingID);
    m.format("NodeGuard11BitPic", -1, ws.NodeGuardingID, dev.NodeGuardingID);
    m.flag("NodeGuardValidPic", -1, ws.NodeGuardingID, dev.NodeGuardingID, kBit31);

    // Only the record at index 1 is marked; its two COB-IDs take the control indexes 0 and 1.
    const shell::ServerSdoPar& sdo = ws.ServerSdoPar[1];
    const shell::ServerSdoPar& sdoDevice = dev.ServerSdoPar[1];
    m.identifier("COBIDTxt", 0, sdo.COBIDClientToServer, sdoDevice.COBIDClientToServer);
    m.format("COBID11BitPic", 0, sdo.COBIDClientToServer, sdoDevice.COBIDClientToServer);
    m.identifier("COBIDTxt", 1, sdo.COBIDServertoClient, sdoDevice.COBIDServertoClient);
    m.format("COBID11BitPic", 1, sdo.COBIDServertoClient, sdoDevice.COBIDServertoClient);
    // The window has one validity picture for both directions, and it follows the server to client
    // word alone.
    m.flag("COBIDValidPic", -1, sdo.COBIDServertoClient, sdoDevice.COBIDServertoClient, kBit31);

    m.identifier("COBIDEmergencyTxt", -1, ws.COBIDEmergencyMes, dev.COBIDEmergencyMes);
    m.format("COBIDEmergency11BitPic", -1, ws.COBIDEmergencyMes, dev.COBIDEmergencyMes);
    // Two flags of the same emergency word, each with its own picture, so a difference in bit 30
    // alone marks only the second.
    m.flag("COBIDEmergencyConSyncPic", -1, ws.COBIDEmergencyMes, dev.COBIDEmergencyMes, kBit31);
    m.flag("COBIDEmergencyGenSyncPic", -1, ws.COBIDEmergencyMes, dev.COBIDEmergencyMes, kBit30);

    // The set number serves as the control index too: ReceivePdo[2] is marked on RxPDOTxt(2). The
    // inhibit time is taken from the transmit record only.
    for (int n = 0; n < kPdoSets; ++n) {
        const shell::PdoCommPar& rx = ws.ReceivePdo[static_cast<std::size_t>(n)];
        const shell::PdoCommPar& rxDevice = dev.ReceivePdo[static_cast<std::size_t>(n)];
        const shell::PdoCommPar& tx = ws.TransmitPdo[static_cast<std::size_t>(n)];
        const shell::PdoCommPar& txDevice = dev.TransmitPdo[static_cast<std::size_t>(n)];
        m.value("InhibitTimeTxt", n, tx.InhibitTime, txDevice.InhibitTime);
        m.identifier("RxPDOTxt", n, rx.COBIDusedByPDO, rxDevice.COBIDusedByPDO);
        m.format("RxPDO11BitPic", n, rx.COBIDusedByPDO, rxDevice.COBIDusedByPDO);
        m.flag("RxPDO11ValidPic", n, rx.COBIDusedByPDO, rxDevice.COBIDusedByPDO, kBit31);
        m.value("RxPDOTypeCbo", n, rx.TransmissionType, rxDevice.TransmissionType);
        m.identifier("TxPDOTxt", n, tx.COBIDusedByPDO, txDevice.COBIDusedByPDO);
        m.format("TxPDO11BitPic", n, tx.COBIDusedByPDO, txDevice.COBIDusedByPDO);
        m.flag("TxPDO11ValidPic", n, tx.COBIDusedByPDO, txDevice.COBIDusedByPDO, kBit31);
        m.value("TxPDOTypeCbo", n, tx.TransmissionType, txDevice.TransmissionType);
    }
    return m.take();
}

ControlMarks ModuleMarks(const shell::ModulData& ws, const shell::ModulData& dev, bool online, int aoSelection)
{
    MarkList m(online);
    m.value("ModulDescTxt", -1, ws.ModelDesc, dev.ModelDesc);
    m.value("ModulTypeCbo", -1, ws.ModulType, dev.ModulType);
    m.value("SetParamAxesTxt", -1, ws.AxesNum, dev.AxesNum);
    // The selection counts from 1, so 3 reads AnalogOut[2]. With 0 or a number above 6 no output
    // is selected, and the three analog marks are left out of the result.
    if (aoSelection > 0 && aoSelection <= kAnalogOutputs) {
        const auto k = static_cast<std::size_t>(aoSelection - 1);
        m.value("AnalogOutputTxt", 0, ws.AnalogOut[k].Value, dev.AnalogOut[k].Value);
        m.value("AnalogOutputTxt", 1, ws.AnalogOut[k].Adress, dev.AnalogOut[k].Adress);
        m.value("AnalogOutputTxt", 2, ws.AnalogOut[k].Gain, dev.AnalogOut[k].Gain);
    }
    return m.take();
}

ControlMarks AxisMarks(const shell::AxisData& ws, const shell::AxisData& dev, bool online, int selectedProfile)
{
    MarkList m(online);
    m.value("ParamTxt", 0, ws.Desc, dev.Desc);
    m.value("ParamTxt", 1, ws.PowerSectionDriveType, dev.PowerSectionDriveType);
    m.value("ParamTxt", 2, ws.MotorType, dev.MotorType);

    // The set parameters fill ParamTxt(3) on, in record order; the two "Off"
    // gains stand last on the window, as optional fields.
    static constexpr std::array<std::int32_t shell::AxisData::*, 23> kSetFields{
        &shell::AxisData::MaxMotorVelocity,       &shell::AxisData::ErrorMotorVelocity,
        &shell::AxisData::DSPComRampUp,           &shell::AxisData::DSPComRampDown,
        &shell::AxisData::MotorTorqueLimit,       &shell::AxisData::MotorTorquePeakLimit,
        &shell::AxisData::VelocityFilterKF1,      &shell::AxisData::VelocityFilterKF2,
        &shell::AxisData::VelocityControlPGain,   &shell::AxisData::VelocityControlIGain,
        &shell::AxisData::CurrentControlGain,     &shell::AxisData::ResolverAngleOffset,
        &shell::AxisData::ResolverPoles,          &shell::AxisData::MotorPolesToResolverPoles,
        &shell::AxisData::MaxResolverResolution,  &shell::AxisData::SimulatedEncoderOutput,
        &shell::AxisData::MotorTurnDirection,     &shell::AxisData::VelocityTorqueMode,
        &shell::AxisData::DriveLLScaleFactor,     &shell::AxisData::MotorLLScaleFactor,
        &shell::AxisData::BrakeReleaseOpenTime,   &shell::AxisData::BrakeNominalActivationTime,
        &shell::AxisData::BrakeMaximalActivationTime};
    // The 23 fields take the indexes 3 to 25, which is why the optional gains below start at 26. A
    // field added to or removed from the table shifts the controls after it and collides with
    // those fixed numbers or leaves a gap.
    int index = 3;
    for (auto field : kSetFields)
        m.value("ParamTxt", index++, ws.*field, dev.*field);
    // The thresholds differ by one because the gains are consecutive entries: a device with 27 set
    // entries has the first compared and the second greyed.
    m.optional("ParamTxt", 26, dev.NumOfSetEntries, 26, ws.VelocityControlPGainOff, dev.VelocityControlPGainOff);
    m.optional("ParamTxt", 27, dev.NumOfSetEntries, 27, ws.VelocityControlIGainOff, dev.VelocityControlIGainOff);

    // Motion control: the first thirteen in record order, then the optional three.
    for (int i = 0; i < 13; ++i) {
        // The shared parameter table holds member pointers, and its order decides which
        // MControlTxt control shows which field.
        auto field = shell::AxisMotionControlParameters[static_cast<std::size_t>(i)];
        m.value("MControlTxt", i, ws.*field, dev.*field);
    }
    // Each field needs one entry more than the one before it. With 14 entries the filter shift is
    // compared, while shape and switch time are greyed. Shape has a control of its own name, so
    // switch time takes index 14 although its threshold is 15.
    m.optional("MControlTxt", 13, dev.NumOfMotionCtrlEntries, 13, ws.FltShiftFact, dev.FltShiftFact);
    m.optional("ShapeCbo", -1, dev.NumOfMotionCtrlEntries, 14, ws.Shape, dev.Shape);
    m.optional("MControlTxt", 14, dev.NumOfMotionCtrlEntries, 15, ws.SwitchTime, dev.SwitchTime);

    // The selection counts from 0, unlike the analog output selection. Outside 0 to 3 no profile
    // mark is added.
    if (selectedProfile >= 0 && selectedProfile < kProfileSlots) {
        const auto p = static_cast<std::size_t>(selectedProfile);
        m.value("ProfTxt", -1, ws.Profile[p].Name, dev.Profile[p].Name);
    }
    return m.take();
}

// Gives one colour for the whole list, based on profile names only. The first name that differs
// decides it; any other result of the comparison leaves the background colour.
ColorCode ProfileListColor(const std::array<shell::AxisData, 4>& ws, const std::array<shell::AxisData, 4>& dev,
                           bool online)
{
    // The arrays hold four axes but only the first three are looked at, so a difference on the
    // last one does not colour the list.
    for (std::size_t a = 0; a < kMarkedAxes; ++a)
        for (std::size_t p = 0; p < kProfileSlots; ++p)
            if (shell::GetCompareColor(online, ws[a].Profile[p].Name, dev[a].Profile[p].Name) == shell::DiffColor)
                return shell::DiffColor;
    return shell::WindowBackgroundColor;
}

// Gives one colour for the whole grid and stops at the first value that differs. The loop follows
// the workspace list, so extra entries at the end of the device list have no effect.
ColorCode UserValueGridColor(const shell::UserParList& ws, const shell::UserParList& dev, bool online)
{
    // The device list has a twin for every entry; one that lags behind
    // compares as nothing rather than reading past its end.
    for (int i = 0; i < ws.count(); ++i) {
        // An entry with index 0 takes no part in the comparison, whatever value it carries.
        if (ws[i].Index == 0)
            continue;
        // Entries are paired by position, not by their Index field, so both lists must be in the
        // same order. With five workspace and three device entries, positions 3 and 4 are compared
        // with an empty value.
        const CompareValue device = i < dev.count() ? CompareValue::fromVariant(dev[i].Value) : CompareValue();
        if (shell::GetCompareColor(online, CompareValue::fromVariant(ws[i].Value), device) == shell::DiffColor)
            return shell::DiffColor;
    }
    return shell::WindowBackgroundColor;
}

} // namespace korvane::monitor
