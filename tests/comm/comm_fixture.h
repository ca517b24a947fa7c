/*
 * Runs comm against an in-process bus instead of the real library. SetUp resets the program-wide
 * state and installs the fixture's own api and host by address; TearDown takes them out again. A
 * test that needs a module calls connect(), drives comm, and then reads the outcome through
 * errors() or straight from the module's dictionary, which puts no frames on the wire.
 */
#pragma once
// A program state with one adapter stand-in, the virtual clock and the
// settings' defaults; helpers to reach the module's object dictionary.

#include "adapter_stand_in.h"
#include "recording_host.h"
#include "comm/can_adapter.h"
#include "comm/comm_host.h"
#include "comm/sdo_error_list.h"
#include "comm/sdo_procedures.h"
#include "comm/tavlink_api.h"
#include "platform/user/clock.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"
#include "support/test_environment.h"

#include <QStringList>

#include <string>
#include <vector>

namespace korvane::test {

class CommTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        platform::useVirtualClock(platform::Nanoseconds{0}, true);
        shell::resetProgramState();
        shell::resetNeighbourServices();
        comm::resetAdapter();
        comm::resetSharedMessages();
        shell::Settings& s = shell::shared().Settings;
        // These settings come after resetProgramState(), which would otherwise discard them.
        s.SDOVTimeOut = 0.5;
        s.SDOSTimeOut = 2.0;
        s.SDOchannel = 1;
        comm::CreateSdoErrorList(100);
        comm::installSdoErrorList();
        comm::installTavlink(&bus.api());
        comm::installHost(&host);
    }
    void TearDown() override
    {
        // The host and the api belong to this fixture, so comm has to let go of them before the
        // members are destroyed.
        comm::installHost(nullptr);
        comm::installTavlink(nullptr);
        shell::resetNeighbourServices();
        platform::useRealClock();
    }

    // A module at node `node`, the workspace pointed at it and the adapter open.
    ServoModule& connect(ModuleConfig config = {})
    {
        ServoModule& m = bus.addModule(config);
        // Row and node are set before OpenCan() so that the adapter opens at the module's rate and
        // on its identifiers. A failed open is recorded as a test failure, but the module is still
        // returned.
        comm::adapter().CanBaudIndex = config.bitRateIndex;
        comm::adapter().CanNodeId = config.nodeId;
        shell::model().WorkspaceComm.NodeID = config.nodeId;
        shell::shared().Online = true;
        EXPECT_TRUE(comm::OpenCan());
        return m;
    }

    // The entries of the error ring, oldest first.
    std::vector<shell::SdoErrorEntry> errors() const
    {
        const shell::SdoErrorRing& r = shell::shared().SdoErrors;
        const int size = shell::shared().Settings.SDOErrorListSize;
        std::vector<shell::SdoErrorEntry> out;
        // The oldest entry lies SdoErrorCount places behind the write index. With size 100, write
        // index 3 and count 5, the slots are 98, 99, 0, 1, 2; adding 2 * size keeps the operand of
        // % from going negative.
        for (int i = 0; i < r.SdoErrorCount; ++i)
            out.push_back(r.SdoErrorList[(r.SdoErrorWriteIndex - r.SdoErrorCount + i + 2 * size) % size]);
        return out;
    }

    static std::int64_t odNumber(ServoModule& m, std::uint16_t index, std::uint8_t sub)
    {
        // An absent entry gives -1, the same as an entry that holds -1.
        const auto* e = m.dictionary().find(index, sub);
        return e ? e->number() : -1;
    }
    static QString odText(ServoModule& m, std::uint16_t index, std::uint8_t sub)
    {
        const auto* e = m.dictionary().find(index, sub);
        return e ? QString::fromStdString(e->text()) : QString();
    }

    AdapterStandIn bus;
    RecordingHost host;
};

} // namespace korvane::test
