#include "sim/world.h"

#include "platform/ports/port_io.h"
#include "platform/ports/sibling_library.h"
#include "sim/bus_log.h"
#include "sim/parallel_adapter.h"
#include "sim/traffic_generator.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace korvane::sim {
namespace {

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct WorldState {
    // At exit, as in resetSimulation: the port routing lets go of the
    // adapters first, so that they detach while the bus still exists. The
    // routing outlives this state: it is built before (the "sim" backend
    // registers from static initialisation), so it is destroyed after.
    ~WorldState()
    {
        ports::resetRouting();
        world.reset();
    }
    std::mutex mutex;
    std::unique_ptr<World> world;
    ModuleFactory moduleFactory;
};

WorldState& worldState()
{
    static WorldState state;
    return state;
}

ModuleFactory currentModuleFactory()
{
    auto& state = worldState();
    {
        std::lock_guard lock(state.mutex);
        if (state.moduleFactory)
            return state.moduleFactory;
    }
    // Registers itself from its static initialisation.
    std::string error;
    if (!ports::loadSiblingLibrary("libkorvane_sim_module.so", &error))
        std::fprintf(stderr, "korvane: simulated modules unavailable: %s\n", error.c_str());
    std::lock_guard lock(state.mutex);
    return state.moduleFactory;
}

} // namespace

void setModuleFactory(ModuleFactory factory)
{
    auto& state = worldState();
    std::lock_guard lock(state.mutex);
    state.moduleFactory = std::move(factory);
}

World::World(const ports::HardwareDescription& description)
    : bus_(description.busTiming == "fast" ? BusTiming::Fast : BusTiming::Real)
    , description_(description)
{
    if (!description_.busLog.empty())
        openLog();
    if (!description_.modules.empty())
        if (const ModuleFactory factory = currentModuleFactory())
            for (const auto& section : description_.modules)
                if (auto module = factory(section, bus_))
                    modules_.push_back(std::move(module));
    for (const auto& stream : description_.traffic)
        traffic_.push_back(std::make_unique<TrafficGenerator>(bus_, stream));
}

void World::openLog()
{
    // Like the modules' files, relative to the description's folder.
    std::filesystem::path file = description_.busLog;
    if (file.is_relative() && !description_.source.empty())
        file = std::filesystem::path(description_.source).parent_path() / file;
    auto log = std::make_unique<BusLog>(file, description_.busLogMaxBytes);
    if (!log->isOpen()) {
        std::fprintf(stderr, "korvane: bus log %s cannot be written: %s\n", file.c_str(), log->error().c_str());
        return;
    }
    log_ = std::move(log);
    // A frame destroyed by an error flag is seen by nobody; any other is on
    // the wire, acknowledged or not, at its end (in fast timing when it went).
    bus_.setObserver([log = log_.get(), bus = &bus_](const BusRecord& record) {
        if (record.error == BusError::None || record.error == BusError::Ack)
            log->write(record.frame, bus->timing() == BusTiming::Real ? record.end : record.start);
    });
}

World::~World()
{
    // No transfer may be running while the nodes go.
    bus_.stop();
    traffic_.clear();
    modules_.clear();
    adapters_.clear();
}

std::shared_ptr<ParallelAdapter> World::adapter(int index)
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index > 3)
        return nullptr;
    if (adapters_.size() <= static_cast<std::size_t>(index))
        adapters_.resize(index + 1);
    auto& adapter = adapters_[index];
    if (!adapter) {
        ParallelAdapter::Options options;
        options.seed = 0x82527u + static_cast<std::uint32_t>(index);
        if (const auto* port = description_.port(index)) {
            // The description has checked these values.
            options.chip = lower(port->section.valueOr("Chip", "yes")) != "no";
            const std::string fault = lower(port->section.valueOr("Fault", ""));
            if (fault == "stuck-reset")
                options.fault = ParallelAdapter::Fault::StuckInReset;
            else if (fault == "bad-control-readback")
                options.fault = ParallelAdapter::Fault::BadControlReadback;
            options.portAccess = Nanoseconds(port->portAccessNs);
        }
        adapter = std::make_shared<ParallelAdapter>(bus_, options);
    }
    return adapter;
}

World& world()
{
    const ports::HardwareDescription& description = ports::hardwareDescription();
    auto& state = worldState();
    std::unique_lock lock(state.mutex);
    if (!state.world) {
        lock.unlock();
        auto built = std::make_unique<World>(description);
        lock.lock();
        if (!state.world)
            state.world = std::move(built);
    }
    return *state.world;
}

void resetSimulation()
{
    ports::resetRouting();
    std::unique_ptr<World> old;
    {
        auto& state = worldState();
        std::lock_guard lock(state.mutex);
        old = std::move(state.world);
    }
    old.reset();
    ports::reloadHardwareDescription();
}

namespace {

// Port routing finds the simulated adapters under the backend name "sim".
const bool simBackendRegistered = [] {
    ports::registerBackendFactory("sim", [](const ports::ParallelPortDescription& port, const std::string&) {
        return std::static_pointer_cast<ports::PortBackend>(world().adapter(port.index));
    });
    return true;
}();

} // namespace

} // namespace korvane::sim
