// comm's state as the shell reaches it: the state handed over is the one in
// use, and the shell's rate-and-port service answers from it.
#include "comm/comm_parts.h"
#include "comm/comm_state.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"

#include <gtest/gtest.h>

namespace korvane::comm {
namespace {

class CommStateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test may have installed a local CommState that is already destroyed by now, so the
        // built-in one goes back in before anything else is reset.
        installCommParts(builtIn, shell::model(), shell::shared());
        shell::resetNeighbourServices();
        shell::resetProgramState();
    }
    // Bound when the fixture is constructed, before a test body can install another state;
    // afterwards commState() may return that other one.
    CommState& builtIn = commState();
};

TEST_F(CommStateTest, AFreshStateHasNothingPending)
{
    const CommState fresh;
    EXPECT_EQ(fresh.NmtQueue.NmtCommand, 0);
    EXPECT_EQ(fresh.NmtQueue.NmtNode, 0);
    EXPECT_EQ(fresh.SdoErrors.SdoErrorCount, 0);
    EXPECT_TRUE(fresh.TransferFrm.ProjectPath.isEmpty());
    EXPECT_EQ(fresh.Model, nullptr) << "the shell's record comes only with the install";
    EXPECT_EQ(fresh.Shared, nullptr);
}

TEST_F(CommStateTest, TheHandedStateServesTheShell)
{
    CommState handed;
    handed.ComFrm = {250, 2};
    installCommParts(handed, shell::model(), shell::shared());
    // Addresses are compared because the state must be used in place: a copy with equal values
    // would miss later changes.
    EXPECT_EQ(&commState(), &handed);
    EXPECT_EQ(&commState().model(), &shell::model()) << "comm works on the record handed with it";
    EXPECT_EQ(&commState().shared(), &shell::shared());
    EXPECT_EQ(shell::comSetupServices().Baudrate(), 250);
    EXPECT_EQ(shell::comSetupServices().Port(), 2);

    // The reset goes through the shell's service yet must land in the handed state: 250 and port 2
    // become 1000 and port 0.
    shell::comSetupServices().ResetComSetup();
    EXPECT_EQ(handed.ComFrm.Baudrate, 1000);
    EXPECT_EQ(handed.ComFrm.Port, 0);
    EXPECT_EQ(builtIn.ComFrm.Baudrate, 0) << "the built-in state is left alone";
}

} // namespace
} // namespace korvane::comm
