#pragma once
// The simulated hardware of this process: one bus, the adapters on the
// parallel ports whose backend is `sim`, and the modules of the hardware
// description, all built at first use.

#include "platform/ports/hardware_description.h"
#include "sim/can_bus.h"

#include <functional>
#include <memory>
#include <vector>

namespace korvane::sim {

class BusLog;
class ParallelAdapter;
class TrafficGenerator;

// Builds one simulated module from its [ModuleN] section and attaches it to
// the bus; the world keeps what it returns alive until it is reset. A module
// that cannot be built returns null (and says why on stderr).
using ModuleFactory = std::function<std::shared_ptr<void>(const ports::DescriptionSection& section, CanBus& bus)>;
// The module library registers itself here when it is loaded; when the
// description names modules and nobody has registered, the world loads
// libkorvane_sim_module.so.
void setModuleFactory(ModuleFactory factory);

class World {
public:
    explicit World(const ports::HardwareDescription& description);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    CanBus& bus() { return bus_; }
    // What the world was built from (its `source` names the file, for paths
    // in module sections that are relative to it).
    const ports::HardwareDescription& description() const { return description_; }
    // The adapter on parallel port `index` (0 = LPT1), made on first use with
    // the options of that port's section (Chip=no, Fault=...).
    std::shared_ptr<ParallelAdapter> adapter(int index);
    std::size_t moduleCount() const { return modules_.size(); }
    // The streams of the [TrafficN] sections, in file order, running since the
    // world was built.
    const std::vector<std::unique_ptr<TrafficGenerator>>& traffic() const { return traffic_; }

private:
    void openLog();

    // Declared first so that it is destroyed last: adapters and modules
    // detach from it as they go.
    CanBus bus_;
    ports::HardwareDescription description_;
    std::unique_ptr<BusLog> log_; // [Bus] Log=, closed (and flushed) with the world
    std::mutex mutex_;
    std::vector<std::shared_ptr<ParallelAdapter>> adapters_; // by port index
    std::vector<std::shared_ptr<void>> modules_;
    std::vector<std::unique_ptr<TrafficGenerator>> traffic_;
};

World& world();
// Tears the simulated hardware down and forgets the port routing, so that the
// next access builds both again from the current hardware description.
void resetSimulation();

} // namespace korvane::sim
