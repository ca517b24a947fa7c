// The interrupt lock's wake-ups: a request path asleep because an interrupt
// routine was trying the lock must be woken when that routine gives up.
#include "platform/kernel/interrupt_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <future>
#include <random>
#include <thread>

using namespace korvane::kernel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A guard against a lost wake-up, not a speed check: every holder here holds
// the lock for well under a millisecond.
constexpr auto kHangGuard = 5s;

template <typename Done>
bool eventually(Done done, Clock::duration limit = kHangGuard)
{
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void busyFor(Clock::duration span)
{
    const auto until = Clock::now() + span;
    while (Clock::now() < until) {
    }
}

// A request path left asleep with the lock free: taking and releasing the
// lock wakes it, so a failing test ends instead of hanging.
void wakeAStrandedSleeper()
{
    disableInterrupts();
    enableInterrupts();
}

struct HookReset {
    ~HookReset() { setInterruptTryGiveUpHookForTesting(nullptr); }
};

// Holds a try at its give-up point until the test lets it go.
struct HeldTry {
    static inline std::promise<void> reached;
    static inline std::shared_future<void> release;
    static void hook()
    {
        reached.set_value();
        release.wait();
    }
};

} // namespace

TEST(InterruptLockWakeTest, ARequestPathAsleepForAGivenUpTryIsWoken)
{
    const HookReset reset;
    HeldTry::reached = {};
    std::promise<void> letGo;
    HeldTry::release = letGo.get_future().share();
    setInterruptTryGiveUpHookForTesting(&HeldTry::hook);

    // The try gives up while a request path holds the lock, and stays at its
    // give-up point, still counted as a waiting routine.
    disableInterrupts();
    std::thread routine([] {
        const InterruptContext interrupt(std::try_to_lock, 1ms);
        EXPECT_FALSE(interrupt.owns_lock());
    });
    const bool reached = HeldTry::reached.get_future().wait_for(kHangGuard) == std::future_status::ready;
    enableInterrupts();
    if (!reached) {
        letGo.set_value();
        routine.join();
        FAIL() << "the try never gave up";
    }

    // The lock is free, but a request path must let the waiting routine go
    // first: it goes to sleep.
    std::atomic<bool> took{false};
    std::thread request([&] {
        const InterruptsDisabled disabled;
        took = true;
    });
    const bool asleep = eventually([] { return interruptLockSleepersForTesting() == 1; });
    EXPECT_TRUE(asleep);

    // The routine gives up for good: the sleeper's way is clear.
    letGo.set_value();
    routine.join();
    EXPECT_TRUE(eventually([&] { return took.load(); })) << "the request path was never woken";
    if (!took)
        wakeAStrandedSleeper();
    request.join();
    EXPECT_TRUE(took);
}

namespace {

// Emulates a routine's thread being preempted between giving up and leaving
// the count, which widens the window in which the holder lets go.
void preemptedAtGiveUp()
{
    thread_local std::minstd_rand rng(std::random_device{}());
    busyFor(std::chrono::microseconds(rng() % 100));
}

} // namespace

TEST(InterruptLockWakeTest, RequestPathsNeverWaitFarLongerThanAHolderHolds)
{
    // Rounds of: a request path holds the lock for a few hundred microseconds
    // (long enough that a second one, arriving meanwhile, goes to sleep), while
    // a routine tries the lock for about as long and often gives up, and
    // another routine sometimes takes it blocking. The second request path
    // must come through once they are done; one left asleep is a lost wake-up.
    // The run lasts a few seconds and until enough tries have given up.
    constexpr auto kRunTime = 2s;
    constexpr int kGiveUps = 200;
    constexpr auto kRunLimit = 60s;
    const HookReset reset;
    static std::atomic<int> givenUp;
    givenUp = 0;
    setInterruptTryGiveUpHookForTesting([] {
        givenUp.fetch_add(1);
        preemptedAtGiveUp();
    });

    struct RoundPlan {
        std::chrono::microseconds hold;
        std::chrono::microseconds spin;
        bool blockingRoutine;
    };
    std::mt19937 rng(20261214);
    RoundPlan plan{};
    const auto planRound = [&] {
        plan.hold = std::chrono::microseconds(320 + rng() % 160);
        plan.spin = plan.hold + std::chrono::microseconds(static_cast<int>(rng() % 120) - 60);
        plan.blockingRoutine = rng() % 4 == 0;
    };
    planRound();

    const auto start = Clock::now();
    std::atomic<bool> stranded{false};
    std::atomic<bool> stop{false};
    // The next round is planned while every thread stands at its end.
    std::barrier end(4, [&]() noexcept {
        const auto ran = Clock::now() - start;
        stop = stranded || (ran > kRunTime && givenUp >= kGiveUps) || ran > kRunLimit;
        planRound();
    });
    std::barrier begin(4);
    std::atomic<Clock::rep> requestSince{0}; // 0: not waiting
    Clock::duration longestRequest{};

    std::jthread holder([&] {
        while (!stop) {
            disableInterrupts();
            begin.arrive_and_wait();
            busyFor(plan.hold);
            enableInterrupts();
            end.arrive_and_wait();
        }
    });
    std::jthread request([&] {
        while (!stop) {
            begin.arrive_and_wait();
            const auto asked = Clock::now();
            requestSince = asked.time_since_epoch().count();
            disableInterrupts();
            requestSince = 0;
            enableInterrupts();
            longestRequest = std::max(longestRequest, Clock::now() - asked);
            end.arrive_and_wait();
        }
    });
    std::jthread trying([&] {
        while (!stop) {
            begin.arrive_and_wait();
            {
                const InterruptContext interrupt(std::try_to_lock, plan.spin);
                if (interrupt.owns_lock())
                    busyFor(5us);
            }
            end.arrive_and_wait();
        }
    });
    std::jthread blocking([&] {
        while (!stop) {
            begin.arrive_and_wait();
            if (plan.blockingRoutine) {
                const InterruptContext interrupt;
                busyFor(5us);
            }
            end.arrive_and_wait();
        }
    });

    // A request path waiting far longer than any holder holds is stranded; it
    // is freed so that the run ends.
    int strandedWatches = 0;
    while (!stop) {
        std::this_thread::sleep_for(10ms);
        const Clock::rep since = requestSince;
        if (since != 0 && Clock::now() - Clock::time_point(Clock::duration(since)) > kHangGuard) {
            stranded = true;
            ++strandedWatches;
            wakeAStrandedSleeper();
        }
    }
    holder.join();
    request.join();
    trying.join();
    blocking.join();

    EXPECT_EQ(strandedWatches, 0) << "a request path slept with the lock free";
    EXPECT_LT(longestRequest, kHangGuard);
    if (!stranded) {
        EXPECT_GE(givenUp.load(), kGiveUps) << "the rounds did not reach the window";
    }
}
