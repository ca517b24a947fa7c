#include "sim/parallel_adapter.h"

#include <chrono>

namespace korvane::sim {
namespace {

constexpr std::uint8_t IrqEnable = 0x10;

// The adapter whose port access is running on this thread: an interrupt edge
// that access causes is delivered when the access is complete, so that the
// handler may itself use the port.
thread_local const ParallelAdapter* accessInProgress = nullptr;

struct AccessScope {
    explicit AccessScope(const ParallelAdapter* adapter)
        : outer(accessInProgress)
    {
        accessInProgress = adapter;
    }
    ~AccessScope() { accessInProgress = outer; }
    const ParallelAdapter* outer;
};

I82527::Fault chipFault(ParallelAdapter::Fault fault)
{
    return fault == ParallelAdapter::Fault::BadControlReadback ? I82527::Fault::BadControlReadback
                                                               : I82527::Fault::None;
}

} // namespace

ParallelAdapter::ParallelAdapter(CanBus& bus, const Options& options)
    : bus_(bus)
    , chip_(options.chip ? std::make_unique<I82527>(bus, options.seed, chipFault(options.fault)) : nullptr)
    , fault_(options.fault)
    , portAccess_(options.portAccess)
{
    if (chip_)
        chip_->setInterruptLineListener([this](bool) { lineChanged(); });
}

ParallelAdapter::~ParallelAdapter()
{
    if (chip_)
        chip_->setInterruptLineListener({});
    // Off the bus before anything else goes: an edge of the last delivery may
    // still be on its way to deliverEdge().
    chip_.reset();
}

std::uint8_t ParallelAdapter::statusFor(std::uint8_t nibble, bool interrupt)
{
    return static_cast<std::uint8_t>(0x07 | (nibble & 0x07) << 3 | (interrupt ? 0x40 : 0) | ((nibble & 0x08) ? 0 : 0x80));
}

// The access's own work counts towards its time, as on the real port. An
// access that follows the previous one at once starts where that one ended on
// the port's schedule, so the moments the host takes to notice an access is
// over do not add up over a routine's hundred accesses.
class ParallelAdapter::PortTime {
public:
    explicit PortTime(ParallelAdapter& adapter)
        : adapter_(adapter)
        , length_(adapter.accessTakesTime() ? adapter.portAccess_ : Nanoseconds{0})
    {
        adapter.accesses_.fetch_add(1, std::memory_order_relaxed);
        if (length_ <= Nanoseconds{0})
            return;
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::steady_clock::time_point previousEnd(
            std::chrono::steady_clock::duration(adapter.lastAccessEnd_.load(std::memory_order_relaxed)));
        until_ = (now >= previousEnd && now - previousEnd < length_ ? previousEnd : now) + length_;
    }
    // Holds the processor until the access has taken its time.
    void complete() const
    {
        if (length_ <= Nanoseconds{0})
            return;
        while (std::chrono::steady_clock::now() < until_) {
        }
        adapter_.lastAccessEnd_.store(until_.time_since_epoch().count(), std::memory_order_relaxed);
    }

private:
    ParallelAdapter& adapter_;
    const Nanoseconds length_;
    std::chrono::steady_clock::time_point until_{};
};

bool ParallelAdapter::accessTakesTime() const
{
    return portAccess_ > Nanoseconds{0} && bus_.timing() == BusTiming::Real && !platform::isVirtualClock();
}

std::uint8_t ParallelAdapter::read(Register reg)
{
    const PortTime time(*this);
    std::uint8_t value = 0xFF;
    {
        std::lock_guard lock(mutex_);
        AccessScope scope(this);
        value = readLocked(reg);
    }
    time.complete();
    if (edgeDeferred_.exchange(false))
        deliverEdge();
    return value;
}

std::uint8_t ParallelAdapter::readLocked(Register reg)
{
    switch (reg) {
    case Data: return data_;
    case Control: return control_;
    case Status: break;
    }
    const bool line = chip_ && chip_->interruptLine();
    switch (control_) {
    case 0x12: return statusFor(readValue_ >> 4, line);
    case 0x13: return statusFor(readValue_ & 0x0F, line);
    default: return statusFor(0x0F, line);
    }
}

void ParallelAdapter::write(Register reg, std::uint8_t value)
{
    const PortTime time(*this);
    if (applyWrite(reg, value))
        lineChanged();
    time.complete();
    if (edgeDeferred_.exchange(false))
        deliverEdge();
}

// True when the write may have changed the interrupt line's level at the port.
bool ParallelAdapter::applyWrite(Register reg, std::uint8_t value)
{
    std::lock_guard lock(mutex_);
    AccessScope scope(this);
    if (reg == Data)
        data_ = value;
    if (reg != Control)
        return false;
    const std::uint8_t previous = control_.exchange(value);
    const bool strobe = value != previous;
    if (strobe) {
        const bool chipAnswers = chip_ && !inReset_;
        switch (value) {
        case 0x18:
            address_ = data_;
            break;
        case 0x14:
            if (chipAnswers)
                chip_->write(address_, data_);
            break;
        case 0x12:
            readValue_ = chipAnswers ? chip_->read(address_) : 0xFF;
            break;
        case 0x06:
            inReset_ = true;
            if (chip_)
                chip_->reset();
            break;
        case 0x0C:
            if (fault_ != Fault::StuckInReset)
                inReset_ = false;
            break;
        default:
            break;
        }
    }
    return ((value ^ previous) & IrqEnable) != 0;
}

void ParallelAdapter::lineChanged()
{
    const bool level = chip_ && (control_.load() & IrqEnable) && chip_->interruptLine();
    const bool previous = irqLevel_.exchange(level);
    const bool edge = level && !previous;
    if (!edge)
        return;
    // An edge raised by a frame reaches the processor once the frame has
    // reached every node; one raised by an access once the access is done.
    if (accessInProgress == this)
        edgeDeferred_.store(true);
    else if (!CanBus::runAfterDelivery([this] { deliverEdge(); }))
        deliverEdge();
}

void ParallelAdapter::deliverEdge()
{
    std::shared_ptr<const std::function<void()>> handler;
    {
        std::lock_guard guard(handlerMutex_);
        handler = onEdge_;
    }
    if (handler)
        (*handler)();
}

void ParallelAdapter::setInterruptHandler(std::function<void()> onEdge)
{
    auto handler = onEdge ? std::make_shared<const std::function<void()>>(std::move(onEdge)) : nullptr;
    std::lock_guard guard(handlerMutex_);
    onEdge_ = std::move(handler);
}

bool ParallelAdapter::interruptAsserted() const
{
    return irqLevel_.load();
}

} // namespace korvane::sim
