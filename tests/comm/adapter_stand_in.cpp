/*
 * Simulates the CAN adapter's library on a virtual clock, with servo modules in place of the bus.
 * Calls through the function table land on the current instance; most adapter requests first
 * advance the clock and pump module frames into the receive objects, and sends go straight to the
 * modules. SDO calls run through an SdoEngine built on this same object. Traffic is logged in
 * wire_ for the tests, and result fields let them force failures. Modules answer only at the bit
 * rate the node was opened with.
 */
#include "adapter_stand_in.h"

#include "comm/can_adapter.h"
#include "platform/user/clock.h"

#include <algorithm>
#include <cstring>

namespace korvane::test {

using namespace std::chrono_literals;

// The table holds plain function pointers, which cannot carry an object, so its entries find the
// instance here. The latest one constructed wins.
AdapterStandIn* AdapterStandIn::current = nullptr;

namespace {
constexpr auto RequestTime = 20us;
constexpr std::int16_t TxOk = 0x08;
constexpr std::int16_t RxOk = 0x10;

AdapterStandIn& self() { return *AdapterStandIn::current; }
double seconds() { return platform::clockSeconds(); }

// Compares only the prescaler and the two time segments. A setting outside the table gives -1.
int rowOf(const tCANnode& node)
{
    for (std::size_t i = 0; i < comm::BaudTimingTable.size(); ++i) {
        const tCANnode& t = comm::BaudTimingTable[i].node;
        if (t.brp == node.brp && t.tseg1 == node.tseg1 && t.tseg2 == node.tseg2)
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

AdapterStandIn::AdapterStandIn() : engine_(*this)
{
    current = this;
    api_.InstallCANinterrupt = [](int16_t) -> int16_t { return 0; };
    api_.RestartCANnode = [](int16_t n) { return self().restartNode(n); };
    api_.OpenCANnode = [](int16_t n, tCANnode* p) { return self().openNode(n, p); };
    api_.CloseCANnode = [](int16_t n) { return self().closeNode(n); };
    api_.OpenCANobj = [](int16_t h, tCANobj* p) { return self().openObject(h, p); };
    api_.SetCANobjID = [](int16_t o, uint32_t id) { return self().setObjectId(o, id); };
    api_.GetCANobj = [](int16_t o, uint8_t* d) { return self().getObj(o, d); };
    api_.PutCANobj = [](int16_t o, uint8_t* d) { return self().putObj(o, d); };
    api_.StatusCANnode = [](int16_t n, tCANnodeStat* s) { return self().statusNode(n, s); };
    api_.GetCANmsgTm = [](int16_t o, tCANmsg* m) { return self().getMessage(o, m); };
    api_.OpenSDOchannel = [](int16_t c, tSDOchannel* p) -> int16_t {
        // A forced result returns before the engine is reached, so the channel is not opened
        // there.
        if (self().openSdoResult != 0)
            return self().openSdoResult;
        return self().engine().open(c, p);
    };
    api_.CloseSDOchannel = [](int16_t c) { return self().engine().close(c); };
    api_.StatusSDOchannel = [](int16_t c, tSDOchannelStat* s) { return self().engine().status(c, s); };
    api_.SDOclientHandler = [](int32_t c, int32_t m, int16_t t, int32_t* s, void* d, const char* f) {
        return self().engine().client(c, m, t, s, d, f);
    };
    api_.SDOabortHandler = [](int32_t c, int32_t m, int32_t code) {
        return self().engine().abort(c, m, static_cast<std::uint32_t>(code));
    };
}

AdapterStandIn::~AdapterStandIn()
{
    // An instance replaced by a newer one must not clear the newer one's registration.
    if (current == this)
        current = nullptr;
}

ServoModule& AdapterStandIn::addModule(ModuleConfig config)
{
    // The 1 ms boot fits inside the 2 ms step below, so the module is already up when this
    // returns, whatever boot time the caller configured.
    config.bootTime = 1ms;
    modules_.push_back(std::make_unique<ServoModule>(std::move(config)));
    ServoModule& m = *modules_.back();
    m.powerOn(platform::clockNow());
    platform::advanceVirtualClock(2ms);
    m.collect(platform::clockNow());   // the boot-up message goes nowhere
    return m;
}

void AdapterStandIn::tick()
{
    // Time moves before the pump, so frames that fall due within these 20 microseconds are
    // delivered to the very request that is polling. Without this step a polling loop would see
    // the virtual clock stand still.
    platform::advanceVirtualClock(RequestTime);
    pump();
}

int AdapterStandIn::depth(const Object& o) const
{
    // Without FIFO mode an object holds one frame, and a configured depth of 0 also counts as one.
    return o.param.fifoMode ? std::max<int>(1, o.param.fifoDepth) : 1;
}

void AdapterStandIn::pump()
{
    const auto now = platform::clockNow();
    for (auto& m : modules_) {
        for (const Frame& f : m->collect(now)) {
            // The frame has already been collected from its module, so skipping it here loses it
            // for good. It does not appear in wire_ or in any object either.
            if (m->bitRateIndex() != baudIndex_ || nodeRefs_ == 0 || (loseFrame && loseFrame(f)))
                continue;
            wire_.push_back({f, seconds(), false});
            status_ |= RxOk;
            // Each open receive object with this identifier gets its own copy.
            for (Object& o : objects_) {
                if (!o.open || o.param.direction != 0 || o.param.id != f.id)
                    continue;
                // Cleared before the depth check: an answer that finds the FIFO full still ends
                // the wait, and a new remote request may follow.
                o.remotePending = false;
                // A full object keeps its older frames and drops the new one.
                if (static_cast<int>(o.fifo.size()) >= depth(o))
                    continue;
                tCANmsg msg{};
                msg.id = f.id;
                msg.length = f.length;
                std::memcpy(msg.data, f.data.data(), 8);
                // Counts in units of 100 microseconds: 1.5 s on the clock gives 15000.
                msg.timeStamp = static_cast<std::uint32_t>(seconds() * 10000);
                o.fifo.push_back(msg);
            }
        }
    }
}

void AdapterStandIn::transmit(const Frame& frame)
{
    // Logged even when no module hears it. The transmit-ok bit, by contrast, needs at least one
    // module on the bus at the same bit rate.
    wire_.push_back({frame, seconds(), true});
    const auto now = platform::clockNow();
    for (auto& m : modules_) {
        if (m->onBus() && m->bitRateIndex() == baudIndex_) {
            m->receive(frame, now);
            status_ |= TxOk;
        }
    }
}

std::size_t AdapterStandIn::sentCount(std::uint32_t id, int firstByte) const
{
    // A negative firstByte matches frames whatever their first data byte.
    return static_cast<std::size_t>(std::count_if(wire_.begin(), wire_.end(), [&](const WireFrame& w) {
        return w.fromAdapter && w.frame.id == id && (firstByte < 0 || w.frame.data[0] == firstByte);
    }));
}

std::size_t AdapterStandIn::receivedCount() const
{
    return static_cast<std::size_t>(
        std::count_if(wire_.begin(), wire_.end(), [](const WireFrame& w) { return !w.fromAdapter; }));
}

std::int16_t AdapterStandIn::openNode(std::int16_t node, tCANnode* param)
{
    if (node != 1 || !param)
        return CAN_ERR_NO_NODE_PARAM;
    ++nodeOpens;
    // The reference is taken before the results are decided, so an open that reports "already
    // open" or a forced failure must also be matched by a close.
    ++nodeRefs_;
    if (nodeRefs_ > 1)
        return CAN_ERR_NODE_OPEN;
    if (openNodeResult != 0)
        return openNodeResult;
    baudIndex_ = rowOf(*param);
    baudIndicesTried.push_back(baudIndex_);
    status_ = 0;
    return 0;
}

std::int16_t AdapterStandIn::closeNode(std::int16_t node)
{
    if (node != 1 || nodeRefs_ == 0)
        return 0;
    ++nodeCloses;
    // Only the last close resets the objects and the bit rate; earlier ones just drop a reference.
    // A close without a reference returns 0 and is not counted.
    if (--nodeRefs_ == 0) {
        for (Object& o : objects_)
            o = Object{};
        baudIndex_ = -1;
    }
    return 0;
}

std::int16_t AdapterStandIn::restartNode(std::int16_t)
{
    status_ = 0;
    return nodeRefs_ ? 0 : CAN_ERR_NODE_NOT_OPEN;
}

std::int16_t AdapterStandIn::statusNode(std::int16_t, tCANnodeStat* stat)
{
    tick();
    if (!nodeRefs_)
        return CAN_ERR_NODE_NOT_OPEN;
    if (stat && stat->status == 0)
        stat->status = status_;
    return 0;
}

std::int16_t AdapterStandIn::openObject(std::int16_t handle, tCANobj* param)
{
    // The sign does not select another object: -5 and 5 share one slot, while openedHandles keeps
    // the handle as it was passed.
    const int object = handle < 0 ? -handle : handle;
    if (!nodeRefs_)
        return CAN_ERR_NODE_NOT_OPEN;
    openedHandles.push_back(handle);
    if (openObjectResult != 0)
        return openObjectResult;
    Object& o = objects_.at(object);
    // Reopening starts with an empty FIFO and no pending remote request.
    o = Object{};
    o.open = true;
    o.param = *param;
    return 0;
}

std::int16_t AdapterStandIn::setObjectId(std::int16_t object, std::uint32_t id)
{
    Object& o = objects_.at(std::abs(object));
    o.param.id = id;
    // Frames received under the former identifier must not be read as the new one's.
    o.fifo.clear();
    o.remotePending = false;
    return 0;
}

std::int16_t AdapterStandIn::getObj(std::int16_t object, std::uint8_t* data)
{
    tick();
    Object& o = objects_.at(object);
    if (!nodeRefs_)
        return CAN_ERR_NODE_NOT_OPEN;
    // Taken before the pop, so the result includes the frame handed out: 1 means it was the last,
    // 0 that there was none.
    const auto held = static_cast<std::int16_t>(o.fifo.size());
    if (held > 0) {
        if (data)
            std::memcpy(data, o.fifo.front().data, std::min<int>(o.param.length, 8));
        o.fifo.pop_front();
    } else if (o.param.requestMode && !o.remotePending) {
        // Only one remote request is outstanding at a time, however often the caller polls. Module
        // frames are collected in the next pump, so this call still returns 0.
        o.remotePending = true;
        transmit(Frame::request(o.param.id, o.param.length));
    }
    return held;
}

std::int16_t AdapterStandIn::getMessage(std::int16_t object, tCANmsg* msg)
{
    tick();
    Object& o = objects_.at(object);
    const auto held = static_cast<std::int16_t>(o.fifo.size());
    if (held > 0) {
        *msg = o.fifo.front();
        o.fifo.pop_front();
    }
    return held;
}

std::int16_t AdapterStandIn::putObj(std::int16_t object, std::uint8_t* data)
{
    tick();
    Object& o = objects_.at(object);
    if (!nodeRefs_)
        return CAN_ERR_NODE_NOT_OPEN;
    Frame f;
    f.id = o.param.id;
    f.length = o.param.length;
    if (data)
        std::memcpy(f.data.data(), data, 8);
    transmit(f);
    // Reports success even if no module received the frame; that shows only in the node status.
    return 1;
}

std::int16_t AdapterStandIn::putMsg(std::int16_t, tCANmsg* msg)
{
    tick();
    Frame f;
    f.id = msg->id;
    // The length is capped at the 8 data bytes a frame can hold.
    f.length = std::min<std::uint8_t>(msg->length, 8);
    std::memcpy(f.data.data(), msg->data, 8);
    transmit(f);
    return 1;
}

} // namespace korvane::test
