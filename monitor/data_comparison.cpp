/*
 * Decides whether the workspace and the device image disagree by running pairs of fields through
 * one accumulating Comparison. WorkspaceDiffersFromDevice feeds it communication, module, axis and
 * user value fields in turn, with compareAxis covering one axis record. There is no early exit:
 * the answer is taken from the combined colour once the last pair is in. Entry counts in the
 * device image decide which optional axis fields take part.
 */
#include "monitor/data_comparison.h"

#include "shell/core/compare_value.h"

#include <algorithm>

namespace korvane::monitor {

namespace {

using shell::AxisData;
using shell::CompareValue;

// Combines the colours of every pair as the windows paint them.
class Comparison {
public:
    explicit Comparison(bool online) : online_(online) {}
    void pair(const CompareValue& workspace, const CompareValue& device)
    {
        // Colours are merged by OR, so a bit set by one pair stays set and later equal pairs
        // cannot hide an earlier difference.
        combined_ |= shell::GetCompareColor(online_, workspace, device);
    }
    bool differs() const { return combined_ != shell::WindowBackgroundColor; }

private:
    bool online_;
    shell::ColorCode combined_ = shell::WindowBackgroundColor;
};

// The parameters of one axis in record order, the two optional ones of each
// object only where the device reports their sub-index.
void compareAxis(Comparison& c, const AxisData& ws, const AxisData& dev)
{
    c.pair(ws.Desc, dev.Desc);
    c.pair(ws.PowerSectionDriveType, dev.PowerSectionDriveType);
    c.pair(ws.MotorType, dev.MotorType);
    for (auto field : {&AxisData::MaxMotorVelocity, &AxisData::ErrorMotorVelocity,
                       &AxisData::DSPComRampUp, &AxisData::DSPComRampDown,
                       &AxisData::MotorTorqueLimit, &AxisData::MotorTorquePeakLimit,
                       &AxisData::VelocityFilterKF1, &AxisData::VelocityFilterKF2,
                       &AxisData::VelocityControlPGain, &AxisData::VelocityControlIGain})
        c.pair(ws.*field, dev.*field);
    // This gain is sub 0x1B of 0x2010, which is 27, so a count of 27 passes the test and 26 does
    // not.
    if (dev.NumOfSetEntries > 26)
        c.pair(ws.VelocityControlPGainOff, dev.VelocityControlPGainOff);
    // Sub 0x1C is 28: a device reporting 27 entries has the first gain compared but not this one.
    if (dev.NumOfSetEntries > 27)
        c.pair(ws.VelocityControlIGainOff, dev.VelocityControlIGainOff);
    for (auto field : {&AxisData::CurrentControlGain, &AxisData::ResolverAngleOffset,
                       &AxisData::ResolverPoles, &AxisData::MotorPolesToResolverPoles,
                       &AxisData::MaxResolverResolution, &AxisData::SimulatedEncoderOutput,
                       &AxisData::MotorTurnDirection, &AxisData::VelocityTorqueMode,
                       &AxisData::DriveLLScaleFactor, &AxisData::MotorLLScaleFactor,
                       &AxisData::BrakeReleaseOpenTime, &AxisData::BrakeNominalActivationTime,
                       &AxisData::BrakeMaximalActivationTime,
                       &AxisData::MotionControlMode, &AxisData::Position,
                       &AxisData::PositionToleranceWindow, &AxisData::VelocityTorqueCom,
                       &AxisData::TorqueLimit, &AxisData::Acceleration, &AxisData::Deceleration,
                       &AxisData::PositionGain, &AxisData::VariableProfSetPos, &AxisData::ProfNum,
                       &AxisData::ProfVelocityScale, &AxisData::ProfMinVelocityOutsideProf,
                       &AxisData::ProfDynCompTime})
        c.pair(ws.*field, dev.*field);
    // The same test on 0x2011, where this field is sub 0x0E, or 14.
    if (dev.NumOfMotionCtrlEntries > 13)
        c.pair(ws.FltShiftFact, dev.FltShiftFact);
    // Sub 0x10, or 16. With a count of 15, Shape (sub 0x0F) is compared and this field is left
    // out.
    if (dev.NumOfMotionCtrlEntries > 15)
        c.pair(ws.SwitchTime, dev.SwitchTime);
    if (dev.NumOfMotionCtrlEntries > 14)
        c.pair(ws.Shape, dev.Shape);
    for (int p = 0; p < 4; ++p)
        c.pair(ws.Profile[static_cast<size_t>(p)].Name, dev.Profile[static_cast<size_t>(p)].Name);
}

} // namespace

bool WorkspaceDiffersFromDevice(const shell::ModelData& data, bool online)
{
    Comparison c(online);
    const shell::CommData& wsComm = data.WorkspaceComm;
    const shell::CommData& devComm = data.DeviceComm;
    c.pair(wsComm.GuardTime, devComm.GuardTime);
    c.pair(wsComm.LifeTimeFactor, devComm.LifeTimeFactor);
    // Each turn covers one transmit and one receive PDO; the inhibit time is compared on the
    // transmit side only.
    for (size_t n = 0; n < 4; ++n) {
        c.pair(wsComm.TransmitPdo[n].TransmissionType, devComm.TransmitPdo[n].TransmissionType);
        c.pair(wsComm.ReceivePdo[n].TransmissionType, devComm.ReceivePdo[n].TransmissionType);
        c.pair(wsComm.TransmitPdo[n].InhibitTime, devComm.TransmitPdo[n].InhibitTime);
    }

    const shell::ModulData& wsModul = data.WorkspaceModul;
    const shell::ModulData& devModul = data.DeviceModul;
    c.pair(wsModul.ModelDesc, devModul.ModelDesc);
    c.pair(wsModul.ModulType, devModul.ModulType);
    c.pair(wsModul.AxesNum, devModul.AxesNum);
    for (size_t k = 0; k < 6; ++k) {
        c.pair(wsModul.AnalogOut[k].Value, devModul.AnalogOut[k].Value);
        c.pair(wsModul.AnalogOut[k].Adress, devModul.AnalogOut[k].Adress);
        c.pair(wsModul.AnalogOut[k].Gain, devModul.AnalogOut[k].Gain);
    }

    // The array caps the workspace's count: 6 axes still give 4 records, and 0 compares none. A
    // differing axes number has already been caught by its own pair above.
    const size_t axes = std::min<size_t>(wsModul.AxesNum, data.WorkspaceAxes.size());
    for (size_t a = 0; a < axes; ++a)
        compareAxis(c, data.WorkspaceAxes[a], data.DeviceAxes[a]);

    // A device list shorter than the workspace list holds nothing for the rest.
    const shell::UserParList& ws = data.UserParReWrite;
    const shell::UserParList& dev = data.UserParReWriteDevice;
    // Bounded by the workspace list, so surplus device entries do not count as a difference.
    for (int i = 0; i < ws.count(); ++i) {
        // Past the end of the device list the workspace value is paired with a default
        // CompareValue instead of indexing outside the list. With 5 workspace entries and 3 device
        // elements, entries 3 and 4 take that branch.
        const CompareValue device = i < dev.elementCount() ? CompareValue::fromVariant(dev[i].Value)
                                                           : CompareValue();
        c.pair(CompareValue::fromVariant(ws[i].Value), device);
    }
    return c.differs();
}

} // namespace korvane::monitor
