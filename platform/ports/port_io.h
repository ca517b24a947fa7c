#pragma once
// Port I/O as the driver sees it: `in`/`out` on a 16-bit port address.
//
// Each parallel port of the hardware description owns three addresses (data at
// its base, status at base + 1, control at base + 2) and is served by one
// backend: the simulated adapter, a real adapter through Linux ppdev, or none.
// An address that no backend owns reads 0xFF, ignores writes, and is counted.

#include "platform/ports/hardware_description.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korvane::ports {

std::uint8_t inPort(std::uint16_t address);
void outPort(std::uint16_t address, std::uint8_t value);

// The registers of one parallel port and the adapter's interrupt line behind it.
class PortBackend {
public:
    enum Register : unsigned { Data = 0, Status = 1, Control = 2 };

    virtual ~PortBackend() = default;
    virtual std::uint8_t read(Register reg) = 0;
    virtual void write(Register reg, std::uint8_t value) = 0;
    // Called on every assertion edge of the interrupt line, from whatever
    // thread raises it; an empty function disconnects.
    virtual void setInterruptHandler(std::function<void()> onEdge) = 0;
    virtual bool interruptAsserted() const = 0;
};

// Routing table, normally filled from the hardware description at the first
// port access. Attaching or detaching by hand replaces that: the description
// is then not read until loadRouting() or resetRouting().
void attachBackend(std::uint16_t base, std::shared_ptr<PortBackend> backend);
void detachAllBackends();
std::shared_ptr<PortBackend> backendAt(std::uint16_t base);
// Accesses to addresses that no backend owns, since the last reset.
std::uint64_t unownedAccessCount();
void resetUnownedAccessCount();

// Backends by the name the description gives them: "sim", "none" or
// "scheme:argument" such as "ppdev:/dev/parport0". The factory receives the
// port and the text after the colon; null means the port stays unowned.
// "sim" is registered by libkorvane_sim.so, which routing loads when needed.
using BackendFactory =
    std::function<std::shared_ptr<PortBackend>(const ParallelPortDescription& port, const std::string& argument)>;
void registerBackendFactory(const std::string& scheme, BackendFactory factory);

// Replaces the routing table with a backend for every port of the hardware
// description.
void loadRouting();
// Forgets every backend; the next port access reads the description again.
void resetRouting();

} // namespace korvane::ports
