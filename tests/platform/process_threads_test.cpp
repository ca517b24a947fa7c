/*
 * Checks the list of the process's own threads: the name and the processor time shown for each.
 * Each Worker starts a thread that names itself, uses a set amount of processor time, publishes
 * its values under the mutex and then sleeps until destroyed. The tests look such a thread up by
 * its id while it sleeps and compare the entry with what the thread measured itself.
 */
#include "platform/user/process_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using namespace korvane::platform;
using namespace std::chrono_literals;

namespace {

// Returns a copy, since the list the entry was found in ends with this call.
std::optional<ProcessThread> threadWithTid(int tid)
{
    const auto threads = processThreads();
    const auto it = std::find_if(threads.begin(), threads.end(), [tid](const ProcessThread& t) { return t.tid == tid; });
    return it == threads.end() ? std::nullopt : std::optional<ProcessThread>(*it);
}

Nanoseconds ownCpuTime()
{
    // This clock counts only the calling thread, so the function has to run inside the worker.
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + Nanoseconds(t.tv_nsec);
}

// A thread that names itself, works until its own clock shows `work` and then
// waits, so that what the list shows of it no longer moves.
class Worker {
public:
    Worker(std::string name, Nanoseconds work)
        : thread_([this, name = std::move(name), work] {
            nameThisThread(name);
            while (ownCpuTime() < work) {
            }
            std::unique_lock lock(mutex_);
            tid_ = ::gettid();
            ownName_ = currentThreadName();
            // Read while the thread still has a little to run before it sleeps, so the listed time
            // can be equal or larger but not smaller.
            worked_ = ownCpuTime();
            changed_.notify_all();
            changed_.wait(lock, [this] { return done_; });
        })
    {
        std::unique_lock lock(mutex_);
        // A tid_ of 0 means not ready. The worker holds the mutex from setting it until it waits,
        // so all its values are in place when the constructor returns, and the accessors need no
        // lock.
        changed_.wait(lock, [this] { return tid_ != 0; });
    }
    ~Worker()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    int tid() const { return tid_; }
    Nanoseconds worked() const { return worked_; }
    const std::string& ownName() const { return ownName_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int tid_ = 0;
    std::string ownName_;
    Nanoseconds worked_{0};
    bool done_ = false;
    // Declared last, because the thread starts during construction and uses the members above,
    // which must be initialised by then.
    std::thread thread_;
};

TEST(ProcessThreadsTest, AThreadIsListedUnderItsNameCutToWhatLinuxKeeps)
{
    const struct {
        std::string name;
        // Linux keeps 15 characters and a terminating zero, so the 26 letters of the third name
        // are cut to 15.
        std::string listed;
    } cases[] = {
        {"sim-bus", "sim-bus"},
        {"fifteen-letters", "fifteen-letters"},
        {"a-name-longer-than-fifteen", "a-name-longer-t"},
    };
    for (const auto& c : cases) {
        const Worker worker(c.name, Nanoseconds{0});
        const auto listed = threadWithTid(worker.tid());
        ASSERT_TRUE(listed) << c.name;
        EXPECT_EQ(listed->name, c.listed);
        EXPECT_EQ(worker.ownName(), c.listed);
    }
}

TEST(ProcessThreadsTest, AThreadsCpuTimeIsWhatItRanOnAProcessor)
{
    const Worker idle("idle", Nanoseconds{0});
    const Worker busy("busy", 50ms);
    const auto idleListed = threadWithTid(idle.tid());
    const auto busyListed = threadWithTid(busy.tid());
    ASSERT_TRUE(idleListed && busyListed);
    EXPECT_GE(busyListed->cpu, busy.worked());
    EXPECT_LT(idleListed->cpu, busy.worked());
}

} // namespace
