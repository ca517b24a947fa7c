#include "sim/can_bus.h"

#include "platform/user/process_threads.h"
#include "sim/deadline_wait.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace korvane::sim {

namespace {

// How long a thread spins on a fully loaded bus: the one standing by for the
// wire, and the wire's for the rest of its frame (longer frames, of slow bit
// rates, sleep their first part).
constexpr auto kStandbySpin = std::chrono::milliseconds(1);
constexpr Nanoseconds kSaturatedSpin = std::chrono::microseconds(500);

// The bus whose frame this thread is delivering to the nodes, and what is to
// run once every node has it.
thread_local const CanBus* deliveringOn = nullptr;
thread_local std::vector<std::function<void()>>* afterThisDelivery = nullptr;
// The bus whose thread this is.
thread_local const CanBus* threadOfBus = nullptr;

struct DeliveryScope {
    DeliveryScope(const CanBus* bus, std::vector<std::function<void()>>& after)
        : outer(deliveringOn)
        , outerAfter(afterThisDelivery)
    {
        deliveringOn = bus;
        afterThisDelivery = &after;
    }
    ~DeliveryScope()
    {
        deliveringOn = outer;
        afterThisDelivery = outerAfter;
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;
    const CanBus* outer;
    std::vector<std::function<void()>>* outerAfter;
};

bool ratesMatch(double a, double b)
{
    return a > 0 && b > 0 && std::abs(a - b) <= CanBus::rateTolerance * std::max(a, b);
}

void countTransmitError(ErrorState& state, unsigned by)
{
    state.transmitErrors += by;
    if (state.transmitErrors > 255)
        state.busOff = true;
}

void countReceiveError(ErrorState& state, unsigned by)
{
    state.receiveErrors = std::min(state.receiveErrors + by, 255u);
}

void countReception(ErrorState& state)
{
    if (state.receiveErrors > 127)
        state.receiveErrors = 120;
    else if (state.receiveErrors > 0)
        --state.receiveErrors;
}

} // namespace

CanBus::CanBus(BusTiming timing)
    : timing_(timing)
{
    for (int self = 0; self < 2; ++self)
        threads_[self] = std::thread([this, self] { platform::nameThisThread("sim-bus"); run(self); });
}

CanBus::~CanBus()
{
    stop();
}

void CanBus::stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        if (sleepingUntil_ && platform::isVirtualClock())
            platform::advanceVirtualClock(*sleepingUntil_ - platform::clockNow());
    }
    wake_.notify_all();
    standby_.notify_all();
    for (auto& thread : threads_)
        if (thread.joinable() && std::this_thread::get_id() != thread.get_id())
            thread.join();
}

CanBus::Attached* CanBus::find(const CanNode* node)
{
    for (auto& attached : nodes_)
        if (attached.node == node)
            return &attached;
    return nullptr;
}

const CanBus::Attached* CanBus::find(const CanNode* node) const
{
    for (const auto& attached : nodes_)
        if (attached.node == node)
            return &attached;
    return nullptr;
}

void CanBus::attach(CanNode* node)
{
    {
        std::lock_guard lock(mutex_);
        if (!find(node))
            nodes_.push_back({node, {}, false, std::nullopt});
        noteNotice(node);
    }
    wake_.notify_all();
}

void CanBus::detach(CanNode* node)
{
    std::unique_lock lock(mutex_);
    quiet_.wait(lock, [&] { return (!busy_ && actionRunners_ == 0) || threadOfBus == this; });
    std::erase_if(nodes_, [&](const Attached& attached) { return attached.node == node; });
}

void CanBus::notify(const CanNode* node)
{
    {
        std::lock_guard lock(mutex_);
        noteNotice(node);
    }
    wake_.notify_all();
}

void CanBus::notifyChange()
{
    {
        std::lock_guard lock(mutex_);
        ++generation_; // a transfer running now does not end in a pause
        bool paused = false;
        for (auto& attached : nodes_)
            paused = std::exchange(attached.waiting, false) || paused;
        if (!paused)
            return; // nothing for the bus to do
        markPending();
    }
    wake_.notify_all();
}

ErrorState CanBus::errorState(const CanNode* node) const
{
    std::lock_guard lock(mutex_);
    const Attached* attached = find(node);
    return attached ? attached->errors : ErrorState{};
}

void CanBus::resetErrorState(const CanNode* node)
{
    {
        std::lock_guard lock(mutex_);
        if (Attached* attached = find(node)) {
            attached->errors = {};
            attached->waiting = false;
            dateOffer(*attached);
        }
        ++generation_;
        markPending();
    }
    wake_.notify_all();
}

void CanBus::hold(bool held)
{
    {
        std::lock_guard lock(mutex_);
        held_ = held;
        // Frames held back are offered when the bus is let go.
        for (auto& attached : nodes_) {
            attached.offeredAt.reset();
            dateOffer(attached);
        }
        markPending();
    }
    wake_.notify_all();
}

void CanBus::setTiming(BusTiming timing)
{
    {
        std::lock_guard lock(mutex_);
        timing_ = timing;
    }
    wake_.notify_all();
}

bool CanBus::waitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    return quiet_.wait_for(lock, limit, [&] { return (!pending_ || held_) && !busy_ && actionRunners_ == 0; });
}

void CanBus::setObserver(std::function<void(const BusRecord&)> observer)
{
    auto shared = observer ? std::make_shared<const std::function<void(const BusRecord&)>>(std::move(observer)) : nullptr;
    std::lock_guard lock(mutex_);
    observer_ = std::move(shared);
}

bool CanBus::runAfterDelivery(std::function<void()> action)
{
    if (!afterThisDelivery)
        return false;
    afterThisDelivery->push_back(std::move(action));
    return true;
}

void CanBus::setRecording(bool on)
{
    std::lock_guard lock(mutex_);
    recording_ = on;
}

std::vector<BusRecord> CanBus::records() const
{
    std::lock_guard lock(mutex_);
    return records_;
}

void CanBus::clearRecords()
{
    std::lock_guard lock(mutex_);
    records_.clear();
}

Nanoseconds CanBus::busyTime() const
{
    std::lock_guard lock(mutex_);
    return busyTime_;
}

std::uint64_t CanBus::transferCount() const
{
    std::lock_guard lock(mutex_);
    return transfers_;
}

void CanBus::countLateDeliveries(Nanoseconds lateness)
{
    std::lock_guard lock(mutex_);
    lateMark_ = lateness;
    lateDeliveries_ = 0;
}

std::uint64_t CanBus::lateDeliveries() const
{
    std::lock_guard lock(mutex_);
    return lateDeliveries_;
}

void CanBus::noteNotice(const CanNode* node)
{
    // A paused node retransmits from the change that ends its pause.
    for (auto& attached : nodes_)
        if (std::exchange(attached.waiting, false) || attached.node == node)
            dateOffer(attached);
    ++generation_;
    markPending();
}

void CanBus::dateOffer(Attached& attached)
{
    // A node that answers from inside a delivery answers at the frame's end:
    // the time the host takes to deliver it is not bus time. The node's latest
    // notice counts: not every notice offers a frame (a node joins, a
    // controller leaves initialisation with nothing to send), and when the bus
    // is slow to look, the first would date a frame offered after it from
    // before its offer. Each node keeps its own: another node's later notice
    // says nothing of when this node's frame was offered.
    const Nanoseconds at = deliveringOn == this ? lastEnd_ : platform::clockNow();
    attached.offeredAt = attached.offeredAt ? std::max(*attached.offeredAt, at) : at;
}

void CanBus::markPending()
{
    pending_ = true;
    // The wire's thread is busy with interrupt routines: the other one takes
    // the wire, so the frame keeps its time.
    if (wireOwnerInRoutines_ && standingBy_) {
        wireOwnerInRoutines_ = false;
        releaseWire();
    }
}

bool CanBus::keepsWirePace() const
{
    return timing_ == BusTiming::Real && !platform::isVirtualClock();
}

void CanBus::run(int self)
{
    threadOfBus = this;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (wireOwner_ >= 0) {
            standingBy_ = true;
            if (keepsWirePace() && backToBack_)
                spinForWire(lock);
            standby_.wait(lock, [&] { return wireOwner_ < 0 || stop_; });
            standingBy_ = false;
            continue;
        }
        wireOwner_ = self;
        wireFree_.store(false);
        while (!stop_ && wireOwner_ == self) {
            if (!pending_ || held_) {
                backToBack_ = false;
                quiet_.notify_all();
                wake_.wait(lock, [&] { return (pending_ && !held_) || stop_; });
                continue;
            }
            pending_ = false;
            busy_ = true;
            Transfer transfer = transferOnce(lock);
            busy_ = false;
            backToBack_ = transfer.happened;
            if (transfer.happened)
                pending_ = true; // more frames may be waiting
            if (!transfer.afterDelivery.empty())
                runAfterDeliveryActions(lock, transfer);
            quiet_.notify_all();
        }
    }
    quiet_.notify_all();
    standby_.notify_all();
}

void CanBus::releaseWire()
{
    wireOwner_ = -1;
    wireFree_.store(true);
    standby_.notify_one();
}

// On a fully loaded bus the wire changes hands with every frame that raises
// an interrupt: a thread woken for it would often come later than the next
// frame's end, so the one standing by spins for a while, its lock released.
void CanBus::spinForWire(std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    const auto giveUp = std::chrono::steady_clock::now() + kStandbySpin;
    for (int spin = 1; !wireFree_.load(); ++spin)
        if (spin % 64 == 0 && std::chrono::steady_clock::now() > giveUp)
            break;
    lock.lock();
}

// Interrupt edges of a delivery. While they run, the other bus thread keeps
// the wire: at once when a frame is waiting, else as soon as one is offered.
void CanBus::runAfterDeliveryActions(std::unique_lock<std::mutex>& lock, Transfer& transfer)
{
    if (keepsWirePace() && standingBy_) {
        if (transfer.framesWaiting) {
            releaseWire();
        } else {
            wireOwnerInRoutines_ = true;
        }
    }
    ++actionRunners_;
    lock.unlock();
    for (const auto& action : transfer.afterDelivery)
        action();
    lock.lock();
    --actionRunners_;
    wireOwnerInRoutines_ = false;
}

bool CanBus::occupyUntil(std::unique_lock<std::mutex>& lock, Nanoseconds end)
{
    if (platform::isVirtualClock()) {
        // The test's clock decides; the destructor moves it on to let go.
        sleepingUntil_ = end;
        lock.unlock();
        platform::sleepUntil(end);
        lock.lock();
        sleepingUntil_.reset();
        return !stop_;
    }
    // Back to back, the next deadline is a frame away: sleeping through part of
    // it risks a wake-up later than the frame's end.
    return waitForDeadline(wake_, lock, end, [&] { return stop_; }, backToBack_ ? kSaturatedSpin : kSpinStretch);
}

// One arbitration and transfer attempt; nothing happened when no node had a frame.
CanBus::Transfer CanBus::transferOnce(std::unique_lock<std::mutex>& lock)
{
    struct Participant {
        CanNode* node;
        double rate;
        bool eligible;
    };
    const std::uint64_t generation = generation_;
    std::vector<Participant> participants;
    std::vector<std::optional<Nanoseconds>> offers; // the dates the bus now looks at
    participants.reserve(nodes_.size());
    offers.reserve(nodes_.size());
    for (auto& attached : nodes_) {
        participants.push_back({attached.node, 0, !attached.errors.busOff && !attached.waiting});
        offers.push_back(std::exchange(attached.offeredAt, std::nullopt));
    }

    lock.unlock();
    std::optional<Candidate> winner;
    for (std::size_t i = 0; i < participants.size(); ++i) {
        auto& p = participants[i];
        if (!p.eligible)
            continue;
        p.rate = p.node->bitRate();
        if (p.rate <= 0)
            continue;
        auto outgoing = p.node->nextTransmission();
        if (!outgoing) {
            offers[i].reset(); // its notice offered nothing
            continue;
        }
        if (!winner || arbitrationKey(outgoing->frame) < arbitrationKey(winner->outgoing.frame))
            winner = Candidate{i, p.node, p.rate, *outgoing};
    }
    lock.lock();
    // The nodes that do not send now keep their dates, so that a frame that
    // waits for this one never starts before its own offer.
    for (std::size_t i = 0; i < offers.size(); ++i)
        if (offers[i]) {
            auto& dated = nodes_[i].offeredAt;
            dated = dated ? std::max(*dated, *offers[i]) : *offers[i];
        }
    Transfer transfer;
    if (!winner)
        return transfer;
    // A frame offered while the nodes were asked (a host's write landing just
    // then) starts no earlier than its offer, not at the end of the frame before.
    const std::optional<Nanoseconds> requested = std::exchange(nodes_[winner->slot].offeredAt, std::nullopt);

    const CanFrame& frame = winner->outgoing.frame;
    const auto duration = Nanoseconds(static_cast<std::int64_t>(std::llround(frameBitCount(frame) * 1e9 / winner->rate)));
    Nanoseconds start = platform::clockNow();
    // A frame starts when its node offered it, or when the bus came free if
    // it was waiting for the previous frame, so the late wake-ups of the host
    // do not stretch bus time; no frame starts before it was offered.
    if (timing_ == BusTiming::Real) {
        const Nanoseconds offered = requested ? std::min(*requested, start) : backToBack_ ? lastEnd_ : start;
        start = std::max(offered, std::min(lastEnd_, start));
    }
    const Nanoseconds end = start + duration;
    if (timing_ == BusTiming::Real && !occupyUntil(lock, end))
        return transfer;
    lastEnd_ = end;
    transfer.happened = true;

    // The receivers as they are now: a node may have attached or come on line
    // since the senders were asked. Nodes only join at the end of the list
    // while a transfer runs.
    participants.clear();
    for (const auto& attached : nodes_)
        participants.push_back({attached.node, 0, false});
    lock.unlock();
    for (std::size_t i = 0; i < participants.size(); ++i)
        participants[i].rate = i == winner->slot ? winner->rate : participants[i].node->bitRate();
    lock.lock();

    // Who saw what.
    std::vector<std::size_t> matching, mismatched;
    bool destroyed = false;
    for (std::size_t i = 0; i < participants.size(); ++i) {
        if (i == winner->slot || participants[i].rate <= 0 || nodes_[i].errors.busOff)
            continue;
        if (ratesMatch(participants[i].rate, winner->rate)) {
            matching.push_back(i);
        } else {
            mismatched.push_back(i);
            if (!nodes_[i].errors.passive())
                destroyed = true; // its active error flag overwrites the frame
        }
    }

    struct Event {
        std::size_t slot;
        BusError seen;
        bool deliver;
    };
    std::vector<Event> events;
    ErrorState& sender = nodes_[winner->slot].errors;
    BusError senderSaw = BusError::None;
    bool acknowledged = false;
    if (destroyed) {
        senderSaw = BusError::Bit1;
        countTransmitError(sender, 8);
        for (std::size_t i : matching) {
            countReceiveError(nodes_[i].errors, 1);
            events.push_back({i, BusError::Stuff, false});
        }
        for (std::size_t i : mismatched) {
            countReceiveError(nodes_[i].errors, nodes_[i].errors.passive() ? 1 : 8);
            events.push_back({i, BusError::Stuff, false});
        }
    } else if (matching.empty()) {
        senderSaw = BusError::Ack;
        if (sender.passive()) {
            if (generation == generation_)
                nodes_[winner->slot].waiting = true; // retransmits when the bus changes
        }
        else
            countTransmitError(sender, 8);
        for (std::size_t i : mismatched) {
            countReceiveError(nodes_[i].errors, 1);
            events.push_back({i, BusError::Stuff, false});
        }
    } else {
        acknowledged = true;
        if (sender.transmitErrors > 0)
            --sender.transmitErrors;
        for (std::size_t i : matching) {
            countReception(nodes_[i].errors);
            events.push_back({i, BusError::None, true});
        }
        for (std::size_t i : mismatched) {
            countReceiveError(nodes_[i].errors, 1);
            events.push_back({i, BusError::Stuff, false});
        }
    }

    ++transfers_;
    busyTime_ += duration;
    const BusRecord record{frame, start, end, winner->rate, winner->node, acknowledged, senderSaw};
    if (recording_)
        records_.push_back(record);
    const auto observer = observer_;

    const ErrorState senderState = sender;
    std::vector<std::pair<Event, ErrorState>> deliveries;
    deliveries.reserve(events.size());
    for (const Event& event : events)
        deliveries.push_back({event, nodes_[event.slot].errors});

    const bool wirePace = keepsWirePace();
    if (wirePace && lateMark_ && platform::clockNow() - end > *lateMark_)
        ++lateDeliveries_;
    lock.unlock();
    {
        const DeliveryScope delivering(this, transfer.afterDelivery);
        winner->node->busEvent(senderSaw, senderState);
        if (acknowledged)
            winner->node->transmitted(winner->outgoing.tag, end);
        for (const auto& [event, state] : deliveries) {
            CanNode* node = participants[event.slot].node;
            node->busEvent(event.seen, state);
            if (event.deliver)
                node->received(frame, end);
        }
    }
    if (observer)
        (*observer)(record);
    // Whether the wire has more to do while the interrupt routines run.
    if (wirePace && !transfer.afterDelivery.empty())
        for (const auto& p : participants)
            if (p.node->bitRate() > 0 && p.node->nextTransmission()) {
                transfer.framesWaiting = true;
                break;
            }
    lock.lock();
    return transfer;
}

} // namespace korvane::sim
