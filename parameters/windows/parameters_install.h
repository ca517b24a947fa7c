#pragma once
// Makes the main window open the parameter windows of this folder in place
// of its stand-ins. Called once at program start.

#include "comm/comm_state.h"
#include "comm/error_history.h"
#include "comm/node_list.h"
#include "monitor/configuration_word_reads.h"
#include "monitor/device_actual.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

namespace korvane::parameters {

// The module and digital I/O windows show and write the device's actual
// values in `actual`, which monitoring keeps; the communication window lists
// and searches the nodes of `nodes`, shows the error histories of `histories`
// and the bit rate found in `comSetup`. The windows edit the shell's `model`
// with its `shared` flags; the I/O words are written only while `reads`,
// which monitoring keeps, knows them.
void installParameterWindows(monitor::ActualData& actual, comm::NodeList& nodes, comm::ErrorHistories& histories,
                             shell::ModelData& model, shell::SharedState& shared, comm::ComSetup& comSetup,
                             monitor::ConfigurationWordReads& reads);

} // namespace korvane::parameters
