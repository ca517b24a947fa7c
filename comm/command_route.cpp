/*
 * Decides whether an axis may be switched on by comparing the COB-IDs read from the module with
 * the identifiers the program uses, and finds COB-IDs that belong to another node's axis.
 * CommandRouteRefusal() checks the axis's set object, then its receive PDO, then its transmit PDO
 * through replyRouteRefusal(), and stops at the first failure with a text. COB-IDs that were read
 * go into the device image before they are judged, so the image follows the node even when the
 * axis is refused. OtherNodesIdentifierLines() lists the clashes that
 * MayTakeOtherNodesIdentifiers() then asks the user about.
 */
#include "comm/command_route.h"

#include "comm/can_adapter.h"
#include "comm/comm_state.h"
#include "comm/single_object.h"
#include "shell/core/cob_id.h"
#include "shell/core/object_key.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/ui_service.h"

namespace korvane::comm {

namespace {

constexpr std::int32_t LastNodeId = 127;

// The types a module sends by itself (asynchronous); the others wait for a SYNC or a remote request.
constexpr std::uint8_t FirstAsynchronousType = 254;

QString hexId(std::int32_t id) { return shell::FormatHex(id, 0, {}, QStringLiteral("h")); }

// The axis's replies leave by its transmit PDO: on another COB-ID they miss
// the window, which then shows the axis neither on nor off.
std::optional<QString> replyRouteRefusal(int axis, std::int16_t replyObject)
{
    const tCANobj& record = adapter().CanObjectTable.at(static_cast<std::size_t>(replyObject));
    const auto readOn = static_cast<std::int32_t>(record.id);
    std::int32_t cobId = 0;
    std::uint8_t type = 0;
    // For axis 2, the third, the keys are 0x180201 and 0x180202. The type is read only after the
    // COB-ID came through, and a failure of either leaves the image as it was.
    if (ReadObject(TransmitPdoCobIdKey + 0x100 * axis, cobId) != 0
        || ReadObject(TransmitPdoTypeKey + 0x100 * axis, type) != 0)
        return QStringLiteral("Axis %1 is not switched on: its transmit PDO could not be read.\r"
                              "The replies are read on %2.")
            .arg(axis + 1)
            .arg(hexId(readOn));
    KeepPdoCobId({Route::Replies, axis}, cobId);
    KeepTransmitPdoType(axis, type);
    // ValidStandardId() yields an empty optional for an invalid COB-ID, and that is unequal to any
    // number, so an invalid one is refused here too.
    if (shell::ValidStandardId(cobId) != readOn)
        return QStringLiteral("Axis %1 is not switched on: its transmit PDO has the COB-ID %2,\r"
                              "the replies are read on %3.")
            .arg(axis + 1)
            .arg(hexId(cobId))
            .arg(hexId(readOn));
    if (type < FirstAsynchronousType)
        return QStringLiteral("Axis %1 is not switched on: its transmit PDO has the transmission type %2,\r"
                              "only 254 and 255 send the replies by themselves.")
            .arg(axis + 1)
            .arg(type);
    return std::nullopt;
}

} // namespace

std::optional<RoutePdo> RoutePdoOfKey(std::int32_t key)
{
    for (int pdo = 0; pdo < WrittenPdos; ++pdo) {
        // The mask drops the top byte, so only index and sub-index are compared. 0x140201 gives
        // Commands with pdo 2, while 0x140401 lies past the four written PDOs and gives nothing.
        if ((key & 0xFFFFFF) == ReceivePdoCobIdKey + 0x100 * pdo)
            return RoutePdo{Route::Commands, pdo};
        if ((key & 0xFFFFFF) == TransmitPdoCobIdKey + 0x100 * pdo)
            return RoutePdo{Route::Replies, pdo};
    }
    return std::nullopt;
}

void KeepPdoCobId(RoutePdo pdo, std::int32_t cobId)
{
    shell::CommData& device = commState().model().DeviceComm;
    auto& pdos = pdo.route == Route::Commands ? device.ReceivePdo : device.TransmitPdo;
    shell::PdoCommPar& kept = pdos.at(static_cast<std::size_t>(pdo.pdo));
    // The image may hold another node's upload, which this answer must not alter. The COB-ID is
    // sub-index 1, hence at least one supported entry.
    if (device.NodeID == adapter().CanNodeId && kept.NumOfSupportedEntries >= 1)
        kept.COBIDusedByPDO = cobId;
}

void KeepTransmitPdoType(int pdo, std::uint8_t type)
{
    shell::CommData& device = commState().model().DeviceComm;
    shell::PdoCommPar& kept = device.TransmitPdo.at(static_cast<std::size_t>(pdo));
    // The transmission type is sub-index 2, so the PDO must have at least two supported entries.
    if (device.NodeID == adapter().CanNodeId && kept.NumOfSupportedEntries >= 2)
        kept.TransmissionType = type;
}

std::optional<QString> CommandRouteRefusal(int axis, std::int16_t commandObject, std::int16_t replyObject)
{
    const tCANobj& record = adapter().CanObjectTable.at(static_cast<std::size_t>(commandObject));
    const auto sentOn = static_cast<std::int32_t>(record.id);
    const QString sent = hexId(sentOn);
    // A module with fewer axes still answers for the receive PDOs of the
    // missing ones, and its axes number is written by Send: only the axis's
    // own objects show that it is there to take the commands.
    std::uint8_t setEntries = 0;
    if (ReadObject(shell::axisKey(shell::AxisSetKey, axis), setEntries) != 0)
        return QStringLiteral("Axis %1 is not switched on: its set parameters could not be read from the module.")
            .arg(axis + 1);
    std::int32_t cobId = 0;
    if (ReadObject(ReceivePdoCobIdKey + 0x100 * axis, cobId) != 0)
        return QStringLiteral("Axis %1 is not switched on: the COB-ID of its receive PDO could not be read.\r"
                              "The commands are sent on %2.")
            .arg(axis + 1)
            .arg(sent);
    // Stored before the comparison, so that a refused axis still leaves the COB-ID found on the
    // node in the image.
    KeepPdoCobId({Route::Commands, axis}, cobId);
    if (shell::ValidStandardId(cobId) != sentOn)
        return QStringLiteral("Axis %1 is not switched on: its receive PDO has the COB-ID %2,\r"
                              "the commands are sent on %3.")
            .arg(axis + 1)
            .arg(hexId(cobId))
            .arg(sent);
    return replyRouteRefusal(axis, replyObject);
}

QStringList OtherNodesIdentifierLines(RoutePdo pdo, std::int32_t cobId, std::int32_t ownNode)
{
    QStringList lines;
    const std::optional<std::int32_t> id = shell::ValidStandardId(cobId);
    if (!id)
        return lines;
    const bool commands = pdo.route == Route::Commands;
    const std::int32_t first = commands ? 0x200 : 0x180;
    for (int axis = 0; axis < AxisCommandPdos; ++axis) {
        // For a command COB-ID of 0x305, axis 0 gives 261, axis 1 gives 5 and axis 2 a negative
        // number, so it is axis 2 of node 5 in the text, which counts from 1. The bases lie 256
        // apart and node IDs end at 127, so at most one axis matches.
        const std::int32_t node = *id - (first + 0x100 * axis);
        if (node >= 1 && node <= LastNodeId && node != ownNode)
            lines << QStringLiteral("%1 PDO %2: COB-ID %3h is the %4 identifier of axis %5 of node %6.")
                         .arg(commands ? QStringLiteral("Receive") : QStringLiteral("Transmit"))
                         .arg(pdo.pdo + 1)
                         .arg(shell::FormatHex(*id))
                         .arg(commands ? QStringLiteral("command") : QStringLiteral("reply"))
                         .arg(axis + 1)
                         .arg(node);
    }
    return lines;
}

bool MayTakeOtherNodesIdentifiers(Route route, const QStringList& lines)
{
    if (lines.isEmpty())
        return true;
    const QString text = lines.join(QLatin1Char('\r'))
                         + (route == Route::Commands
                                ? QStringLiteral("\rThis node would act on the commands meant for the other node.")
                                : QStringLiteral("\rThe program would take this node's replies for the other node's."))
                         + QStringLiteral("\r\rSend the COB-IDs anyway?");
    // Any answer other than Yes keeps the COB-IDs from being sent.
    return shell::showMessage(text, QStringLiteral("Send COB-ID values"), shell::MsgIcon::Exclamation,
                              shell::MsgButtons::YesNo)
           == shell::MsgResult::Yes;
}

} // namespace korvane::comm
