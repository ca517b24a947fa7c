/*
 * Sends the communication settings edited in the workspace to the device and triggers its storing
 * and restoring of parameters. SendCOBIDBtn_Click picks the objects of one page and passes the
 * workspace value to WriteObject together with the address of the matching device field; PDO pages
 * go through sendRoute, which asks for consent before it writes. For storing,
 * StoreRestoreCbo_Click first remembers the chosen parameter group in StoreRestorePar, which
 * StoreBtn_Click and RestoreBtn_Click then add to their object key. A WriteObject result of 0
 * counts as success.
 */
#include "parameters/com_commands.h"

#include "comm/command_route.h"
#include "comm/held_objects.h"
#include "comm/single_object.h"
#include "parameters/node_connection.h"
#include "shell/core/cob_id.h"
#include "shell/core/day_values.h"
#include "shell/core/neighbour_services.h"
#include "shell/ui/window_services.h"

#include <QLocale>
#include <QStringList>

#include <array>
#include <optional>

namespace korvane::parameters {

namespace {

// Day 0 of the stored date. ConfigDateOf and LastStoreDateText both count from it, so changing it
// would shift the dates already stored in devices.
const QDate ConfigDateOrigin(1984, 1, 1);

// The low byte of a key is the subindex and the object index sits above it, so adding 0x100
// reaches the next object and adding 1 the next entry.
constexpr std::int32_t NodeGuardingKey = 0x100E00;
constexpr std::int32_t EmergencyKey = 0x101400;
constexpr std::int32_t ServerSdoKey = 0x120001;     // + 0x100 * SDO, + 1 for server to client
constexpr std::int32_t ReceivePdoKey = comm::ReceivePdoCobIdKey;
constexpr std::int32_t TransmitPdoKey = comm::TransmitPdoCobIdKey;
constexpr int PdoRows = 4;

// The PDOs the device has: within its count, or any with a known module
// type, and only with entries.
bool deviceHasPdo(const std::array<shell::PdoCommPar, 5>& device, int i, std::int16_t deviceCount, bool knownModule)
{
    return (i < deviceCount || knownModule) && device[static_cast<std::size_t>(i)].NumOfSupportedEntries > 0;
}

void sendPdoCobIds(const std::array<shell::PdoCommPar, 5>& workspace, std::array<shell::PdoCommPar, 5>& device,
                   std::int16_t deviceCount, std::int32_t firstKey, bool knownModule)
{
    // Rows are written even when the COB-ID is unchanged, and a failed write does not stop the
    // rows after it. Row 2 goes to firstKey + 0x200.
    for (int i = 0; i < PdoRows; ++i) {
        const auto row = static_cast<std::size_t>(i);
        if (deviceHasPdo(device, i, deviceCount, knownModule))
            comm::WriteObject(firstKey + 0x100 * i, workspace[row].COBIDusedByPDO, &device[row].COBIDusedByPDO);
    }
}

// A new COB-ID on a PDO that carries an axis's commands or replies takes
// them away from an axis that a window drives.
bool movesAnAxissRoute(const std::array<shell::PdoCommPar, 5>& workspace, const std::array<shell::PdoCommPar, 5>& device)
{
    // Looks just at the leading rows that carry axis traffic; a changed COB-ID on a later row does
    // not count as moving a route.
    for (std::size_t row = 0; row < comm::AxisCommandPdos; ++row)
        if (device[row].NumOfSupportedEntries > 0 && workspace[row].COBIDusedByPDO != device[row].COBIDusedByPDO)
            return true;
    return false;
}

// The PDOs of `route` that Send would give the identifier of an axis of
// another node on that route, one line each.
QStringList takesOtherNodesIdentifiers(comm::Route route, const std::array<shell::PdoCommPar, 5>& workspace,
                                       const shell::CommData& device, std::int16_t deviceCount, bool knownModule)
{
    const auto& devicePdos = route == comm::Route::Commands ? device.ReceivePdo : device.TransmitPdo;
    QStringList lines;
    for (int i = 0; i < PdoRows; ++i) {
        const std::int32_t cobId = workspace[static_cast<std::size_t>(i)].COBIDusedByPDO;
        // Unchanged rows are left out, so the user is not asked again about an identifier the
        // device already uses.
        if (deviceHasPdo(devicePdos, i, deviceCount, knownModule)
            && cobId != devicePdos[static_cast<std::size_t>(i)].COBIDusedByPDO)
            lines << comm::OtherNodesIdentifierLines({route, i}, cobId, device.NodeID);
    }
    return lines;
}

// The PDO COB-IDs of one page: asked about another node's identifiers, then
// before an axis's route moves the windows that drive are closed for it.
void sendRoute(comm::Route route, const std::array<shell::PdoCommPar, 5>& workspace, shell::CommData& device,
               bool knownModule)
{
    const bool commands = route == comm::Route::Commands;
    auto& devicePdos = commands ? device.ReceivePdo : device.TransmitPdo;
    const std::int16_t count = commands ? device.NumOfRxPdos : device.NumOfTxPdos;
    // Both questions come before the first write, so a refusal leaves every PDO of the page as it
    // was. This one is first so that no window is closed for a send the user then declines.
    if (!comm::MayTakeOtherNodesIdentifiers(route, takesOtherNodesIdentifiers(route, workspace, device, count, knownModule)))
        return;
    if (movesAnAxissRoute(workspace, devicePdos) && !shell::MayMoveConnection())
        return;
    sendPdoCobIds(workspace, devicePdos, count, commands ? ReceivePdoKey : TransmitPdoKey, knownModule);
}

} // namespace

// 31 January 1984 gives 30; earlier dates than the origin give negative numbers.
std::int32_t ConfigDateOf(const QDate& date) { return static_cast<std::int32_t>(ConfigDateOrigin.daysTo(date)); }

std::int32_t ConfigTimeOf(const QTime& time)
{
    // Milliseconds since midnight in whole seconds: 01:01:01 gives 3661000. The largest value,
    // 86399000, fits 32 bits.
    return (time.hour() * 3600 + time.minute() * 60 + time.second()) * 1000;
}

QString LastStoreDateText(std::int32_t configDate)
{
    return QLocale().toString(ConfigDateOrigin.addDays(configDate), QStringLiteral("d. MMM., yyyy"));
}

QString LastStoreTimeText(std::int32_t configTime)
{
    return shell::DayValueToDateTime(shell::MsToTime(configTime)).time().toString(QStringLiteral("hh:mm:ss"));
}

// The number beside each text is the code StoreRestoreCbo_Click receives, and it doubles as the
// offset added to the store and restore keys. The first three entries appear if the device can
// save or restore that group. Module and axis entries depend on a nonzero device profile instead;
// axis 2 gets code 5, and with no axes just the module entry is added.
std::vector<StoreRestoreItem> ComCommands::StoreRestoreItems() const
{
    const shell::CommData& d = device_;
    std::vector<StoreRestoreItem> items;
    if (d.SaveAll > 0 || d.RestoreAll > 0)
        items.push_back({QStringLiteral("all parameters"), 0});
    if (d.SaveCom > 0 || d.RestoreCom > 0)
        items.push_back({QStringLiteral("communication parameters"), 1});
    if (d.SaveApp > 0 || d.RestoreApp > 0)
        items.push_back({QStringLiteral("application parameters"), 2});
    if (connection_.DeviceProfile() != 0) {
        items.push_back({QStringLiteral("  Modul parameters"), 3});
        for (int axis = 1; axis <= deviceModul_.AxesNum; ++axis)
            items.push_back({QStringLiteral("  Axis%1 parameters").arg(axis), 3 + axis});
    }
    return items;
}

ComCommands::ComCommands(const shell::CommData& workspace, shell::CommData& device,
                         const shell::ModulData& deviceModul, const NodeConnection& connection)
    : clock([] { return QDateTime::currentDateTime(); }),
      showStatus([](const QString& text) { shell::SetStatusText(text); }),
      workspace_(workspace),
      device_(device),
      deviceModul_(deviceModul),
      connection_(connection)
{
}

void ComCommands::status(const QString& text) const
{
    if (showStatus)
        showStatus(text);
}

void ComCommands::SendCOBIDBtn_Click(int tab)
{
    // Offline there is nothing to write to, so the click has no effect.
    if (!connection_.Online())
        return;
    const shell::CommData& w = workspace_;
    shell::CommData& d = device_;
    const bool knownModule = connection_.DeviceProfile() != 0;
    switch (tab) {
    case TabNodeGuarding:
        comm::WriteObject(NodeGuardingKey, w.NodeGuardingID, &d.NodeGuardingID);
        break;
    case TabEmergency:
        comm::WriteObject(EmergencyKey, w.COBIDEmergencyMes, &d.COBIDEmergencyMes);
        break;
    case TabSdo:
        for (int i = 0; i < 2; ++i) {
            const auto row = static_cast<std::size_t>(i);
            // A known module is tried for both SDOs whatever count it reports; the entry counts
            // below still decide what is written.
            if (!(i < d.NumOfServerSdos || knownModule))
                continue;
            const std::int32_t key = ServerSdoKey + 0x100 * i;
            // One entry means just the client-to-server COB-ID exists, two or more mean both do.
            // For the second SDO the keys are 0x120101 and 0x120102.
            if (d.ServerSdoPar[row].NumOfSupEntries > 0)
                comm::WriteObject(key, w.ServerSdoPar[row].COBIDClientToServer,
                                  &d.ServerSdoPar[row].COBIDClientToServer);
            if (d.ServerSdoPar[row].NumOfSupEntries > 1)
                comm::WriteObject(key + 1, w.ServerSdoPar[row].COBIDServertoClient,
                                  &d.ServerSdoPar[row].COBIDServertoClient);
        }
        break;
    case TabRxPdo:
        sendRoute(comm::Route::Commands, w.ReceivePdo, d, knownModule);
        break;
    case TabTxPdo:
        sendRoute(comm::Route::Replies, w.TransmitPdo, d, knownModule);
        break;
    default:   // the store and restore page has no COB-IDs
        break;
    }
}

void ComCommands::store(std::int32_t signatureKey)
{
    // Checked before anything is written, so a refused store leaves the device's date and time
    // stamp untouched.
    if (const std::vector<int> axes = comm::protectionOffAxesStoredBy(signatureKey); !axes.empty()) {
        comm::refuseStoreWithProtectionOff(axes);
        return;
    }
    shell::CommData& d = device_;
    // Read once, so that date and time belong to the same moment even around midnight.
    const QDateTime now = clock();
    // The stamp has to reach the device before the signature starts the storing, or the stored set
    // would carry the previous one. The chain stops at the first failure: if the date or time
    // cannot be written, no store is triggered and no success is reported.
    if (comm::WriteObject(ConfigDateKey, ConfigDateOf(now.date()), &d.ConfigDate) == 0
        && comm::WriteObject(ConfigTimeKey, ConfigTimeOf(now.time()), &d.ConfigTime) == 0
        && comm::WriteObject(signatureKey, SaveSignature, SignatureTimeout) == 0)
        status(QStringLiteral("Parameter stored successfully"));
    // Runs after a failed write too and shows what the device data holds, not the time just read.
    if (showLastStore)
        showLastStore(LastStoreDateText(d.ConfigDate), LastStoreTimeText(d.ConfigTime));
}

// Uses the bare key, which equals code 0, so it does not depend on the entry chosen in the list.
void ComCommands::StoreAllBtn_Click() { store(StoreKey); }

void ComCommands::StoreBtn_Click() { store(StoreKey + StoreRestorePar); }

void ComCommands::RestoreBtn_Click()
{
    // The signature goes to the entry of the group last chosen in the list; with code 2 that is
    // RestoreKey + 2. Success alone is reported here.
    if (comm::WriteObject(RestoreKey + StoreRestorePar, LoadSignature, SignatureTimeout) == 0)
        status(QStringLiteral("Parameter restored successfully"));
}

std::optional<StoreRestoreButtons> ComCommands::StoreRestoreCbo_Click(int code)
{
    // Remembered before the switch, so module and axis codes take effect for the next store or
    // restore even though they return no button states.
    StoreRestorePar = static_cast<std::int16_t>(code);
    const shell::CommData& d = device_;
    switch (code) {
    case 0: return StoreRestoreButtons{d.SaveAll != 0, d.RestoreAll != 0};
    case 1: return StoreRestoreButtons{d.SaveCom != 0, d.RestoreCom != 0};
    case 2: return StoreRestoreButtons{d.SaveApp != 0, d.RestoreApp != 0};
    default: return std::nullopt;   // module and axes: both buttons as they were
    }
}

} // namespace korvane::parameters
