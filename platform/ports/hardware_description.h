#pragma once
// What hardware this process sees: an INI file named by $KORVANE_HARDWARE, or
// without the variable the built-in default (LPT1 at 0x378, IRQ 7, simulated
// adapter; one Nerx module with three axes at node ID 1 and 500 kbit/s; real
// bus timing). A named file that cannot be read or holds a line, section, key
// or value that is not understood stops the process at first use with the
// file and line: carrying on with other hardware than described would
// commission a module that is not there.
//
//   [LPT1]             one section per parallel port, LPT1 to LPT4
//   Base=0x378         I/O base address (hex with 0x, or decimal)
//   Irq=7
//   Backend=sim        sim | none | ppdev:/dev/parport0
//   Chip=yes           sim only: no = an adapter without its controller
//   Fault=             sim only: stuck-reset | bad-control-readback
//   PortAccessNs=1000  sim only: what one port access takes in real timing
//
//   [Bus]
//   Timing=real        real | fast
//   Log=bus.log        every frame on the simulated bus, candump log format
//   LogMaxMB=64        the log stops growing at this size
//
//   [Module1]          Module1, Module2, ...: simulated modules on the bus;
//   Model=Nerx         their keys belong to the module model, which reads
//   Node=1             them from the raw section
//   BitRate=500        (kbit/s)
//   Axes=3
//
//   [Traffic1]         Traffic1, Traffic2, ...: streams of frames on the
//   Id=0x3A5           simulated bus (traffic_description.h)
//   Period=10
//
// Names of sections and keys are compared without regard to case; of two
// sections or keys with the same name the first counts.

#include "platform/ports/traffic_description.h"

#include <cstdint>
#include <functional>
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
    std::int64_t portAccessNs = 1000; // a real parallel-port access, about 1 us
    DescriptionSection section; // the port's own keys, for its backend
};

// A line or value that was not understood; line 0 when the file as a whole failed.
struct DescriptionProblem {
    int line = 0;
    std::string text;
};

struct HardwareDescription {
    std::vector<ParallelPortDescription> ports; // ascending index
    std::string busTiming = "real";
    std::string busLog;                         // file for the bus log, empty for none
    std::uint64_t busLogMaxBytes = 64u << 20;
    std::vector<DescriptionSection> modules;    // [ModuleN] in file order
    std::vector<TrafficDescription> traffic;    // [TrafficN] in file order
    std::vector<DescriptionSection> sections;   // every section, raw
    std::string source;                         // file name, or empty for the default
    std::vector<DescriptionProblem> problems;

    const ParallelPortDescription* port(int index) const;
};

// The keys of a [ModuleN] section belong to the module model (the simulated
// module's library). It registers a check of them when it is loaded, and the
// first module section read loads it, so that a module section that is not
// understood is a problem of the description like any other: the key it
// concerns (empty for the section) and what is wrong; nothing when the
// section is fine.
struct SectionProblem {
    std::string key;
    std::string text;
};
using ModuleSectionCheck = std::function<std::optional<SectionProblem>(const DescriptionSection&)>;
void setModuleSectionCheck(ModuleSectionCheck check);

HardwareDescription defaultHardwareDescription();
HardwareDescription parseHardwareDescription(const std::string& text);

// "FILE:LINE: text" for each problem, one a line.
std::string describeProblems(const HardwareDescription& description);

// The description of this process, read at first use; reload() reads the file
// (or the default) again, for tests that write a new one. A file with problems
// is reported on stderr and ends the process with status 2.
const HardwareDescription& hardwareDescription();
void reloadHardwareDescription();

} // namespace korvane::ports
