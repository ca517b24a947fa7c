#pragma once
// The program's windows by name: what the main window opens, the subsystems
// install and the workspace commands refresh.

#include <array>

namespace korvane::shell {

enum class FormId {
    VOKComFrm,       // communication window (child, toggled)
    NerxModuleFrm,   // module window (child, toggled)
    NerxAxesFrm,     // axis window (child)
    UserValueFrm,    // user-defined values (child, toggled)
    TransferFrm,     // project transfer (child, toggled)
    DIFrm,           // digital inputs (child)
    DOFrm,           // digital outputs (child)
    RecGraphicFrm,   // message recorder
    RecMsgDefFrm,    // record message definition (modal)
    VOKStartupFrm,   // axis start-up
    ErrorFrm,        // SDO error list
    ComFrm,          // communication setup
    OPModeFrm,       // NMT command
    TuningFrm,       // tuning window of one axis (one instance per axis)
    CANErrorFrm,     // emergency decoder
};
inline constexpr int kFormIdCount = 15;

// The parameter windows RefreshOpenForms re-reads, in its order.
inline constexpr std::array<FormId, 6> kRefreshedForms{FormId::VOKComFrm,    FormId::NerxModuleFrm, FormId::NerxAxesFrm,
                                                       FormId::UserValueFrm, FormId::DOFrm,         FormId::DIFrm};

} // namespace korvane::shell
