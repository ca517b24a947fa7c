/*
 * Registers with comm a sink that writes through a reference, so the actual values must outlive
 * its use.
 */
#include "monitor/module_identity.h"

#include "comm/parameter_transfer.h"

namespace korvane::monitor {

void keepModuleIdentity(ActualData& actual)
{
    comm::installModuleIdentitySink([&actual](const comm::ModuleIdentity& identity) {
        actual.DSPVersion = identity.DSPVersion;
        actual.ModulText = identity.ModulText;
    });
}

} // namespace korvane::monitor
