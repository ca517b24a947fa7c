#pragma once
// The simulated CAN bus: nodes attach, the bus arbitrates their pending
// frames, delivers each winner to every node at the same bit rate, collects
// the acknowledgement and keeps the ISO 11898 error counters of every node.
//
// The bus runs in its own thread. With `Real` timing a frame occupies the bus
// for its bit time on the platform clock (under a virtual clock the bus
// sleeps on it like any other thread, so the test steps it); with `Fast`
// timing frames follow each other as fast as the host allows and carry the
// clock time at which they started.
//
// Interrupt edges that a delivery raises run once the frame has reached every
// node (runAfterDelivery). In real timing on the platform clock the bus keeps
// wire pace while they run: a second bus thread takes over the wire when a
// frame is waiting or is offered meanwhile, so a frame that completes while
// the interrupt routine is still busy lands in the controller as it would on
// real hardware, overwriting an unread one.
//
// A node whose frame nobody acknowledges retransmits it (error active: up to
// error passive; error passive: once more) and then waits until something on
// the bus changes (a node attaches, a node calls notify()). An error-active
// node at another bit rate destroys the frame with its error flag; the
// counters then rise on both sides, so a transmitter can end up bus-off. A
// bus-off node takes no part until resetErrorState() (the controller's
// restart, or a module's own recovery).

#include "sim/can_frame.h"
#include "platform/user/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvane::sim {

using platform::Nanoseconds;

enum class BusTiming { Real, Fast };

// Last error codes in the order of the controller's status register.
enum class BusError : std::uint8_t { None = 0, Stuff = 1, Form = 2, Ack = 3, Bit1 = 4, Bit0 = 5, Crc = 6 };

struct ErrorState {
    unsigned transmitErrors = 0;
    unsigned receiveErrors = 0;
    bool busOff = false;
    bool passive() const { return busOff || transmitErrors >= 128 || receiveErrors >= 128; }
    bool warning() const { return busOff || transmitErrors >= 96 || receiveErrors >= 96; }
};

struct OutgoingFrame {
    CanFrame frame;
    int tag = 0; // the node's own reference, handed back by transmitted()
};

// A participant on the bus. The bus calls these from its own thread, without
// holding any lock of its own, so a node may call notify() or errorState()
// from inside them.
class CanNode {
public:
    virtual ~CanNode() = default;
    // Rate at which the node sends and samples, in bit/s, from its own timing
    // configuration; 0 while it takes no part (initialisation, reset).
    virtual double bitRate() const = 0;
    // The frame the node would send now, if any.
    virtual std::optional<OutgoingFrame> nextTransmission() = 0;
    // The frame of nextTransmission() with this tag went out and was acknowledged.
    virtual void transmitted(int tag, Nanoseconds endTime) = 0;
    // A frame at the node's rate arrived intact (the node acknowledged it).
    virtual void received(const CanFrame& frame, Nanoseconds endTime) = 0;
    // After every transfer the node took part in: what it saw (None on
    // success) and its error counters after counting.
    virtual void busEvent(BusError /*seen*/, const ErrorState& /*state*/) {}
};

// One transfer attempt as a tap records it.
struct BusRecord {
    CanFrame frame;
    Nanoseconds start{0};
    Nanoseconds end{0};
    double bitRate = 0;
    const CanNode* sender = nullptr;
    bool acknowledged = false;
    BusError error = BusError::None; // as the sender saw it
};

class CanBus {
public:
    explicit CanBus(BusTiming timing = BusTiming::Fast);
    ~CanBus();
    CanBus(const CanBus&) = delete;
    CanBus& operator=(const CanBus&) = delete;

    // Ends all traffic for good: the frame in flight is dropped (under a
    // virtual clock the clock is moved to its end so that the bus thread can
    // leave). Nodes may still detach afterwards; the destructor stops too.
    void stop();

    // A node attaches with fresh error counters. detach() waits for a transfer
    // in progress to finish; never call it from inside a node callback, nor
    // while holding a lock that the node's callbacks take.
    void attach(CanNode* node);
    void detach(CanNode* node);

    // Something changed at `node`: a new frame to send, a new bit rate, the
    // end of initialisation. Wakes the bus and ends every retransmission pause.
    // The node's latest notice is when its frame was offered: a node calls it
    // before the bus can see its new frame.
    void notify(const CanNode* node);
    // Like notify(), from a node that offers no new frame by it: the frame's
    // start on the bus is not moved to this moment.
    void notifyChange();

    ErrorState errorState(const CanNode* node) const;
    // The controller was reset or recovers from bus-off: counters back to 0.
    void resetErrorState(const CanNode* node);

    // While held, no transfer starts: a test queues frames at several nodes
    // and releases them to arbitrate together.
    void hold(bool held);

    void setTiming(BusTiming timing);
    BusTiming timing() const { return timing_.load(std::memory_order_relaxed); }

    // Blocks until the bus has nothing left to do (no node holds a frame that
    // could be sent) or `limit` of real time has passed; false on the limit.
    bool waitIdle(std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Called on the bus thread after every transfer attempt, outside the bus's
    // lock; empty to remove. For the bus log.
    void setObserver(std::function<void(const BusRecord&)> observer);

    // From inside a node callback of a delivery: runs `action` once the frame
    // has reached every node, on the delivering thread; false (and nothing
    // done) when this thread is not delivering.
    static bool runAfterDelivery(std::function<void()> action);

    // Recording of every transfer attempt, for tests and measurements.
    void setRecording(bool on);
    std::vector<BusRecord> records() const;
    void clearRecords();
    // Total time the bus was occupied and number of transfer attempts.
    Nanoseconds busyTime() const;
    std::uint64_t transferCount() const;
    // In real timing: transfers the host let reach the nodes later than
    // `lateness` after their end (counted from the call on), and how many.
    void countLateDeliveries(Nanoseconds lateness);
    std::uint64_t lateDeliveries() const;

    // Two rates match when they differ by at most this fraction.
    static constexpr double rateTolerance = 0.005;

private:
    struct Attached {
        CanNode* node;
        ErrorState errors;
        bool waiting = false; // retransmission paused until notify()
        std::optional<Nanoseconds> offeredAt; // latest notice not yet dated a frame
    };
    struct Candidate {
        std::size_t slot;
        CanNode* node;
        double rate;
        OutgoingFrame outgoing;
    };

    struct Transfer {
        bool happened = false;
        std::vector<std::function<void()>> afterDelivery;
        bool framesWaiting = false; // some node had a frame ready after the delivery
    };

    // With mutex_ held: a node's notice of a frame, which ends every pause.
    void noteNotice(const CanNode* node);
    void dateOffer(Attached& attached);
    void markPending();
    void run(int self);
    void runAfterDeliveryActions(std::unique_lock<std::mutex>& lock, Transfer& transfer);
    void releaseWire();
    void spinForWire(std::unique_lock<std::mutex>& lock);
    bool keepsWirePace() const;
    Transfer transferOnce(std::unique_lock<std::mutex>& lock);
    bool occupyUntil(std::unique_lock<std::mutex>& lock, Nanoseconds end);
    Attached* find(const CanNode* node);
    const Attached* find(const CanNode* node) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable quiet_;
    std::condition_variable standby_;
    std::vector<Attached> nodes_;
    std::atomic<BusTiming> timing_; // written under mutex_, read anywhere
    bool pending_ = true;
    bool busy_ = false;
    bool stop_ = false;
    bool held_ = false;
    bool recording_ = false;
    std::vector<BusRecord> records_;
    Nanoseconds busyTime_{0};
    std::uint64_t transfers_ = 0;
    std::optional<Nanoseconds> lateMark_;
    std::uint64_t lateDeliveries_ = 0;
    Nanoseconds lastEnd_{0};
    bool backToBack_ = false; // the previous transfer ended just before this one
    std::optional<Nanoseconds> sleepingUntil_; // a frame in flight on a virtual clock
    std::uint64_t generation_ = 0; // changes of the bus that end retransmission pauses
    std::shared_ptr<const std::function<void(const BusRecord&)>> observer_;
    int wireOwner_ = -1;         // the bus thread that keeps the wire; the other stands by
    std::atomic<bool> wireFree_{true}; // wireOwner_ < 0, for a standby thread that spins
    bool standingBy_ = false;
    bool wireOwnerInRoutines_ = false; // hand the wire over when a frame is offered
    int actionRunners_ = 0;      // threads running after-delivery actions
    std::thread threads_[2];
};

} // namespace korvane::sim
