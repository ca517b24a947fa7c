/*
 * Reads the node's guarding answer and turns it into the state shown on the panel and shared as
 * NodeState. Each call takes one of four paths: an answer, offline, not guarded, or no news yet.
 * The last reported state and node are kept, so the panel is written on a change and not on every
 * call.
 */
#include "monitor/node_state.h"

#include "comm/can_messages.h"
#include "comm/nmt_send.h"
#include "shell/ui/window_services.h"

#include <array>
#include <utility>

namespace korvane::monitor {

namespace {

// Bit 7 of a guarding answer alternates from one answer to the next, so it is masked off: 0x85 and
// 0x05 both mean state 5, operational.
constexpr std::uint8_t ToggleBitMask = 0x7F;

} // namespace

QString nodeStateText(std::int32_t node, std::uint8_t state)
{
    static const std::array<std::pair<std::uint8_t, const char*>, 7> texts{{
        {0, ": Restart      (reset)"},
        {1, ": Disconnected (boot)"},
        {2, ": Connecting   (boot)"},
        {3, ": Preparing    (init)"},
        {4, ": Prepared     (stop)"},
        {5, ": Operational  (start)"},
        {127, ": Pre-Operational"},
    }};
    for (const auto& [s, text] : texts)
        if (s == state)
            return QStringLiteral("NODE ") + QString::number(node) + QLatin1String(text);
    return {};
}

std::uint8_t NodeStateMonitor::ShowNodeState()
{
    shell::SharedState& s = shared_;
    const std::int32_t node = model_.WorkspaceComm.NodeID;
    std::int16_t r = 0;
    std::uint8_t buffer[8]{};
    // With the Offline setting nothing is read and r stays 0, which counts as no answer.
    if (!s.Settings.Offline)
        r = comm::ReadCanObject(comm::ObjGuarding, buffer);
    bool reported = true;
    // Its guarding answers never carry state 0: that is the boot-up message.
    if (r > 0 && (buffer[0] & ToggleBitMask) == 0)
        bootUp_ = true;

    if (r > 0 && s.Online) {
        const auto state = static_cast<std::uint8_t>(buffer[0] & ToggleBitMask);
        // The node is compared too, so that choosing another node in the same state still renews
        // the number in the text.
        if (state != lastGuardState_ || node != lastGuardNode_) {
            const QString text = nodeStateText(node, state);
            // A state without a text keeps the previous panel text, but still becomes the last
            // state.
            showPanel(text.isEmpty() ? panelText_ : text, true);
            guardMissCount_ = 0;
            lastGuardState_ = state;
            lastGuardNode_ = static_cast<std::uint8_t>(node & 0xFF);
        }
    } else if ((guardMissCount_ > 1 && r < 0) || !s.Online) {
        if (lastGuardState_ != NodeStateOffline)
            showPanel(QStringLiteral("No Device: Offline"), false);
        lastGuardState_ = NodeStateOffline;
    } else if (guardMissCount_ > 1 && r == 0 && s.Master == 0) {
        if (lastGuardState_ != NodeStateNotGuarded)
            showPanel(QStringLiteral("No Node Guarding by PLC"), true);
        lastGuardState_ = NodeStateNotGuarded;
    } else {
        ++guardMissCount_;
        reported = false;   // no new answer: the state shown is an old one
    }
    s.NodeState = lastGuardState_;
    // The windows that took the node as leaving operational follow its state again.
    if (reported)
        comm::nmtWindows().NodeStateShown();
    return lastGuardState_;
}

void NodeStateMonitor::showPanel(const QString& text, bool enabled)
{
    // Kept even when there are no window services, because an answer with an unknown state shows
    // this text again.
    panelText_ = text;
    panelEnabled_ = enabled;
    if (shell::WindowServices* w = shell::windowServices())
        w->SetNodeStateText(text, enabled);
}

} // namespace korvane::monitor
