#pragma once
// The communication window's connection area without its widgets: connecting
// to the workspace node (SearchDevice), the bus search that fills the node
// list, the node-number entry, the device list, the Offline and Master
// switches and the opening of the emergency decoder.
//
// The node list it fills is comm's; the window hands it the one it was given.
// The window owns one NodeConnection for its whole life, sets the hooks below
// and runs the handlers from its controls. Every question and message goes
// through the UI service; the status and bit-rate panels through the window
// services, unless a hook replaces them.
//
// Node numbers are used only in 1..MaxNodeNumber(): 0 or a number out of range
// is no node and is never probed, listed or connected.
//
// A connection and a bus search let window events run while they wait for the
// bus. An event that would connect or search again meanwhile (the window's
// second activation, the node box, the Offline switch, Receive) does not: the
// bit-rate detection and the probes it would start in the middle of the
// running ones would leave the adapter at one rate and report another.

#include "comm/comm_state.h"
#include "comm/node_list.h"
#include "monitor/configuration_word_reads.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace korvane::parameters {

// What a button shows and what its hover writes into the status panel.
struct ButtonTexts {
    QString caption;
    QString toolTip;
    QString tag;
    bool operator==(const ButtonTexts&) const = default;
};

// SearchAllBtn while no search runs ("&Search all devices") and while one
// runs ("&Stop search").
ButtonTexts SearchButtonIdle();
ButtonTexts SearchButtonStop();

// The highest node number searched and connected: MaxNumOfNodes, 1 to 127.
int MaxNodeNumber();
// 1..MaxNodeNumber().
bool ValidNodeNumber(std::int64_t node);

// The hover text of the node-number box: "Device NODE: <n>  Limit: 1 - 127",
// with the device node of `model`.
QString NodeIdHint(const shell::ModelData& model);

class NodeConnection {
public:
    // Connects the workspace node of `model` with `shared`'s flags and
    // settings, shows the bit rate it finds in `comSetup` and forgets the
    // I/O words `reads` knows when it connects.
    NodeConnection(comm::NodeList& nodes, shell::ModelData& model, shell::SharedState& shared,
                   comm::ComSetup& comSetup, monitor::ConfigurationWordReads& reads);

    // The list the search and the connections fill.
    const comm::NodeList& nodes() const { return nodes_; }

    // What the window does for the rules; unset ones are skipped.
    std::function<void()> refreshForm;                          // Refresh_Form
    std::function<void(const ButtonTexts&)> showSearchButton;   // SearchAllBtn caption, tool tip, tag
    std::function<void(bool)> enableSearchButton;               // SearchAllBtn enabled
    // IDTxt shows this text (without running its change handler).
    std::function<void(const QString&)> showNodeText;
    // OfflineChk shows this (without running its click handler).
    std::function<void(bool)> showOffline;
    // Gives the focus back to the communication window (after opening the decoder).
    std::function<void()> focusWindow;
    // Status-bar panels "Status" and "Baudrate"; preset to the window services.
    std::function<void(const QString&)> showStatus;
    std::function<void(const QString&)> showBaudrateText;

    // Connects to WorkspaceComm.NodeID: bit rate, probe, node list entry,
    // Online, OpenCan, upload, and, unless `withoutquestion`, the question
    // "Would you actualize workspace?". Does nothing while Offline. A failed
    // OpenCan leaves Online false. A node number out of range is refused
    // without touching the bus: not connected, Online false. The module's
    // digital I/O words count as unknown until the poll reads them again.
    void SearchDevice(bool withoutquestion = false);

    // The search button. A search moves the adapter from node to node, so it
    // starts only when shell::MayMoveConnection lets it. While a search runs (a second click reaching it
    // through the probe's event processing) it only stops the search after the
    // node in hand; while a connection runs it does nothing. Otherwise it probes nodes 1..MaxNodeNumber() into the node
    // list, writes the progress into the status panel, and at the end reopens
    // the adapter for the workspace node when that node was connected (else
    // Online becomes false).
    void SearchAllBtn_Click();
    bool Searching() const { return searching_; }

    // The connection as the window shows it: connected, the connected
    // module's profile (0 for a node of another type), the program guarding
    // the node.
    bool Online() const;
    std::int32_t DeviceProfile() const;
    bool Master() const;

    // IDTxt's change handler: the text the box should show (the leading
    // number clamped to 0..MaxNodeNumber(); an empty text stays empty and
    // changes nothing). Sets WorkspaceComm.NodeID and WorkspaceChanged.
    QString IDTxt_Change(const QString& text);
    // Leaving the node-number box: shows the number, connects when the node is
    // not the connected one (and not offline), checks the device clock, then
    // clears Online until the next poll; always sets WorkspaceChanged. A
    // connection to another node first takes the windows that drive the
    // device through their closing steps (shell::MayMoveConnection); when
    // that is cancelled or refused, the node number, its text and the changed
    // flag are put back as they were before the box's edit began (when
    // something else has changed them since its last keystroke, the edit has
    // ended and they stay as they are). So are they when reconnecting the
    // same node would search the bit rate away from the one those windows
    // drive at, and their closing is cancelled.
    void IDTxt_LostFocus();
    // The node box lost the focus, left or not (another window, a menu): its
    // edit has ended, and a later leave puts back nothing of it.
    void EndNodeEdit() { nodeEdit_.reset(); }

    // Set by the window's Refresh_Form around its selections in the list and by
    // a key other than Enter; the next click only clears it.
    bool SkipDeviceListClick = false;
    // A click on the device list; selectedNode is the data value of the
    // selected entry, 0 when nothing is selected or the list is empty.
    void AllDevicesCbo_Click(int selectedNode);
    // After the window's arrow-key navigation: Enter (13) clicks, any other
    // key sets SkipDeviceListClick.
    void AllDevicesCbo_KeyDown(int keyCode, int selectedNode);

    // Empties the node list (entries 0..MaxNodeNumber()) and refreshes.
    void ClearDeviceListBtn_Click();
    // value 0 or 1: Offline := value; 1 disables the search button, 0 enables it and connects.
    void OfflineChk_Click(int value);
    // Master := checked; the adapter is opened again (the guarding object's mode).
    void MasterChk_Click(bool checked);
    // Opens the emergency decoder below the window (positions in twips) when it
    // is not loaded, focuses it, then gives the focus back (focusWindow).
    void InterpretBtn_Click(std::int32_t windowLeft, std::int32_t windowTop, std::int32_t windowHeight);

private:
    void status(const QString& text) const;
    void refresh() const;
    void showBaudrate(std::int16_t rate) const;
    // OpenCan for the node in the adapter; Online false when it fails.
    bool openOrGoOffline() const;
    // SearchDevice without the guard. False when the rate search would have
    // left the rate that windows drive axes at and their closing was
    // cancelled or refused: then nothing changed.
    bool connect(bool withoutquestion);
    // Connects the way the options ask (actualized without a question, or
    // asked), then checks the device clock; nothing while a connection or a
    // search runs. False as connect.
    bool connectWorkspaceNode();

    comm::NodeList& nodes_;
    shell::ModelData& model_;
    shell::SharedState& shared_;
    comm::ComSetup& comSetup_;
    monitor::ConfigurationWordReads& reads_;
    bool searching_ = false;
    // A connection or a bus search is running.
    bool busy_ = false;
    // The workspace's node and changed flag, which the node box writes on
    // each keystroke and a connection cancelled when the box is left puts back.
    struct NodeState {
        std::int32_t node = 0;
        bool workspaceChanged = false;
        bool operator==(const NodeState&) const = default;
    };
    NodeState nodeState() const;
    // An edit of the node box since it was last left: the state before its
    // first keystroke and the state its last keystroke left. Anything else
    // that has changed the state since (a load, a save, an actualize, another
    // connection) ends the edit: what it kept is no longer what to put back.
    struct NodeEdit {
        NodeState before;
        NodeState left;
    };
    std::optional<NodeEdit> nodeEdit_;
};

} // namespace korvane::parameters
