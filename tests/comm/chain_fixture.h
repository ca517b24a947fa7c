#pragma once
// A program state talking through the whole chain to the simulated modules
// of a hardware description, on the chain's virtual clock, with the
// settings' defaults; helpers to reach the module's object dictionary.

#include "recording_host.h"
#include "comm/can_adapter.h"
#include "comm/can_messages.h"
#include "comm/comm_host.h"
#include "comm/nmt_send.h"
#include "comm/sdo_error_list.h"
#include "comm/sdo_procedures.h"
#include "comm/tavlink_api.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "sim/module/servo_module.h"
#include "sim/module/sdo_server.h"
#include "support/fresh_comm_state.h"
#include "support/simulated_chain.h"

#include <memory>

namespace korvane::test {

using sim::vok::ServoModule;

class CommChainTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        shell::resetNeighbourServices();
        resetCommState();
        comm::resetCanMessageState();
        comm::installHost(&host);
    }
    void TearDown() override
    {
        chain.reset();
        comm::unloadTavlink();   // also forgets a load that failed
        comm::installHost(nullptr);
        shell::resetNeighbourServices();
    }

    // Builds the hardware; the library is loaded on first use.
    SimulatedChain& build(const ChainDescription& description)
    {
        chain = std::make_unique<SimulatedChain>(env, description);
        host.attach(chain.get());
        return *chain;
    }

    // One module, the workspace pointed at it and the adapter open at its rate.
    ServoModule& connect(ModuleDescription module = {}) { return connect(ChainDescription{{module}}); }
    // The workspace pointed at the first module of several.
    ServoModule& connect(const ChainDescription& description)
    {
        build(description);
        const ModuleDescription& module = description.modules.at(0);
        for (std::size_t row = 0; row < comm::BaudTimingTable.size(); ++row)
            if (comm::BaudTimingTable[row].rate == module.bitRate)
                comm::adapter().CanBaudIndex = static_cast<std::int16_t>(row);
        comm::adapter().CanNodeId = static_cast<std::int16_t>(module.node);
        shell::model().WorkspaceComm.NodeID = module.node;
        shell::shared().Online = true;
        EXPECT_TRUE(comm::OpenCan()) << comm::lastLoadError().toStdString();
        return chain->module();
    }

    // The entries of the error ring, oldest first.
    std::vector<comm::SdoErrorEntry> errors() const
    {
        const QVector<comm::SdoErrorEntry> held =
            comm::commState().SdoErrors.oldestFirst(shell::shared().Settings.SDOErrorListSize);
        return {held.begin(), held.end()};
    }

    std::int64_t odNumber(std::uint16_t index, std::uint8_t sub, std::size_t m = 0)
    {
        const auto* e = chain->module(m).dictionary().find(index, sub);
        return e ? e->number() : -1;
    }
    QString odText(std::uint16_t index, std::uint8_t sub, std::size_t m = 0)
    {
        const auto* e = chain->module(m).dictionary().find(index, sub);
        return e ? QString::fromStdString(e->text()) : QString();
    }
    static std::int64_t odNumber(ServoModule& m, std::uint16_t index, std::uint8_t sub)
    {
        const auto* e = m.dictionary().find(index, sub);
        return e ? e->number() : -1;
    }
    static QString odText(ServoModule& m, std::uint16_t index, std::uint8_t sub)
    {
        const auto* e = m.dictionary().find(index, sub);
        return e ? QString::fromStdString(e->text()) : QString();
    }
    void setFault(std::uint16_t index, std::uint8_t sub, sim::vok::SdoFault fault, std::size_t m = 0)
    {
        chain->node(m).withModule([&](ServoModule& sm) { sm.setFault(index, sub, fault); });
    }
    void clearFaults(std::size_t m = 0)
    {
        chain->node(m).withModule([](ServoModule& sm) { sm.clearFaults(); });
    }

    RecordingHost host;
    std::unique_ptr<SimulatedChain> chain;
};

} // namespace korvane::test
