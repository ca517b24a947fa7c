#pragma once
// The hardware-definition window without its widgets: the upload of the
// module's file when the window loads, the download, and Send, which resets
// the node, follows it to the definition's node-ID and bit rate, sends the
// workspace, updates the device list, searches the node again and actualizes.
// The local copy of the file lives in the working folder until the session ends.
// Send moves the node's entry in the node list it is given.

#include "comm/node_list.h"
#include "databases/hardware_definition.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"

#include <functional>

namespace korvane::databases {

class HardwareDefinitionSession {
public:
    // Works on `model`'s workspace axes, connected as `shared` says.
    HardwareDefinitionSession(const QString& workFolder, comm::NodeList& nodes, shell::ModelData& model,
                              shell::SharedState& shared);
    // Unload: the local copy and, when empty, its folder go.
    ~HardwareDefinitionSession();
    HardwareDefinitionSession(const HardwareDefinitionSession&) = delete;
    HardwareDefinitionSession& operator=(const HardwareDefinitionSession&) = delete;

    HardwareDefinition definition;
    const QString& DefinitionFilePath() const { return path_; }

    // The type pickers of axis 0..2: a picked type goes into the workspace
    // axis at once; a cleared one leaves the axis the type the device reported.
    void pickDriveType(int axis, const QString& type);
    void pickMotorType(int axis, const QString& type);
    void clearDriveType(int axis);
    void clearMotorType(int axis);

    // Where Send shows its progress (the main window's "Status" panel).
    std::function<void(const QString&)> showStatus;
    // VOKComFrm.SearchDevice(true): bit-rate detection, probe of the
    // workspace node and upload of all parameters, without questions.
    std::function<void()> searchDevice;

    // Form_Load: the upload; false, after its messages, when the window
    // must close again.
    bool Load();
    // Fetches the file from a known module and reads it; false (with the
    // transfer's message when that failed) otherwise. `why` gets the reason
    // a fetched file was refused.
    bool UploadHardwareDefinition(QString* why = nullptr);
    // Writes the definition into the local copy and sends it; false after
    // its message.
    bool DownloadHardwareDefinition();
    // The Send button. True when the sequence ran to its end and the window
    // closes; false when it stopped before anything reached the module's
    // node settings (no module, download failed).
    bool Send();

    // The file's node-ID and bit-rate index that Send switches the program
    // to: only a node 1..127 is taken (0 addresses every node).
    static bool switchesNode(std::int32_t nodeId) { return nodeId >= 1 && nodeId <= 127; }

    static constexpr std::int32_t FileKey = 0x200005;
    static constexpr float TransferTimeout = 15.0f;

private:
    void status(const QString& text) const;

    QString path_;
    comm::NodeList& nodes_;
    shell::ModelData& model_;
    shell::SharedState& shared_;
};

} // namespace korvane::databases
