#include "sim/world.h"

#include <dlfcn.h>

#include <cstdio>

namespace korvane::sim {
namespace {

struct WorldState {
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
    if (!dlopen("libkorvane_sim_module.so", RTLD_NOW | RTLD_GLOBAL))
        std::fprintf(stderr, "korvane: simulated modules unavailable: %s\n", dlerror());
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
    if (description_.modules.empty())
        return;
    const ModuleFactory factory = currentModuleFactory();
    if (!factory)
        return;
    for (const auto& section : description_.modules)
        if (auto module = factory(section, bus_))
            modules_.push_back(std::move(module));
}

World::~World()
{
    // Modules detach from the bus before it stops.
    modules_.clear();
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
    std::unique_ptr<World> old;
    {
        auto& state = worldState();
        std::lock_guard lock(state.mutex);
        old = std::move(state.world);
    }
    old.reset();
    ports::reloadHardwareDescription();
}

} // namespace korvane::sim
