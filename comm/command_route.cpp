#include "comm/command_route.h"

#include "comm/can_adapter.h"
#include "comm/comm_state.h"
#include "comm/single_object.h"
#include "shell/core/cob_id.h"
#include "shell/core/shared_procedures.h"

namespace korvane::comm {

namespace {

// The COB-ID of the axis's receive PDO as the upload of this node left it
// in the device image, else as the node answers now; none when it does not.
std::optional<std::int32_t> receivePdoCobId(int axis)
{
    const shell::CommData& device = commState().model().DeviceComm;
    const shell::PdoCommPar& pdo = device.ReceivePdo.at(static_cast<std::size_t>(axis));
    if (device.NodeID == adapter().CanNodeId && pdo.NumOfSupportedEntries >= 1)
        return pdo.COBIDusedByPDO;
    std::int32_t cobId = 0;
    if (ReadObject(ReceivePdoCobIdKey + 0x100 * axis, cobId) != 0)
        return std::nullopt;
    return cobId;
}

} // namespace

std::optional<QString> CommandRouteRefusal(int axis, std::int16_t object)
{
    const tCANobj& record = adapter().CanObjectTable.at(static_cast<std::size_t>(object));
    const auto sentOn = static_cast<std::int32_t>(record.id);
    const QString sent = shell::FormatHex(sentOn, 0, {}, QStringLiteral("h"));
    const std::optional<std::int32_t> cobId = receivePdoCobId(axis);
    if (!cobId)
        return QStringLiteral("Axis %1 is not switched on: the COB-ID of its receive PDO could not be read.\r"
                              "The commands are sent on %2.")
            .arg(axis + 1)
            .arg(sent);
    if (shell::ValidStandardId(*cobId) == sentOn)
        return std::nullopt;
    return QStringLiteral("Axis %1 is not switched on: its receive PDO has the COB-ID %2,\r"
                          "the commands are sent on %3.")
        .arg(axis + 1)
        .arg(shell::FormatHex(*cobId, 0, {}, QStringLiteral("h")))
        .arg(sent);
}

} // namespace korvane::comm
