#pragma once
// The node's NMT state from its node-guarding answers, shown in the main
// window's "OPMODE" panel and published as NodeState. The panel changes only
// when the shown state changes: two passes without a new answer are
// tolerated, the third shows that nobody guards the node (254) or, when the
// guarding object failed, that the node is gone (255).

#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

#include <QString>

#include <cstdint>
#include <utility>

namespace korvane::monitor {

inline constexpr std::uint8_t NodeStateNotGuarded = 254;
inline constexpr std::uint8_t NodeStateOffline = 255;

// The panel text of state `state` of node `node`; empty for a state without a text.
QString nodeStateText(std::int32_t node, std::uint8_t state);

class NodeStateMonitor {
public:
    // The node of `model`'s workspace; the state goes into `shared`.
    NodeStateMonitor(const shell::ModelData& model, shell::SharedState& shared) : model_(model), shared_(shared) {}

    // Reads the guarding object (CAN object 8) unless the program is set
    // offline, updates the panel, stores the state in NodeState and returns it.
    std::uint8_t ShowNodeState();

    // Whether a boot-up message of the node came in since the last call:
    // the module at the node may be another one.
    bool TakeBootUp() { return std::exchange(bootUp_, false); }

    std::uint8_t LastGuardState() const { return lastGuardState_; }
    std::uint8_t GuardMissCount() const { return guardMissCount_; }
    // What the panel shows.
    const QString& panelText() const { return panelText_; }
    bool panelEnabled() const { return panelEnabled_; }

private:
    void showPanel(const QString& text, bool enabled);

    const shell::ModelData& model_;
    shell::SharedState& shared_;
    std::uint8_t guardMissCount_ = 0;   // counts modulo 256
    std::uint8_t lastGuardState_ = 0;
    std::uint8_t lastGuardNode_ = 0;
    QString panelText_;
    bool panelEnabled_ = true;
    bool bootUp_ = false;
};

} // namespace korvane::monitor
