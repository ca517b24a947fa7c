#pragma once
// What hardware this process sees: an INI file named by $KORVANE_HARDWARE, or
// the built-in default (LPT1 at 0x378, IRQ 7, simulated adapter; one Nerx
// module with three axes at node ID 1 and 500 kbit/s; real bus timing).
//
//   [LPT1]             one section per parallel port, LPT1 to LPT4
//   Base=0x378         I/O base address (hex with 0x, or decimal)
//   Irq=7
//   Backend=sim        sim | none | ppdev:/dev/parport0
//   Chip=yes           sim only: no = an adapter without its controller
//   Fault=             sim only: stuck-reset | bad-control-readback
//
//   [Bus]
//   Timing=real        real | fast
//
//   [Module1]          Module1, Module2, ...: simulated modules on the bus;
//   Model=Nerx         their keys belong to the module model, which reads
//   Node=1             them from the raw section
//   BitRate=500        (kbit/s)
//   Axes=3
//
// Names of sections and keys are compared without regard to case; of two
// sections or keys with the same name the first counts.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::ports {

// One section of the file as written: keys in file order, looked up without
// regard to case.
struct DescriptionSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;

    std::optional<std::string> value(const std::string& key) const;
    std::string valueOr(const std::string& key, const std::string& fallback) const;
};

struct ParallelPortDescription {
    int index = 0;             // 0 for LPT1 .. 3 for LPT4
    std::uint16_t base = 0;
    int irq = 0;
    std::string backend;       // "sim", "none", "ppdev:/dev/parport0"
    DescriptionSection section; // the port's own keys, for its backend
};

struct HardwareDescription {
    std::vector<ParallelPortDescription> ports; // ascending index
    std::string busTiming = "real";
    std::vector<DescriptionSection> modules;    // [ModuleN] in file order
    std::vector<DescriptionSection> sections;   // every section, raw
    std::string source;                         // file name, or empty for the default
    std::vector<std::string> problems;          // lines and values that were not understood

    const ParallelPortDescription* port(int index) const;
};

HardwareDescription defaultHardwareDescription();
HardwareDescription parseHardwareDescription(const std::string& text);

// The description of this process, read at first use; reload() reads the file
// (or the default) again, for tests that write a new one.
const HardwareDescription& hardwareDescription();
void reloadHardwareDescription();

} // namespace korvane::ports
