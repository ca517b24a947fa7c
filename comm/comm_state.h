#pragma once
// The device communication's own state: the SDO error list, the NMT command
// queued for the poll, the communication setup's rate and port and the project
// transfer window's paths, and the shell's workspace record and shared flags
// that comm works on. The composition root owns the program's instance and
// hands it over, with the shell's record, through installCommParts(); until
// then (tests) a built-in one serves, bare of the shell's record.

#include "comm/sdo_error_ring.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

#include <QString>

#include <cstdint>

namespace korvane::comm {

// The next NMT command to send (owner: the NMT window; consumer: the poll).
struct NmtQueue {
    std::uint8_t NmtCommand = 0;   // 0: none pending
    std::uint8_t NmtNode = 0;      // 0: all nodes
};

// The communication setup window's chosen rate and port.
struct ComSetup {
    std::int32_t Baudrate = 0;   // kBaud
    std::int32_t Port = 0;       // 0 to 3 for LPT1 to LPT4
};

// Paths of the project transfer window.
struct TransferPaths {
    QString ProjectPath;
    QString BackupPath;
};

struct CommState {
    SdoErrorRing SdoErrors;
    ::korvane::comm::NmtQueue NmtQueue;
    ComSetup ComFrm;
    TransferPaths TransferFrm;

    // The shell's record, handed at install.
    shell::ModelData* Model = nullptr;
    shell::SharedState* Shared = nullptr;

    shell::ModelData& model() const;
    shell::SharedState& shared() const;
};

// The instance in use.
CommState& commState();
// From now on `state` is the one in use.
void useCommState(CommState& state);

} // namespace korvane::comm
