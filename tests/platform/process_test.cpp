/*
 * Starts real programs through ChildProcess and checks the whole life of a child: arguments,
 * lookup in PATH, failure at start, end by exit code or by signal, and reaping. A failed start
 * gives an empty result and an error text; a started child has no status until it ends, and
 * waitForExit then keeps it.
 */
#include "platform/user/process.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <sys/stat.h>

using namespace korvane::platform;
using korvane::test::writeTextFile;

namespace {

class ProcessTest : public korvane::test::IsolatedTest {};

TEST_F(ProcessTest, ArgumentsArriveUnparsedAndTheExitCodeComesBack)
{
    // The shell here is only the program under test's stand-in: it checks its
    // own arguments, which must not have been split or expanded on the way.
    const std::vector<std::string> arguments{
        "-c", "[ \"$1\" = 'a b;c' ] && [ \"$2\" = '*' ] && [ \"$3\" = '$HOME' ] && [ $# -eq 3 ] && exit 7; exit 1",
        "sh", "a b;c", "*", "$HOME"};
    std::string error;
    // After the script, "sh" becomes $0, so "a b;c", "*" and "$HOME" are $1 to $3. Code 7 needs
    // all three unchanged and a count of 3; anything else ends in 1.
    auto child = ChildProcess::start("/bin/sh", arguments, &error);
    ASSERT_TRUE(child) << error;
    EXPECT_GT(child->pid(), 0);
    const auto status = child->waitForExit();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 7);
    EXPECT_FALSE(status.succeeded());
    EXPECT_EQ(child->waitForExit().code, 7) << "the status is kept";
    EXPECT_EQ(child->exitStatus()->code, 7);
}

TEST_F(ProcessTest, ProgramWithoutSlashIsLookedUpInPath)
{
    auto child = ChildProcess::start("true", {});
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->waitForExit().succeeded());
}

TEST_F(ProcessTest, ProgramsThatCannotRunAreReportedAtStart)
{
    // The script itself is valid; mode 0644 lacks the execute bit, and that alone must make the
    // start fail.
    const auto notExecutable = env.root() / "tool.sh";
    writeTextFile(notExecutable, "#!/bin/sh\nexit 0\n");
    ::chmod(notExecutable.c_str(), 0644);

    for (const std::string& program : {(env.root() / "missing").string(), std::string("korvane-no-such-program"),
                                      notExecutable.string(), std::string()}) {
        std::string error;
        EXPECT_FALSE(ChildProcess::start(program, {"x"}, &error)) << program;
        EXPECT_NE(error.find("Cannot start"), std::string::npos) << error;
    }
}

TEST_F(ProcessTest, RunningProcessHasNoStatusUntilItEnds)
{
    auto child = ChildProcess::start("sleep", {"30"});
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->exitStatus());
    // SIGKILL cannot be caught, so the child ends by the signal and has no exit code.
    ASSERT_EQ(::kill(child->pid(), SIGKILL), 0);
    const auto status = child->waitForExit();
    EXPECT_FALSE(status.exited);
    EXPECT_EQ(status.signal, SIGKILL);
}

TEST_F(ProcessTest, DroppedProcessIsReapedWhenItEnds)
{
    // Kept outside the block because the ChildProcess is gone before the check.
    pid_t pid;
    {
        auto child = ChildProcess::start("true", {});
        ASSERT_TRUE(child);
        pid = child->pid();
    }
    // Once reaped, the process id no longer exists (a zombie would).
    for (int i = 0; i < 10000 && ::kill(pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Signal 0 only asks whether the process exists. The loop above allows at least ten seconds
    // for that to end.
    EXPECT_NE(::kill(pid, 0), 0);
}

} // namespace
