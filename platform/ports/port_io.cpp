#include "platform/ports/port_io.h"

#include "platform/ports/sibling_library.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace korvane::ports {
namespace {

struct Route {
    std::uint16_t base;
    std::shared_ptr<PortBackend> backend;
};
using Table = std::vector<Route>;

// Every port access reads the table, so reads take no lock: a reader counts
// itself in the current epoch, and a writer that replaces the table moves to
// the other epoch and frees the old table only once the readers counted in
// the old epoch have left (their backends stay alive until then).
struct Routing {
    std::mutex mutex;        // guards factories and the replacing of the table
    std::mutex loadMutex;    // one description load at a time
    std::unique_ptr<const Table> table = std::make_unique<Table>();
    std::atomic<const Table*> current{table.get()};
    std::atomic<bool> loaded{false};
    std::atomic<unsigned> epoch{0};
    std::atomic<unsigned> readers[2] = {0, 0};
    std::map<std::string, BackendFactory> factories;
    std::atomic<std::uint64_t> unowned{0};
};

Routing& routing()
{
    static Routing r;
    return r;
}

void installTable(std::unique_ptr<const Table> fresh, bool loaded)
{
    auto& r = routing();
    std::unique_ptr<const Table> old;
    {
        std::lock_guard lock(r.mutex);
        old = std::exchange(r.table, std::move(fresh));
        r.current.store(r.table.get());
        r.loaded.store(loaded);
        const unsigned previous = r.epoch.fetch_xor(1);
        while (r.readers[previous].load() != 0)
            std::this_thread::yield();
    }
    old.reset(); // outside the lock: an adapter going may take its time
}

void replaceTable(Table table)
{
    installTable(std::make_unique<const Table>(std::move(table)), true);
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

// The current table, held for the life of this object.
class TableReader {
public:
    TableReader()
    {
        auto& r = routing();
        if (!r.loaded.load()) {
            std::lock_guard load(r.loadMutex);
            if (!r.loaded.load())
                loadRouting();
        }
        counter_ = &r.readers[r.epoch.load()];
        counter_->fetch_add(1);
        table_ = r.current.load();
    }
    ~TableReader() { counter_->fetch_sub(1); }
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;
    const Table& operator*() const { return *table_; }
    const Table* operator->() const { return table_; }

private:
    std::atomic<unsigned>* counter_;
    const Table* table_;
};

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
    const TableReader table;
    const auto [backend, reg] = resolve(*table, address);
    if (!backend) {
        routing().unowned.fetch_add(1, std::memory_order_relaxed);
        return 0xFF;
    }
    return backend->read(reg);
}

void outPort(std::uint16_t address, std::uint8_t value)
{
    const TableReader table;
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
    const TableReader table;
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
    installTable(std::make_unique<const Table>(), false);
}

} // namespace korvane::ports
