#include "platform/ports/port_io.h"

#include "platform/ports/sibling_library.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace korvane::ports {
namespace {

struct Route {
    std::uint16_t base;
    std::shared_ptr<PortBackend> backend;
};
using Table = std::vector<Route>;

struct Routing {
    std::mutex mutex;        // guards table, loaded, factories
    std::mutex loadMutex;    // one description load at a time
    std::shared_ptr<const Table> table = std::make_shared<Table>();
    bool loaded = false;
    std::map<std::string, BackendFactory> factories;
    std::atomic<std::uint64_t> unowned{0};
};

Routing& routing()
{
    static Routing r;
    return r;
}

void replaceTable(Table table)
{
    auto& r = routing();
    auto fresh = std::make_shared<const Table>(std::move(table));
    std::lock_guard lock(r.mutex);
    r.table = std::move(fresh);
    r.loaded = true;
}

BackendFactory factoryFor(const std::string& scheme)
{
    auto& r = routing();
    {
        std::lock_guard lock(r.mutex);
        if (auto it = r.factories.find(scheme); it != r.factories.end())
            return it->second;
    }
    if (scheme == "sim") {
        // The simulation registers its backend when it is loaded.
        std::string error;
        if (!loadSiblingLibrary("libkorvane_sim.so", &error))
            std::fprintf(stderr, "korvane: simulated hardware unavailable: %s\n", error.c_str());
        std::lock_guard lock(r.mutex);
        if (auto it = r.factories.find(scheme); it != r.factories.end())
            return it->second;
    }
    return {};
}

std::shared_ptr<const Table> currentTable()
{
    auto& r = routing();
    {
        std::lock_guard lock(r.mutex);
        if (r.loaded)
            return r.table;
    }
    std::lock_guard load(r.loadMutex);
    {
        std::lock_guard lock(r.mutex);
        if (r.loaded)
            return r.table;
    }
    loadRouting();
    std::lock_guard lock(r.mutex);
    return r.table;
}

// The backend that owns `address` and the register it names there.
std::pair<PortBackend*, PortBackend::Register> resolve(const Table& table, std::uint16_t address)
{
    for (const auto& route : table)
        if (address >= route.base && address - route.base <= 2)
            return {route.backend.get(), static_cast<PortBackend::Register>(address - route.base)};
    return {nullptr, PortBackend::Data};
}

} // namespace

std::uint8_t inPort(std::uint16_t address)
{
    const auto table = currentTable();
    const auto [backend, reg] = resolve(*table, address);
    if (!backend) {
        routing().unowned.fetch_add(1, std::memory_order_relaxed);
        return 0xFF;
    }
    return backend->read(reg);
}

void outPort(std::uint16_t address, std::uint8_t value)
{
    const auto table = currentTable();
    const auto [backend, reg] = resolve(*table, address);
    if (!backend) {
        routing().unowned.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    backend->write(reg, value);
}

void attachBackend(std::uint16_t base, std::shared_ptr<PortBackend> backend)
{
    auto& r = routing();
    Table table;
    {
        std::lock_guard lock(r.mutex);
        if (r.loaded)
            table = *r.table;
    }
    std::erase_if(table, [&](const Route& route) { return route.base == base; });
    if (backend)
        table.push_back({base, std::move(backend)});
    replaceTable(std::move(table));
}

void detachAllBackends()
{
    replaceTable({});
}

std::shared_ptr<PortBackend> backendAt(std::uint16_t base)
{
    const auto table = currentTable();
    for (const auto& route : *table)
        if (route.base == base)
            return route.backend;
    return nullptr;
}

std::uint64_t unownedAccessCount()
{
    return routing().unowned.load();
}

void resetUnownedAccessCount()
{
    routing().unowned.store(0);
}

void registerBackendFactory(const std::string& scheme, BackendFactory factory)
{
    auto& r = routing();
    std::lock_guard lock(r.mutex);
    r.factories[scheme] = std::move(factory);
}

void loadRouting()
{
    const HardwareDescription& description = hardwareDescription();
    Table table;
    for (const auto& port : description.ports) {
        const auto colon = port.backend.find(':');
        const std::string scheme = port.backend.substr(0, colon);
        const std::string argument = colon == std::string::npos ? std::string() : port.backend.substr(colon + 1);
        if (scheme == "none")
            continue;
        const BackendFactory factory = factoryFor(scheme);
        if (!factory) {
            std::fprintf(stderr, "korvane: LPT%d: unknown port backend \"%s\"\n", port.index + 1, port.backend.c_str());
            continue;
        }
        if (auto backend = factory(port, argument))
            table.push_back({port.base, std::move(backend)});
    }
    replaceTable(std::move(table));
}

void resetRouting()
{
    auto& r = routing();
    std::lock_guard lock(r.mutex);
    r.table = std::make_shared<Table>();
    r.loaded = false;
}

} // namespace korvane::ports
