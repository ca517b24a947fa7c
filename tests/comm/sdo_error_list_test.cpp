// The SDO error list as the shell reaches it through its service interface:
// recording keeps a ring, the settings create it, the options dialog resizes it.
#include "comm/comm_parts.h"
#include "comm/comm_state.h"
#include "comm/sdo_error_list.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"

#include <gtest/gtest.h>

namespace korvane::comm {
namespace {

// Runs the list against process-wide state: each test gets a reset program state and a new
// CommState before the parts and the error service are installed on them, and the service is taken
// out before that state is replaced again. Entries recorded by one test therefore never count in
// the next.
class SdoErrorListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::resetProgramState();
        commState() = CommState{};
        installCommParts(commState(), shell::model(), shell::shared());
        installSdoErrorList();
    }
    void TearDown() override
    {
        shell::installSdoErrorServices(nullptr);
        commState() = CommState{};
        shell::resetProgramState();
    }
};

TEST_F(SdoErrorListTest, RecordingThroughTheServiceKeepsARing)
{
    shell::shared().Settings.SDOErrorListSize = 2;
    // Three entries for two slots: 101 goes to slot 0, 102 to slot 1, and 103 wraps to slot 0,
    // leaving slot 1 as the next to be written.
    for (int i = 1; i <= 3; ++i)
        shell::sdoErrorServices().AddSdoError(0, 0, shell::SdoErrorRuntime, 1, 0, 100 + i);
    const SdoErrorRing& ring = commState().SdoErrors;
    EXPECT_EQ(ring.SdoErrorCount, 2);
    EXPECT_EQ(ring.SdoErrorWriteIndex, 1);
    EXPECT_EQ(ring.SdoErrorList[0].ErrNumber, 103);   // the oldest was replaced
    EXPECT_EQ(ring.SdoErrorList[1].ErrNumber, 102);
    EXPECT_TRUE(ring.SdoErrorListChanged);
    EXPECT_EQ(ring.LastSdoErrorKind, shell::SdoErrorRuntime);
}

TEST_F(SdoErrorListTest, CreateAndResizeThroughTheService)
{
    // Entries recorded beforehand make the zero count and sequence below prove a reset, not just
    // an untouched start.
    for (int i = 0; i < 5; ++i)
        AddSdoError(0x100000, 1, shell::SdoErrorRead);
    shell::sdoErrorServices().createList(10);
    EXPECT_EQ(shell::shared().Settings.SDOErrorListSize, 10);
    EXPECT_EQ(commState().SdoErrors.SdoErrorList.size(), 11);
    EXPECT_EQ(commState().SdoErrors.SdoErrorCount, 0);
    EXPECT_EQ(SdoErrorSequence(), 0) << "numbering starts again";

    // Values 10 to 13 wrap onto slots 0 to 3, so slot order no longer matches age when the resize
    // begins.
    for (int i = 0; i < 14; ++i)
        AddSdoError(0x100000, 1, shell::SdoErrorRead, 0, i);   // value = age order
    shell::shared().Settings.SDOErrorListSize = 4;
    // The setting already holds the new size, so the old one is passed along with it.
    shell::sdoErrorServices().resizeList(10, 4);
    const SdoErrorRing& ring = commState().SdoErrors;
    EXPECT_EQ(ring.SdoErrorList.size(), 5);
    EXPECT_EQ(ring.SdoErrorCount, 4);
    EXPECT_EQ(ring.SdoErrorWriteIndex, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ring.SdoErrorList[i].Value, 10 + i) << "the newest, oldest first";
    EXPECT_EQ(SdoErrorSequence(), 14) << "the entries keep their numbers";
}

} // namespace
} // namespace korvane::comm
