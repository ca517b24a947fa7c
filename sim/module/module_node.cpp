/*
 * Puts a simulated module, and optionally a guarding PLC, on the CAN bus and runs them on the
 * platform clock. A bus frame goes through received() into the module; release() then moves what
 * is due into the outboxes, where the bus fetches it with nextTransmission() and confirms it with
 * transmitted(). A timer thread calls release() again at the next deadline. One mutex guards
 * module, PLC and outboxes, and changes_ tells a sleeping timer that its deadline may be stale.
 * During static initialisation the code also registers itself as the builder of module sections.
 */
#include "sim/module/module_node.h"

#include "platform/ports/hardware_description.h"
#include "platform/user/process_threads.h"
#include "sim/deadline_wait.h"
#include "sim/world.h"

#include <cstdio>

namespace korvane::sim::vok {
namespace {

using namespace std::chrono_literals;

Frame fromBus(const CanFrame& f)
{
    Frame out;
    out.id = f.id;
    out.extended = f.extended;
    out.remote = f.remote;
    // A remote frame carries no data, so its length is the requested DLC, capped at the eight
    // bytes a Frame holds: a DLC of 12 becomes 8.
    out.length = f.remote ? uint8_t(std::min<unsigned>(f.dlc, 8)) : uint8_t(f.dataBytes());
    out.data = f.data;
    return out;
}

CanFrame toBus(const Frame& f)
{
    CanFrame out;
    out.id = f.id;
    out.extended = f.extended;
    out.remote = f.remote;
    out.dlc = f.length;
    out.data = f.data;
    return out;
}


} // namespace

// The PLC's own place on the bus, working on the owner's outbox under the owner's mutex. Its bit
// rate follows the module's setting even while the module itself is off the bus.
class ModuleNode::PlcNode : public CanNode {
public:
    explicit PlcNode(ModuleNode& owner) : owner_(owner) {}
    double bitRate() const override
    {
        std::lock_guard lock(owner_.mutex_);
        return bitRateKbit(owner_.module_.bitRateIndex()) * 1000.0;
    }
    std::optional<OutgoingFrame> nextTransmission() override
    {
        std::lock_guard lock(owner_.mutex_);
        if (owner_.plcOut_.frames.empty())
            return std::nullopt;
        return owner_.plcOut_.frames.front();
    }
    void transmitted(int tag, Nanoseconds) override
    {
        std::lock_guard lock(owner_.mutex_);
        if (!owner_.plcOut_.frames.empty() && owner_.plcOut_.frames.front().tag == tag)
            owner_.plcOut_.frames.pop_front();
    }
    void received(const CanFrame& frame, Nanoseconds) override
    {
        std::lock_guard lock(owner_.mutex_);
        owner_.plc_->receive(fromBus(frame));
    }

private:
    ModuleNode& owner_;
};

// Tags go on counting when the queue is cleared, so a late confirmation for tag 4 cannot remove
// frame 5 that has since come to the front.
void ModuleNode::Outbox::push(const Frame& frame)
{
    frames.push_back({toBus(frame), nextTag++});
}

ModuleNode::ModuleNode(CanBus& bus, ModuleSettings settings)
    : bus_(bus), module_(std::move(settings.config)), silent_(settings.silent)
{
    if (settings.guardingPlc) {
        plc_ = std::make_unique<GuardingPlc>(module_);
        plcNode_ = std::make_unique<PlcNode>(*this);
    }
    {
        // With no boot time the module is on the bus before anyone can talk to it.
        std::unique_lock lock(mutex_);
        module_.powerOn(platform::clockNow());
        module_.collect(platform::clockNow());
    }
    bus_.attach(this);
    if (plcNode_)
        bus_.attach(plcNode_.get());
    // Started last, because the thread at once uses the module, the PLC and the bus attachment set
    // up above.
    timer_ = std::thread([this] { platform::nameThisThread("sim-module"); runTimers(); });
}

ModuleNode::~ModuleNode()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // A timer asleep on a virtual clock is let go the way the bus does it.
        if (sleepingUntil_ && platform::isVirtualClock() && *sleepingUntil_ > platform::clockNow())
            platform::advanceVirtualClock(*sleepingUntil_ - platform::clockNow());
    }
    changed_.notify_all();
    // Joined with the mutex free, as the thread needs it to leave its loop, and before detaching,
    // as the thread may still notify the bus for this node.
    timer_.join();
    if (plcNode_)
        bus_.detach(plcNode_.get());
    bus_.detach(this);
}

// The caller must hold mutex_. The rate is read before collecting because collect() can itself end
// a boot: a change from 0 to a real rate then wakes the bus even with no frame to send.
void ModuleNode::release(std::unique_lock<std::mutex>&)
{
    const Nanoseconds now = platform::clockNow();
    const double rateBefore = bitRate(module_);
    bool send = false;
    for (const Frame& f : module_.collect(now)) {
        moduleOut_.push(f);
        send = true;
    }
    // A module that went off the bus (reset) takes back what it had not sent yet.
    if (!module_.onBus())
        moduleOut_.frames.clear();
    if (plc_ && plcRunning_)
        for (const Frame& f : plc_->collect(now)) {
            plcOut_.push(f);
            send = true;
        }
    processedUpTo_ = std::max(processedUpTo_, now);
    ++changes_;
    changed_.notify_all();
    // The bus must also hear about the end of a boot and a new bit rate.
    if (send || rateBefore != bitRate(module_))
        bus_.notify(this);
}

void ModuleNode::runTimers()
{
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (busOffRecovery_ && *busOffRecovery_ <= platform::clockNow()) {
            busOffRecovery_.reset();
            bus_.resetErrorState(this);
        }
        release(lock);
        std::optional<Nanoseconds> next = module_.nextEvent();
        if (busOffRecovery_ && (!next || *busOffRecovery_ < *next))
            next = busOffRecovery_;
        if (plc_ && plcRunning_)
            if (auto plcNext = plc_->nextEvent(); plcNext && (!next || *plcNext < *next))
                next = plcNext;
        // Taken after release(), which raises changes_ itself; an earlier snapshot would end each
        // wait at once and keep the loop spinning.
        const uint64_t seen = changes_;
        if (!next) {
            idle_ = true;
            idleSince_ = seen;
            changed_.notify_all();
            changed_.wait(lock, [&] { return stop_ || changes_ != seen; });
            idle_ = false;
            continue;
        }
        const Nanoseconds now = platform::clockNow();
        if (*next <= now)
            continue;
        waitOnPlatformClock(changed_, lock, *next, sleepingUntil_, [&] { return stop_ || changes_ != seen; });
    }
}

// Waits until the timer has dealt with everything due at the moment of the call, and returns false
// when the limit runs out first. With a target of 40 ms, a timer asleep until 50 ms is enough,
// since nothing earlier is left.
bool ModuleNode::settle(std::chrono::milliseconds limit)
{
    const Nanoseconds target = platform::clockNow();
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        // Idle counts only when nothing has come in since the timer looked.
        return stop_ || (idle_ && changes_ == idleSince_) || processedUpTo_ >= target
            || (sleepingUntil_ && *sleepingUntil_ > target);
    });
}

// The action runs with mutex_ held, so it must not call methods of this node that lock it. The
// release afterwards sends what the action caused and makes the timer work out its deadline anew.
void ModuleNode::withModule(const std::function<void(ServoModule&)>& action)
{
    std::unique_lock lock(mutex_);
    action(module_);
    release(lock);
}

void ModuleNode::setGuardingPlcRunning(bool running)
{
    std::unique_lock lock(mutex_);
    plcRunning_ = running;
    if (!running)
        plcOut_.frames.clear();
    release(lock);
}

void ModuleNode::powerCycle()
{
    withModule([](ServoModule& m) { m.powerCycle(platform::clockNow()); });
}

double ModuleNode::bitRate(const ServoModule& module)
{
    return module.onBus() ? bitRateKbit(module.bitRateIndex()) * 1000.0 : 0.0;
}

double ModuleNode::bitRate() const
{
    std::lock_guard lock(mutex_);
    return silent_ ? 0.0 : bitRate(module_);
}

void ModuleNode::setSilent(bool silent)
{
    {
        std::lock_guard lock(mutex_);
        silent_ = silent;
        moduleOut_.frames.clear();
    }
    bus_.notifyChange();
}

std::optional<OutgoingFrame> ModuleNode::nextTransmission()
{
    std::lock_guard lock(mutex_);
    // release() goes on queuing while the node is silent; the frames are dropped here so that they
    // do not pile up.
    if (silent_)
        moduleOut_.frames.clear();
    if (moduleOut_.frames.empty())
        return std::nullopt;
    return moduleOut_.frames.front();
}

void ModuleNode::transmitted(int tag, Nanoseconds)
{
    std::lock_guard lock(mutex_);
    if (!moduleOut_.frames.empty() && moduleOut_.frames.front().tag == tag)
        moduleOut_.frames.pop_front();
}

void ModuleNode::received(const CanFrame& frame, Nanoseconds endTime)
{
    // On the real clock the module hears the frame at its end on the bus, not
    // when the host got round to delivering it.
    const Nanoseconds now = platform::clockNow();
    // The minimum keeps the module from hearing a frame in the future when endTime lies ahead of
    // now.
    const Nanoseconds heard = platform::isVirtualClock() ? now : std::min(endTime, now);
    std::unique_lock lock(mutex_);
    const Frame f = fromBus(frame);
    module_.receive(f, heard);
    release(lock);
}

void ModuleNode::busEvent(BusError, const ErrorState& state)
{
    if (!state.busOff)
        return;
    std::lock_guard lock(mutex_);
    const double rate = bitRate(module_);
    // A recovery already under way is not extended by another bus-off report, and a module off the
    // bus has no rate to divide by.
    if (busOffRecovery_ || rate <= 0)
        return;
    // CAN lets a node return after 128 sequences of 11 recessive bits: 1408 bits, or 5.632 ms at
    // 250 kbit/s. The timer thread then resets the error state.
    busOffRecovery_ = platform::clockNow() + Nanoseconds(static_cast<std::int64_t>(128 * 11 * 1e9 / rate));
    ++changes_;
    changed_.notify_all();
}

std::shared_ptr<ModuleNode> createModuleNode(CanBus& bus, const std::vector<std::pair<std::string, std::string>>& keys,
                                             const std::filesystem::path& baseFolder, std::string* error)
{
    auto settings = moduleSettingsFrom(keys, baseFolder, error);
    if (!settings)
        return nullptr;
    return std::make_shared<ModuleNode>(bus, std::move(*settings));
}

namespace {

// Weak references, so this list never keeps a module alive; whoever holds the factory's result
// does.
struct Described {
    std::mutex mutex;
    std::vector<std::weak_ptr<ModuleNode>> modules;
};

// A local static is built on first use, so it is ready whenever another static initialiser builds
// a module.
Described& described()
{
    static Described d;
    return d;
}

// The world builds the modules of the hardware description through this.
const bool registered = [] {
    // Parses the section only to report the offending key and message; no module is built, and no
    // base folder is needed.
    ports::setModuleSectionCheck([](const ports::DescriptionSection& section) -> std::optional<ports::SectionProblem> {
        std::string error;
        std::string key;
        if (moduleSettingsFrom(section.entries, {}, &error, &key))
            return std::nullopt;
        return ports::SectionProblem{key, error};
    });
    setModuleFactory([](const ports::DescriptionSection& section, CanBus& bus) -> std::shared_ptr<void> {
        const std::string source = ports::hardwareDescription().source;
        // The description's own folder becomes the base folder for the module's settings; without
        // a source it stays empty.
        const auto folder = source.empty() ? std::filesystem::path() : std::filesystem::path(source).parent_path();
        std::string error;
        auto node = createModuleNode(bus, section.entries, folder, &error);
        if (!node) {
            std::fprintf(stderr, "korvane: [%s] not built: %s\n", section.name.c_str(), error.c_str());
            return nullptr;
        }
        auto& d = described();
        std::lock_guard lock(d.mutex);
        // Dropping dead entries at each build keeps the list from growing as worlds come and go.
        std::erase_if(d.modules, [](const auto& weak) { return weak.expired(); });
        d.modules.push_back(node);
        return node;
    });
    return true;
}();

} // namespace

// The result holds strong references, so the modules in it live at least as long as the caller
// keeps it.
std::vector<std::shared_ptr<ModuleNode>> describedModules()
{
    auto& d = described();
    std::lock_guard lock(d.mutex);
    std::vector<std::shared_ptr<ModuleNode>> alive;
    for (const auto& weak : d.modules)
        if (auto node = weak.lock())
            alive.push_back(std::move(node));
    return alive;
}

} // namespace korvane::sim::vok
