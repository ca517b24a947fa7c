#pragma once
// The CAN library's exports for node 1 of an adapter, answered in-process
// with the simulated servo modules on a wire of their own, so that the device
// communication runs against real modules and the library's real SDO engine
// until the library, the driver and the simulated adapter come together on
// the simulated bus. Every request costs a little virtual time, as a request
// to the driver would.

#include "canlib/sdo_engine.h"
#include "comm/tavlink_api.h"
#include "sim/module/servo_module.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace korvane::test {

using sim::vok::Frame;
using sim::vok::ModuleConfig;
using sim::vok::ServoModule;

struct WireFrame {
    Frame frame;
    double time = 0;   // seconds
    bool fromAdapter = false;
};

class AdapterStandIn final : public canlib::CanAccess {
public:
    AdapterStandIn();
    ~AdapterStandIn() override;

    // A module switched on and booted (boot time skipped).
    ServoModule& addModule(ModuleConfig config);
    ServoModule& module(std::size_t i = 0) { return *modules_.at(i); }

    const comm::TavlinkApi& api() const { return api_; }

    // What went over the wire, both directions.
    const std::vector<WireFrame>& wire() const { return wire_; }
    void clearWire() { wire_.clear(); }
    // Frames the adapter sent with this identifier (and first data byte, when given).
    std::size_t sentCount(std::uint32_t id, int firstByte = -1) const;
    std::size_t receivedCount() const;

    // Faults of the adapter itself.
    std::int16_t openNodeResult = 0;
    std::int16_t openObjectResult = 0;   // for every object
    std::int16_t openSdoResult = 0;
    // A frame from a module for which this returns true is lost on the way.
    std::function<bool(const Frame&)> loseFrame;
    // Node operations seen, for the open/close order.
    int nodeOpens = 0;
    int nodeCloses = 0;
    bool nodeOpen() const { return nodeRefs_ > 0; }
    int baudIndex() const { return baudIndex_; }
    std::uint32_t objectId(int object) const { return objects_[object].param.id; }
    std::vector<int> baudIndicesTried;   // one per successful node open
    std::vector<int> openedHandles;      // object handles as opened

    // canlib::CanAccess (the SDO engine's path to the objects).
    std::int16_t getObj(std::int16_t object, std::uint8_t* data) override;
    std::int16_t putObj(std::int16_t object, std::uint8_t* data) override;
    std::int16_t putMsg(std::int16_t object, tCANmsg* msg) override;

    // Exports.
    std::int16_t openNode(std::int16_t node, tCANnode* param);
    std::int16_t closeNode(std::int16_t node);
    std::int16_t restartNode(std::int16_t node);
    std::int16_t statusNode(std::int16_t node, tCANnodeStat* stat);
    std::int16_t openObject(std::int16_t handle, tCANobj* param);
    std::int16_t setObjectId(std::int16_t object, std::uint32_t id);
    std::int16_t getMessage(std::int16_t object, tCANmsg* msg);
    canlib::SdoEngine& engine() { return engine_; }

    static AdapterStandIn* current;

private:
    struct Object {
        bool open = false;
        tCANobj param{};
        std::deque<tCANmsg> fifo;
        bool remotePending = false;
    };

    void tick();
    void pump();
    void transmit(const Frame& frame);
    int depth(const Object& o) const;

    std::vector<std::unique_ptr<ServoModule>> modules_;
    std::array<Object, 16> objects_{};
    int nodeRefs_ = 0;
    int baudIndex_ = -1;
    std::int16_t status_ = 0;
    std::vector<WireFrame> wire_;
    canlib::SdoEngine engine_;
    comm::TavlinkApi api_;
};

} // namespace korvane::test
