/*
 * Checks that one program name can be locked by one instance at a time, that the lock goes with
 * its owner, even a killed one, and where the lock file lies. An acquired lock is handed out
 * through an optional; resetting that optional gives the lock back. Refusal by a running instance
 * and an unusable folder are separate outcomes.
 */
#include "platform/user/single_instance.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace korvane::platform;
using Outcome = SingleInstanceLock::Outcome;

namespace {

class SingleInstanceTest : public korvane::test::IsolatedTest {};

TEST_F(SingleInstanceTest, SecondInstanceIsRefusedUntilTheFirstEnds)
{
    EXPECT_EQ(singleInstanceLockPath("korvane"), env.root() / "runtime" / "korvane" / "korvane.lock");

    std::optional<SingleInstanceLock> first;
    std::string error;
    ASSERT_EQ(SingleInstanceLock::acquire("korvane", first, &error), Outcome::Acquired) << error;
    ASSERT_TRUE(first);

    std::optional<SingleInstanceLock> second;
    EXPECT_EQ(SingleInstanceLock::acquire("korvane", second), Outcome::AlreadyRunning);
    EXPECT_FALSE(second);

    std::optional<SingleInstanceLock> other;
    EXPECT_EQ(SingleInstanceLock::acquire("other-program", other), Outcome::Acquired) << "locks are per name";

    first.reset();
    EXPECT_EQ(SingleInstanceLock::acquire("korvane", second), Outcome::Acquired);
}

TEST_F(SingleInstanceTest, CrashedInstanceLeavesNoStaleLock)
{
    // The child reports through this pipe once it has tried the lock, so the parent does not try
    // too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return from this block, or it would go on running the tests as a second
    // copy of the program.
    if (child == 0) {
        std::optional<SingleInstanceLock> lock;
        const char answer = SingleInstanceLock::acquire("korvane", lock) == Outcome::Acquired ? 'y' : 'n';
        (void)::write(ready[1], &answer, 1);
        ::pause(); // until killed: the lock is never released in an orderly way
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    // Blocks until the child has answered. With the parent's write end closed, a child that died
    // early gives 0 bytes here instead of a wait without end.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');

    std::optional<SingleInstanceLock> lock;
    EXPECT_EQ(SingleInstanceLock::acquire("korvane", lock), Outcome::AlreadyRunning);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // The kill only sends the signal; waiting makes sure the process has ended before the lock is
    // tried again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(SingleInstanceLock::acquire("korvane", lock), Outcome::Acquired);
}

TEST_F(SingleInstanceTest, UnusableLockFolderFailsClearly)
{
    // The runtime folder holds a file where the lock folder should be.
    korvane::test::writeTextFile(env.root() / "runtime" / "korvane", "not a folder");
    std::optional<SingleInstanceLock> lock;
    std::string error;
    // The outcome is Failed and not AlreadyRunning, so a broken folder is not mistaken for another
    // instance.
    EXPECT_EQ(SingleInstanceLock::acquire("korvane", lock, &error), Outcome::Failed);
    EXPECT_FALSE(lock);
    EXPECT_NE(error.find("korvane"), std::string::npos) << error;
}

TEST_F(SingleInstanceTest, WithoutRuntimeFolderAPrivateTemporaryFolderServes)
{
    // An empty variable counts as no runtime folder.
    env.setVariable("XDG_RUNTIME_DIR", "");
    env.setVariable("TMPDIR", (env.root() / "tmp").string());
    std::filesystem::create_directories(env.root() / "tmp");
    const auto path = singleInstanceLockPath("korvane");
    // The user id in the folder name keeps users of a shared temporary folder apart.
    EXPECT_EQ(path.parent_path(), env.root() / "tmp" / ("korvane-" + std::to_string(::getuid())));
    std::optional<SingleInstanceLock> lock;
    ASSERT_EQ(SingleInstanceLock::acquire("korvane", lock), Outcome::Acquired);
    // Masked to the permission bits, the mode must be exactly 0700: the owner has full access,
    // group and others none.
    EXPECT_EQ(std::filesystem::status(path.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

} // namespace
