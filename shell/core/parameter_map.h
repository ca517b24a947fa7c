#pragma once
// The map between the parameter records and the device objects: plain data
// over the model. One table drives the device communication's upload and
// download and both copies between the workspace and the device image, so the four cannot disagree on a field, its object, its
// width or the condition under which it is transferred.

#include "shell/core/program_state.h"

#include <cstdint>
#include <vector>

namespace korvane::shell {

// How a field is carried: 8-bit unsigned, 16-bit signed, 32-bit signed,
// text, 16-character text, and a 32-bit object split into two 16-bit fields
// (bits 16-31 into the first, bits 0-15 into the second).
enum class Width : std::uint8_t { B, I, L, T, T16, Split };

enum RowUse : std::uint8_t {
    Read = 0x01,          // the upload reads it (recorded)
    ReadPlain = 0x02,     // the upload reads it without recording (entry counts)
    Write = 0x04,         // the download writes it
    ReadBack = 0x08,      // the download reads it back without writing
    Copy = 0x10,          // both copies carry it
    CopyToDevice = 0x20,  // only the copy into the device image carries it
    Identity = 0x40,      // read by the upload's identity check, written never
    ErrorField = 0x80,    // 0x1003: the error history
};

// When a row is transferred, judged on the device image.
enum class Gate : std::uint8_t {
    Always,
    StoreSub,      // sub <= StoreLargestSupSubIndex, else the field becomes 0
    RestoreSub,    // sub <= RestoreLargestSupSubIndex, else the field becomes 0
    ConfigSub,     // sub <= NumberOfSupportedEntries, else unchanged
    ServerSdo,     // item < NumOfServerSdos or a supported device; sub <= NumOfSupEntries
    ReceivePdo,    // item < NumOfRxPdos or a supported device; sub <= NumOfSupportedEntries
    TransmitPdo,   // item < NumOfTxPdos or a supported device; sub <= NumOfSupportedEntries
    SetEntries,    // NumOfSetEntries > threshold
    MotionEntries, // NumOfMotionCtrlEntries > threshold
};

struct ParameterRow {
    std::int32_t key = 0;     // 0: no object (copied only)
    Width width = Width::L;
    void* workspace = nullptr;
    void* device = nullptr;
    void* workspaceLow = nullptr;   // Width::Split: the bits 0-15 field
    void* deviceLow = nullptr;
    std::uint8_t use = 0;
    Gate gate = Gate::Always;
    int item = 0;        // repeated item of the gate
    int threshold = 0;   // SetEntries, MotionEntries
};

// Rows in the order the device is read, bound to the instances of model():
// the communication profile, the module with its analog outputs, and one axis.
std::vector<ParameterRow> CommunicationRows();
std::vector<ParameterRow> ModuleRows();
std::vector<ParameterRow> AxisRows(int axis);

// Whether the gate lets the row through, and whether a closed gate clears the field.
bool GateOpen(const ParameterRow& row);
bool GateClears(const ParameterRow& row);

// Field-by-field copies of the table's copied fields: the communication
// profile, the module, axes 0 to 2 and the values of the user re-write list.
void CopyDeviceToWorkspace();
void CopyWorkspaceToDevice();

// Sets a row's field (device or workspace side) to zero or an empty text.
void ClearField(Width width, void* field);

} // namespace korvane::shell
