#pragma once
// The node-ID and bit-rate change without its window: the state check, the
// bit-rate detection and the bus search that fills the device list, the
// node-ID field rule, and the write of object 0x100B with the reset and the
// reconnection that follow it.

#include <QString>

#include <cstdint>
#include <functional>

namespace korvane::comm {

inline constexpr std::int32_t NodeIdBaudKey = 0x100B00;

class NodeIdChange {
public:
    // Where the change shows its progress; unset ones are skipped.
    std::function<void(const QString&)> showStatus;   // status-bar panel "Status"
    std::function<void()> showBaudrate;               // status-bar panel "Baudrate"
    std::function<void(int)> showProgress;            // 0 to 100
    // Runs after every probe (window events); false ends the search.
    std::function<bool()> continueSearch;
    // Connects again to the changed node (detection, probe, upload).
    std::function<void()> searchDevice;
    // True while the node is reset after a good write, false after.
    std::function<void(bool)> writing;

    // The highest node-ID searched and accepted: MaxNumOfNodes, at most 127.
    static int MaxNode();
    // The workspace's node-ID, the one the change starts from.
    static int WorkspaceNode();
    // Stopped, operational, unguarded or absent nodes are refused.
    static bool NodeStateAllowsChange();
    // The field rule: the leading number clamped to 1..MaxNode (1 for no number).
    static QString ClampNodeText(const QString& text);

    // The bus rate in kBaud, 0 (and an error-list entry) when none was found.
    std::int16_t DetectRate();
    // Probes node-IDs 1..MaxNode into the device list; the adapter ends open
    // for the workspace node, also when the search was stopped. False when stopped.
    bool Search();

    // Whether the search may start: it moves the adapter from node to node
    // (shell::MayMoveConnection).
    static bool MaySearch();

    enum class Outcome { IdExists, WriteFailed, Changed, Refused };
    // Writes the new ID and rate index, resets the node and reconnects;
    // Refused, with nothing written, when shell::MayMoveConnection refuses.
    Outcome Apply(int newId, int baudIndex);

    std::int16_t NewBaudrate = 0;

private:
    void status(const QString& text) const;
};

} // namespace korvane::comm
