// The kernel stand-in's own services, without a driver module.
#include "platform/kernel/debug_output.h"
#include "platform/kernel/device_io.h"
#include "platform/kernel/interrupt_lines.h"
#include "platform/kernel/interrupt_lock.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/nt_kernel.h"
#include "platform/kernel/pool.h"
#include "platform/kernel/service_manager.h"
#include "platform/kernel/vxd_kernel.h"
#include "platform/ports/port_io.h"
#include "platform/user/clock.h"
#include "support/test_environment.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace korvane;
using namespace korvane::kernel;
using namespace std::chrono_literals;

namespace {

// An interrupt line under the test's control; the registers are not used.
class LineBackend : public ports::PortBackend {
public:
    std::uint8_t read(Register) override { return 0xFF; }
    void write(Register, std::uint8_t) override {}
    void setInterruptHandler(std::function<void()> onEdge) override
    {
        // An empty function passed here disconnects the line: connected() then reports false and
        // raise() calls nothing. The mutex is needed because an edge may be raised on another
        // thread while the handler is being replaced.
        std::lock_guard lock(mutex_);
        handler_ = std::move(onEdge);
    }
    bool interruptAsserted() const override
    {
        std::unique_lock lock(mutex_);
        // The wait gives up mutex_ while it blocks, so raise() and holdLooks() can still take it.
        // The level is read after the wait, so a held look reports the line as it is on release,
        // not as it was when the look began.
        looksLetThrough_.wait(lock, [&] { return !looksHeld_; });
        return asserted_;
    }
    // While held, a look at the line waits: the test stops a pass at its end.
    void holdLooks(bool held)
    {
        {
            // The flag changes under the mutex so that a look which has just tested it cannot miss
            // the notification that follows.
            std::lock_guard lock(mutex_);
            looksHeld_ = held;
        }
        looksLetThrough_.notify_all();
    }

    void raise()
    {
        // The level is set before the handler runs, so a routine that calls lower() has the last
        // word. Set afterwards, it would leave the line asserted for good.
        asserted_ = true;
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex_);
            // The handler is copied out and called without the lock. Code it runs may look at the
            // line through interruptAsserted(), which takes the same non-recursive mutex and would
            // deadlock.
            handler = handler_;
        }
        if (handler)
            handler();
    }
    void lower() { asserted_ = false; }
    bool connected() const
    {
        std::lock_guard lock(mutex_);
        return static_cast<bool>(handler_);
    }

private:
    mutable std::mutex mutex_;
    std::function<void()> handler_;
    std::atomic<bool> asserted_{false};
    mutable std::condition_variable looksLetThrough_;
    bool looksHeld_ = false;
};

// Counts routine runs and lets the test wait for them.
struct RunCounter {
    std::mutex mutex;
    std::condition_variable ran;
    int runs = 0;

    void hit()
    {
        std::lock_guard lock(mutex);
        ++runs;
        ran.notify_all();
    }
    bool waitFor(int count)
    {
        std::unique_lock lock(mutex);
        // This is satisfied by count or more runs and gives up after 5 s. A test that needs an
        // exact number checks count() as well.
        return ran.wait_for(lock, 5s, [&] { return runs >= count; });
    }
    int count()
    {
        std::lock_guard lock(mutex);
        return runs;
    }
};

class KernelTest : public test::IsolatedTest {
protected:
    KernelTest()
    {
        // The ports take positions 0 and 2, leaving a gap at 1, so a test can tell an LPT position
        // from an index into the list of ports.
        setParallelPorts({ParallelPort{0, 0x378, 7}, ParallelPort{2, 0x278, 5}});
        ports::attachBackend(0x378, lpt1);
        ports::attachBackend(0x278, lpt3);
    }
    ~KernelTest() override
    {
        // The kernel stops first, while the backends it may be connected to are still routed.
        // Ports, allocation limit and clock are set through free functions and outlive the
        // fixture, so they are put back here even when a failed ASSERT ends a test early.
        shutdownKernel();
        ports::resetRouting();
        useDescribedParallelPorts();
        failAllocationsAfter(-1);
        platform::useRealClock();
    }

    std::shared_ptr<LineBackend> lpt1 = std::make_shared<LineBackend>();
    std::shared_ptr<LineBackend> lpt3 = std::make_shared<LineBackend>();
};

} // namespace

TEST_F(KernelTest, ServiceRecordsPersistInTheSystemDirectory)
{
    const auto manager = openSCManager(SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, 0);
    const auto service = createService(manager, "TAVDR32", "TAVDR32", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                       SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "/nowhere/TAVDR32.SYS");
    ASSERT_NE(service, 0);
    EXPECT_TRUE(std::filesystem::exists(env.systemDir() / "services.ini"));
    EXPECT_TRUE(serviceExists("tavdr32")); // names ignore case
    EXPECT_EQ(serviceImagePath("TAVDR32").value_or(""), "/nowhere/TAVDR32.SYS");

    // A second record under the same name is refused even though the image path differs.
    EXPECT_EQ(createService(manager, "TAVDR32", "TAVDR32", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                            SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "/elsewhere"),
              0);
    EXPECT_EQ(getLastError(), ERROR_SERVICE_EXISTS);

    // The image is missing: the start fails and nothing runs.
    EXPECT_FALSE(startService(service));
    EXPECT_EQ(getLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(serviceRunning("TAVDR32"));

    EXPECT_EQ(openService(manager, "NOSUCH", SERVICE_ALL_ACCESS), 0);
    EXPECT_EQ(getLastError(), ERROR_SERVICE_DOES_NOT_EXIST);

    // A connect-only manager may open but not create.
    const auto reader = openSCManager(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
    ASSERT_NE(reader, 0);
    EXPECT_NE(openService(reader, "TAVDR32", SERVICE_ALL_ACCESS), 0);
    EXPECT_EQ(createService(reader, "OTHER", "OTHER", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                            SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "/x"),
              0);
    EXPECT_EQ(getLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(closeServiceHandle(service));
    // The first close ended the handle, so closing the same value again must report failure.
    EXPECT_FALSE(closeServiceHandle(service));
}

TEST_F(KernelTest, ServiceParametersWrittenBeforeTheServiceExistsAreKept)
{
    const std::string key = serviceRegistryPath("TAVDR32") + "\\Parameters";
    EXPECT_TRUE(setServiceParameter("TAVDR32", "BreakOnEntry", 7));
    EXPECT_FALSE(serviceExists("TAVDR32")) << "a parameter creates no service";
    const auto manager = openSCManager(SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(createService(manager, "TAVDR32", "TAVDR32", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                            SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "/x"),
              0);
    // The stored 7 differs from the fallback 0, so a creation that wiped or replaced the existing
    // Parameters key would show here.
    EXPECT_EQ(nt::registryQueryDword(key, "BreakOnEntry").value_or(0), 7u);
}

TEST_F(KernelTest, ServiceParametersAreRegistryValues)
{
    const auto manager = openSCManager(SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(createService(manager, "TAVDR32", "TAVDR32", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                            SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "/x"),
              0);
    const std::string key = serviceRegistryPath("TAVDR32") + "\\Parameters";
    // Creating the service does not create its Parameters key; the first parameter written does.
    EXPECT_FALSE(nt::registryKeyExists(key));
    setServiceParameter("TAVDR32", "BreakOnEntry", 1);
    EXPECT_TRUE(nt::registryKeyExists(key));
    // The value was written as BreakOnEntry and is read in lower case: value names ignore case, as
    // service names do.
    EXPECT_EQ(nt::registryQueryDword(key, "breakonentry").value_or(0), 1u);
    EXPECT_FALSE(nt::registryQueryDword(key, "Other").has_value());
    EXPECT_FALSE(nt::registryQueryDword(serviceRegistryPath("NOSUCH") + "\\Parameters", "BreakOnEntry"));
}

TEST_F(KernelTest, OpeningAnUnknownDeviceFails)
{
    // No service is created in this test. The names cover a device with and without the prefix,
    // the prefix alone and a VxD file that does not exist, and each must give the same error.
    for (const char* name : {"\\\\.\\TAVDR320", "TAVDR320", "\\\\.\\", "\\\\.\\MISSING.VXD"}) {
        EXPECT_EQ(createFile(name, GENERIC_READ, 0, OPEN_EXISTING, 0), kInvalidHandle) << name;
        EXPECT_EQ(getLastError(), ERROR_FILE_NOT_FOUND) << name;
    }
    EXPECT_FALSE(deviceIoControl(0x1234, 0x222100, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(getLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(closeHandle(0x1234));
}

TEST_F(KernelTest, BiosDataAreaListsThePortsByLptPosition)
{
    // Each position has one 16-bit word, at 0x408 + 2 * position. Position 2 is thus 0x40C, while
    // the empty positions 1 and 3 read 0, as does 0x410, the word after the four.
    EXPECT_EQ(vxd::readBiosDataWord(0x408), 0x378);
    EXPECT_EQ(vxd::readBiosDataWord(0x40A), 0);
    EXPECT_EQ(vxd::readBiosDataWord(0x40C), 0x278);
    EXPECT_EQ(vxd::readBiosDataWord(0x40E), 0);
    EXPECT_EQ(vxd::readBiosDataWord(0x410), 0);
}

TEST_F(KernelTest, HardwareQueryGivesEachControllerItsPortAndInterrupt)
{
    std::vector<nt::ControllerDescription> seen;
    nt::ioQueryParallelControllers(
        [](void* context, const nt::ControllerDescription& c) {
            // The callback captures nothing, so the vector reaches it as the context pointer
            // passed after it.
            static_cast<std::vector<nt::ControllerDescription>*>(context)->push_back(c);
            return nt::STATUS_SUCCESS;
        },
        &seen);
    ASSERT_EQ(seen.size(), 2u);
    // The index here is the place in the enumeration, not the LPT position: the port at position 2
    // is the second controller reported. The sizes are asserted first because the lines below
    // index without a check.
    ASSERT_EQ(seen[1].resources.size(), 2u);
    EXPECT_EQ(seen[1].resources[0].type, nt::ResourceDescriptor::Port);
    EXPECT_EQ(seen[1].resources[0].start, 0x278u);
    EXPECT_EQ(seen[1].resources[1].type, nt::ResourceDescriptor::Interrupt);
    EXPECT_EQ(seen[1].resources[1].level, 5u);
    EXPECT_EQ(seen[1].resources[1].vector, 5u + nt::kPrimaryVectorBase);
}

TEST_F(KernelTest, TimeBasesFollowThePlatformClock)
{
    platform::useVirtualClock(10s);
    std::int64_t frequency = 0;
    const std::int64_t before = nt::keQueryPerformanceCounter(&frequency);
    EXPECT_EQ(frequency, 3579545);
    EXPECT_EQ(vxd::getSystemTime(), 10000u);
    platform::advanceVirtualClock(1500us);
    // 1500 us is 15/10000 s, so the counter moves by 3579545 * 15 / 10000 = 5369 ticks, rounded
    // down. The start at exactly 10 s is a whole number of ticks and adds no rounding of its own.
    EXPECT_EQ(nt::keQueryPerformanceCounter(nullptr) - before, frequency * 15 / 10000);
    // The clock stands at 10001.5 ms, and the system time drops the half millisecond.
    EXPECT_EQ(vxd::getSystemTime(), 10001u);
}

TEST_F(KernelTest, PoolCountsBlocksAndCanRefuse)
{
    // Blocks may already be held at this point, so the test compares against this count rather
    // than against zero.
    const std::size_t held = allocationsHeld();
    auto* block = static_cast<unsigned char*>(nt::exAllocatePool(64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[63], 0);
    EXPECT_EQ(allocationsHeld(), held + 1);
    // One more allocation succeeds and the next returns null. The limit and the count of held
    // blocks cover the NT pool and the 9x heap together; a refused request adds nothing to the
    // count.
    failAllocationsAfter(1);
    void* second = vxd::heapAllocate(8);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(vxd::heapAllocate(8), nullptr);
    failAllocationsAfter(-1);
    nt::exFreePool(block);
    vxd::heapFree(second);
    EXPECT_EQ(allocationsHeld(), held);
}

TEST_F(KernelTest, DebugPrintIsKept)
{
    clearDebugOutput();
    nt::dbgPrint("value %d\n", 42);
    vxd::outDebugString("text\n");
    EXPECT_EQ(debugOutput(), "value 42\ntext\n");
}

TEST_F(KernelTest, RoutineRunsOnTheEdgeUnderTheInterruptLock)
{
    RunCounter counter;
    // The routine refers to the local counter, so the line has to be disconnected before this
    // function returns.
    const auto connection = connectInterruptLine(7, [&] {
        counter.hit();
        lpt1->lower(); // the routine clears the cause
    });
    EXPECT_TRUE(lpt1->connected());
    EXPECT_FALSE(lpt3->connected());
    lpt1->raise();
    ASSERT_TRUE(counter.waitFor(1));

    // The request path that disables interrupts holds the routine off.
    {
        InterruptsDisabled disabled;
        // This thread holds the interrupt lock itself and may take it again, so the lock alone
        // would not stop a routine called straight from raise(). The edge has to be kept until the
        // block ends, which gives the second run.
        lpt1->raise();
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(counter.count(), 1);
    }
    ASSERT_TRUE(counter.waitFor(2));
    disconnectInterruptLine(connection);
    EXPECT_FALSE(lpt1->connected());
    EXPECT_FALSE(interruptLineConnected(7));
}

TEST(InterruptLockTest, ExcludesEveryOtherThreadAndNests)
{
    // Plain counters: only the lock keeps the increments from tearing.
    long requests = 0, interrupts = 0;
    constexpr int kRounds = 20000;
    auto requestPath = [&] {
        for (int i = 0; i < kRounds; ++i) {
            InterruptsDisabled outer;
            // With a lock that does not nest, this second acquisition would block the thread on
            // itself and the test would hang.
            InterruptsDisabled inner; // the holder takes it again
            ++requests;
        }
    };
    auto interruptRoutine = [&] {
        for (int i = 0; i < kRounds; ++i) {
            InterruptContext interrupt;
            InterruptsDisabled nested; // a routine's own register access
            ++interrupts;
            ++requests;
        }
    };
    {
        // The threads join as the block closes, so the plain counters can be read afterwards
        // without the lock.
        std::jthread a(requestPath), b(requestPath), c(interruptRoutine), d(interruptRoutine);
    }
    // All four threads add to requests, 4 * 20000 = 80000, but only the two interrupt routines add
    // to interrupts, which gives 40000.
    EXPECT_EQ(requests, 4L * kRounds);
    EXPECT_EQ(interrupts, 2L * kRounds);
}

TEST_F(KernelTest, LineLeftAssertedRunsTheRoutineAgain)
{
    // The raising thread runs the routine again at once while the line stays
    // asserted, as a processor would; a line that stays asserted longer than
    // that is the dispatcher's.
    constexpr int kPassesOnRaisingThread = 8;
    // With 3 passes the raising thread does all the work. With 20 it does the first 8 and leaves
    // 12 to the dispatcher.
    for (const int passesToClear : {3, 20}) {
        SCOPED_TRACE(passesToClear);
        RunCounter counter;
        std::vector<std::thread::id> threads;
        const auto connection = connectInterruptLine(5, [&] {
            // The vector has no lock of its own: it relies on passes that do not overlap, and the
            // test reads it only after the line is disconnected.
            threads.push_back(std::this_thread::get_id());
            counter.hit();
            if (counter.runs >= passesToClear)
                lpt3->lower(); // this pass finally clears the cause
        });
        lpt3->raise();
        if (passesToClear <= kPassesOnRaisingThread) {
            EXPECT_EQ(counter.count(), passesToClear); // all done before raise() returned
        }
        ASSERT_TRUE(counter.waitFor(passesToClear));
        // The pause gives a surplus pass time to show up, since waitFor() alone would accept too
        // many runs.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(counter.count(), passesToClear);
        disconnectInterruptLine(connection);
        const auto onRaisingThread = std::count(threads.begin(), threads.end(), std::this_thread::get_id());
        EXPECT_EQ(onRaisingThread, std::min(passesToClear, kPassesOnRaisingThread));
    }
}

TEST_F(KernelTest, AnEdgeRaisedDuringAPassRunsOnceThatPassIsOver)
{
    // A pass runs on the raising thread; another thread raises the line
    // meanwhile and leaves its edge to the dispatcher. The dispatcher must not
    // start its pass before the first one is over (a disconnect returns once
    // no pass is running), and must not lose the edge either.
    std::promise<void> entered, letGo;
    std::promise<bool> secondRun;
    std::atomic<int> runs{0};
    std::atomic<bool> firstPassOver{false};
    const auto connection = connectInterruptLine(7, [&] {
        // The first pass blocks until the test lets it go, the second records whether the first
        // was over. Further passes touch neither promise, as setting one twice would throw.
        if (++runs == 1) {
            entered.set_value();
            letGo.get_future().wait();
        } else if (runs == 2) {
            secondRun.set_value(firstPassOver);
        }
    });
    std::thread first([&] { lpt1->raise(); });
    ASSERT_EQ(entered.get_future().wait_for(5s), std::future_status::ready);
    // The join shows that raise() returns while the first pass is still blocked; a raise that
    // waited for that pass would hang here.
    std::thread([&] { lpt1->raise(); }).join();

    // The first pass ends and stops at its look at the line.
    lpt1->lower();
    // The order matters. The line is low already, so the first pass finds no reason to repeat
    // itself, and the looks are held before the pass is released, so it cannot slip past its end.
    lpt1->holdLooks(true);
    letGo.set_value();
    auto second = secondRun.get_future();
    second.wait_for(200ms); // a second pass that overlaps starts now
    // This is set before the looks are let through, so a second pass that waited its turn reads
    // true, while one that started during the pause above has already stored false.
    firstPassOver = true;
    lpt1->holdLooks(false);
    first.join();
    ASSERT_EQ(second.wait_for(5s), std::future_status::ready) << "the edge raised during the pass was lost";
    EXPECT_TRUE(second.get()) << "the dispatcher ran its pass while the first one was running";
    disconnectInterruptLine(connection);
    EXPECT_EQ(runs, 2);
}

TEST_F(KernelTest, MaskedLineKeepsItsEdgeUntilUnmasked)
{
    RunCounter counter;
    const auto connection = connectInterruptLine(7, [&] { counter.hit(); });
    maskInterruptLine(7, true);
    lpt1->raise();
    // The line is low again before it is unmasked, so the run that follows can only come from the
    // remembered edge, not from the level.
    lpt1->lower();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(counter.count(), 0);
    maskInterruptLine(7, false);
    ASSERT_TRUE(counter.waitFor(1));
    disconnectInterruptLine(connection);
}

TEST_F(KernelTest, VpicdVirtualisesEachIrqOnce)
{
    struct Seen {
        RunCounter counter;
    } seen;
    vxd::IrqDescriptor descriptor;
    descriptor.irqNumber = 7;
    descriptor.options = vxd::VPICD_OPT_REF_DATA;
    // The reference data option makes this pointer the second argument of the handler, which is
    // how the captureless lambda finds its counter.
    descriptor.referenceData = &seen;
    descriptor.hardwareInterrupt = [](vxd::IrqHandle, void* data) { static_cast<Seen*>(data)->counter.hit(); };
    const vxd::IrqHandle irq = vxd::vpicdVirtualizeIrq(descriptor);
    ASSERT_NE(irq, nullptr);
    EXPECT_EQ(vxd::vpicdVirtualizeIrq(descriptor), nullptr);
    // Interrupt numbers run from 0 to 15, so 16 is refused for its range, whereas the call above
    // is refused because 7 is already taken.
    descriptor.irqNumber = 16;
    EXPECT_EQ(vxd::vpicdVirtualizeIrq(descriptor), nullptr);

    lpt1->raise(); // virtualised lines start masked
    lpt1->lower();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(seen.counter.count(), 0);
    vxd::vpicdPhysicallyUnmask(irq);
    ASSERT_TRUE(seen.counter.waitFor(1));
    vxd::vpicdForceDefaultBehavior(irq);
    EXPECT_FALSE(vxd::vpicdIrqVirtualized(7));
    EXPECT_FALSE(lpt1->connected());
}

// The NT timer with its DPC and the 9x global time-out fire once the virtual
// clock passes their deadlines (the idle wait counts a due timer as work), under
// the interrupt lock, once; setting a timer again replaces its deadline, and a
// cancel under the interrupt lock, even of a due timer, is final at once.
TEST_F(KernelTest, TimersFireOnceTheClockPassesTheirDeadline)
{
    platform::useVirtualClock(10s);
    RunCounter dpcRuns;
    RunCounter timeOutRuns;
    nt::KTIMER timer;
    nt::KDPC dpc;
    nt::keInitializeTimer(&timer);
    nt::keInitializeDpc(&dpc, [](nt::KDPC*, void* counter) { static_cast<RunCounter*>(counter)->hit(); }, &dpcRuns);
    // Negative due times are relative, in units of 100 ns. The result tells whether the timer was
    // already queued: false for this first call, true for the next, which replaces the deadline.
    EXPECT_FALSE(nt::keSetTimer(&timer, -5000, &dpc)); // 500 us
    EXPECT_TRUE(nt::keSetTimer(&timer, -10000, &dpc)) << "set again: 1 ms";
    const vxd::TimeOutHandle timeOut = vxd::setGlobalTimeOut(
        2, [](void* counter) { static_cast<RunCounter*>(counter)->hit(); }, &timeOutRuns);
    EXPECT_NE(timeOut, 0u);

    struct Step {
        std::chrono::microseconds advance;
        int dpcs;
        int timeOuts;
    };
    // The advances add up to 600, 1000, 1999, 2000 and 12000 us. The first passes the replaced 500
    // us deadline without a run, the DPC runs at 1 ms, the time-out at 2 ms and not a microsecond
    // earlier, and the last shows that neither repeats.
    const Step steps[] = {{600us, 0, 0}, {400us, 1, 0}, {999us, 1, 0}, {1us, 1, 1}, {10ms, 1, 1}};
    for (const Step& step : steps) {
        platform::advanceVirtualClock(step.advance);
        ASSERT_TRUE(waitInterruptLinesIdle());
        EXPECT_EQ(dpcRuns.count(), step.dpcs) << step.advance.count();
        EXPECT_EQ(timeOutRuns.count(), step.timeOuts) << step.advance.count();
    }
    vxd::cancelTimeOut(timeOut); // has run: nothing to do
    EXPECT_FALSE(nt::keCancelTimer(&timer));

    // Due while interrupts are disabled: held off, and a cancel then is final.
    nt::keSetTimer(&timer, -10000, &dpc);
    {
        InterruptsDisabled disabled;
        platform::advanceVirtualClock(1ms);
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(dpcRuns.count(), 1);
        // A due time of 0 has already passed, so the timer is due at once, yet the interrupt lock
        // still holds its routine off. The cancel below therefore finds it queued and returns
        // true.
        nt::keSetTimer(&timer, 0, &dpc);
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(dpcRuns.count(), 1);
        EXPECT_TRUE(nt::keCancelTimer(&timer));
    }
    ASSERT_TRUE(waitInterruptLinesIdle());
    EXPECT_EQ(dpcRuns.count(), 1);
    nt::keSetTimer(&timer, 0, &dpc);
    ASSERT_TRUE(dpcRuns.waitFor(2));
}

// A cancel from outside waits for a routine that is running, so a driver may
// go at once afterwards; the routine may cancel or set its own timer.
TEST_F(KernelTest, TimerCancelWaitsForItsRunningRoutine)
{
    struct Routine {
        nt::KTIMER timer;
        nt::KDPC dpc;
        std::mutex mutex;
        std::condition_variable changed;
        bool running = false;
        bool release = false;
        // Both results start as true, the opposite of what is expected, so they pass only if the
        // routine really stored them.
        bool cancelledItself = true;
        bool setItselfAgain = true;
    } r;
    nt::keInitializeTimer(&r.timer);
    nt::keInitializeDpc(&r.dpc, [](nt::KDPC*, void* context) {
        auto& routine = *static_cast<Routine*>(context);
        // The routine runs on behalf of this very timer, so a cancel that waited for it here would
        // never return.
        routine.cancelledItself = nt::keCancelTimer(&routine.timer);
        routine.setItselfAgain = nt::keSetTimer(&routine.timer, -10'000'000, &routine.dpc); // 1 s
        std::unique_lock lock(routine.mutex);
        // The flag is set under the mutex after both results are stored, so the test may read them
        // once it has seen the flag.
        routine.running = true;
        routine.changed.notify_all();
        routine.changed.wait(lock, [&] { return routine.release; });
        routine.running = false;
    }, &r);
    nt::keSetTimer(&r.timer, 0, &r.dpc);
    {
        std::unique_lock lock(r.mutex);
        ASSERT_TRUE(r.changed.wait_for(lock, 5s, [&] { return r.running; }));
    }
    EXPECT_FALSE(r.cancelledItself) << "claimed before it ran";
    EXPECT_FALSE(r.setItselfAgain);
    auto cancel = std::async(std::launch::async, [&] { return nt::keCancelTimer(&r.timer); });
    // The routine is still blocked on release, so a cancel that returned within this time would
    // not have waited for it.
    EXPECT_EQ(cancel.wait_for(20ms), std::future_status::timeout);
    {
        std::lock_guard lock(r.mutex);
        r.release = true;
    }
    r.changed.notify_all();
    EXPECT_TRUE(cancel.get()) << "the routine had set it again";
    // The lock is declared after the record that owns the mutex, so it is released before the
    // mutex is destroyed.
    std::lock_guard lock(r.mutex);
    EXPECT_FALSE(r.running);
}
