#pragma once
// The device communication on a fresh program state: the adapter, comm's
// state, the node list and the error histories forgotten, the settings' SDO
// time-outs and channel, and an empty SDO error list of 100 entries installed
// as the program's, with comm's keys and rate-and-port answers.

#include "comm/can_adapter.h"
#include "comm/comm_parts.h"
#include "comm/comm_state.h"
#include "comm/error_history.h"
#include "comm/node_list.h"
#include "comm/sdo_error_list.h"
#include "shell/core/program_state.h"

namespace korvane::test {

inline void resetCommState()
{
    shell::resetProgramState();
    comm::resetAdapter();
    comm::commState() = comm::CommState{};
    comm::installCommParts(comm::commState(), shell::model(), shell::shared());
    comm::nodeList() = comm::NodeList{};
    comm::errorHistories() = {};
    shell::Settings& s = shell::shared().Settings;
    s.SDOVTimeOut = 0.5;
    s.SDOSTimeOut = 2.0;
    s.SDOchannel = 1;
    comm::CreateSdoErrorList(100);
    comm::installSdoErrorList();
}

} // namespace korvane::test
