#include "program/program_comm_host.h"

#include "comm/comm_host.h"
#include "monitor/device_poll.h"
#include "program/program_parts.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvane::test {
namespace {

// The program's pauses between two looks of a poll read run the cycles that
// have fallen due, and only while a poll read waits.
TEST(ProgramCommHostTest, APauseOfAPollReadRunsTheCyclesThatAreDue)
{
    monitor::DueCycles cycles;
    int runs = 0;
    const monitor::DueCycles::Key key = cycles.add([&] { ++runs; });
    program::ProgramCommHost host(&cycles);
    cycles.start(key, 0.0, host.now());
    struct Step {
        const char* when;
        bool pollReads;
        int runs;
    };
    const Step steps[] = {
        {"no poll read waits", false, 0},
        {"a poll read waits", true, 1},
        {"due again, a poll read waits", true, 2},
        {"the poll read has ended", false, 2},
    };
    for (const Step& step : steps) {
        std::optional<monitor::DueCycles::Waiting> waiting;
        if (step.pollReads)
            waiting.emplace(&cycles);
        host.pause(1e-4);
        EXPECT_EQ(runs, step.runs) << step.when;
    }
}

// The program's own parts: the host the program installs runs the cycles of
// the program's poll (those of the start-up and tuning windows) while one of
// the poll's reads waits.
TEST(ProgramCommHostTest, TheProgramsHostRunsThePollsCyclesInAReadsPause)
{
    program::installSubsystemParts();
    program::installDeviceCommunication();
    monitor::DueCycles* cycles = monitor::devicePoll().cycles();
    ASSERT_NE(cycles, nullptr);
    int runs = 0;
    const monitor::DueCycles::Key key = cycles->add([&] { ++runs; });
    cycles->start(key, 0.0, comm::host().now());
    comm::host().pause(1e-4);
    EXPECT_EQ(runs, 0) << "no poll read waits";
    {
        const monitor::DueCycles::Waiting waiting(cycles);
        comm::host().pause(1e-4);
    }
    EXPECT_EQ(runs, 1);
    cycles->remove(key);
}

} // namespace
} // namespace korvane::test
