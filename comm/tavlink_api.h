#pragma once
// The program's one binding of the CAN interface library: a table of the
// exports it calls, filled from libTavlink32.so by the start procedure (or by
// name at the first use), so that a missing or refused library is a reported
// failure rather than a start-up crash. Tests install a table of their own.

#include "canlib/Tavlink32.h"

#include <QString>

#include <filesystem>

namespace korvane::comm {

#define KORVANE_TAVLINK_FUNCTIONS(X) \
    X(InpCANreg) \
    X(CloseAllCANnodes) \
    X(InstallCANinterrupt) \
    X(RestartCANnode) \
    X(OpenCANnode) \
    X(CloseCANnode) \
    X(OpenCANobj) \
    X(SetCANobjID) \
    X(GetCANobj) \
    X(PutCANobj) \
    X(StatusCANnode) \
    X(GetCANmsgTm) \
    X(ClearCANfifo) \
    X(LevelCANfifo) \
    X(CancelCANmsg) \
    X(StatusCANobj) \
    X(OpenSDOchannel) \
    X(CloseSDOchannel) \
    X(StatusSDOchannel) \
    X(SDOclientHandler) \
    X(SDOabortHandler)

struct TavlinkApi {
#define KORVANE_TAVLINK_MEMBER(name) decltype(&::name) name = nullptr;
    KORVANE_TAVLINK_FUNCTIONS(KORVANE_TAVLINK_MEMBER)
#undef KORVANE_TAVLINK_MEMBER
};

// The table in use: the installed one, else the system directory's
// libTavlink32.so loaded by name (tried once).
// Null when the library cannot be loaded or lacks an export; lastLoadError()
// then says why.
const TavlinkApi* tavlink();
QString lastLoadError();

// The installed library: the system directory's libTavlink32.so.
std::filesystem::path installedTavlink();
// Loads `library` and fills the table; once loaded, later calls (and
// tavlink()) keep that library. False, with lastLoadError() set, when the library is
// missing, refuses to load or lacks an export.
bool loadTavlink(const std::filesystem::path& library);
// The loaded table, without trying to load: null until a load succeeded.
const TavlinkApi* loadedTavlink();

// Tests: closes a library loaded by name (its unload closes every CAN node)
// so that the next use loads it again.
void unloadTavlink();

// Installing nullptr goes back to loading the library by name.
void installTavlink(const TavlinkApi* api);

} // namespace korvane::comm
