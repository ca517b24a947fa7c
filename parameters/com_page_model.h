#pragma once
// The communication window's parameter pages without their widgets: which
// workspace field each box edits, what typing, a flag box, leaving a box and
// a default button do to the workspace, and what each box shows. The window
// moves texts and box states between its controls and this model.
//
// Edits change only the workspace. Showing a field reads it; the only
// writes a refresh makes are the ones named below (the 29-bit mark of a
// long identifier, a transmission type the list does not offer).

#include "parameters/cob_id_fields.h"
#include "shell/core/workspace_data.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace korvane::parameters {

// The check boxes beside a COB-ID text, each on the field of that text.
enum class FlagBox {
    Format,         // the 11-bit box of every COB-ID field
    Valid,          // node guarding, the PDOs, and one box for both COB-IDs of the second server SDO
    ConsumeSync,    // the emergency's bit 31, set when ticked
    GenerateSync,   // the emergency's bit 30, set when ticked
};

// A COB-ID text box with its 11-bit box.
struct CobIdView {
    QString text;
    bool formatChecked = false;
    bool formatEnabled = false;
};

// A PDO row's transmission-type list.
struct TypeListView {
    std::vector<TransmissionType> offered;
    int selected = -1;   // -1 only when nothing is offered
};

class ComPageModel {
public:
    ComPageModel(shell::CommData& workspace, const shell::CommData& device, bool& workspaceChanged);

    // The records the page edits and compares with.
    const shell::CommData& workspace() const { return workspace_; }
    const shell::CommData& device() const { return device_; }

    // Typing into a COB-ID box: the identifier is replaced, the flags stay,
    // the format rule sets bit 29. The text itself stays as typed.
    CobIdTextResult typeCobId(CobIdField kind, int index, const QString& text);
    // Leaving a COB-ID box (or Enter in it): the text it shows then. Node
    // guarding and the PDOs mark the workspace as changed.
    QString leaveCobId(CobIdField kind, int index);
    // A flag box ticked or unticked; it never marks the workspace.
    void setFlag(FlagBox box, CobIdField kind, int index, bool checked);
    // The default button: the default identifier of the workspace's node
    // with bits 29 to 31 clear (for the second server SDO, bit 31 of its
    // other COB-ID too), then the leaving rule.
    void restoreDefault(CobIdField kind, int index);

    // Typing into a number box: the value clamped to the box's limits.
    void typeNumber(NumberField kind, int index, const QString& text);
    // Leaving a number box: the text it shows then; always marks the workspace.
    QString leaveNumber(NumberField kind, int index);
    // The inhibit time's default button: 0, then the leaving rule.
    void restoreInhibitTimeDefault(int index);
    void chooseType(bool transmit, int index, std::uint8_t code);

    // What a COB-ID box shows. The shown identifier goes through the typing
    // rule once, so a word with an identifier above 2047 gets bit 29.
    CobIdView showCobId(CobIdField kind, int index);
    bool flagChecked(FlagBox box, CobIdField kind, int index) const;
    QString numberText(NumberField kind, int index) const;
    // The types the row's list offers and the one it selects: the
    // workspace's type, or else the first offered, which then replaces it
    // in the workspace.
    TypeListView showTypeList(bool transmit, int index, bool online, std::int32_t deviceProfile);

    // The last open row of the receive [0] and transmit [1] PDOs: all four
    // unless connected to a node of another type, which has its own counts.
    std::array<int, 2> lastOpenPdoRows(bool online, std::int32_t deviceProfile) const;
    bool secondServerSdoOpen(bool online, std::int32_t deviceProfile) const;

    // The device information labels: the device type (profile number, then
    // the upper word as a signed division), node, name, hardware and
    // software version, error register.
    std::array<QString, 6> deviceInformation() const;
    // The first server SDO's two COB-IDs, which the page shows but does not edit.
    std::array<QString, 2> firstServerSdoTexts() const;

    // The status-bar hints: the device image's value and the box's limits.
    QString cobIdHint(CobIdField kind, int index) const;
    QString numberHint(NumberField kind, int index) const;

    static std::int32_t number(const shell::CommData& comm, NumberField kind, int index);

private:
    shell::PdoCommPar& pdo(bool transmit, int index);

    shell::CommData& workspace_;
    const shell::CommData& device_;
    bool& workspaceChanged_;
};

} // namespace korvane::parameters
