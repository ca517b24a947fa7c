// Writing the communication window's controls from the workspace. They are
// written under the showing flag, so no edit handler of a box runs.
#include "parameters/windows/com_window.h"

#include "comm/node_list.h"
#include "monitor/compare_marks.h"
#include "shell/core/neighbour_services.h"
#include "shell/core/runtime_error_numbers.h"
#include "shell/core/shared_procedures.h"
#include "shell/ui/color_code.h"
#include "shell/ui/set_and_run.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

#include <stdexcept>

namespace korvane::parameters {

// Puts one identifier row on screen. page_ supplies the text and the state of the format box; the
// row's remaining flag boxes are then asked for one by one.
void VOKComFrm::showCobId(const CobIdBox& box)
{
    // The rollback restores the value found on entry, so a call made from Refresh_Form leaves the
    // flag raised for the rest of the refresh.
    const QScopedValueRollback<bool> showing(showing_, true);
    const CobIdView view = page_.showCobId(box.kind, box.index);
    box.text->setText(view.text);
    showFormat(box, view.formatChecked, view.formatEnabled);
    // Format is left out because showFormat has just written it. A flag box belongs to this row
    // only if both its kind and its index match.
    for (const FlagBoxControl& flag : flagBoxes_)
        if (flag.kind == box.kind && flag.index == box.index && flag.box != FlagBox::Format)
            flag.control->setChecked(page_.flagChecked(flag.box, flag.kind, flag.index));
}

void VOKComFrm::showFormat(const CobIdBox& box, bool checked, bool enabled)
{
    const QScopedValueRollback<bool> showing(showing_, true);
    box.bitBox->setChecked(checked);
    box.bitBox->setEnabled(enabled);
}

void VOKComFrm::showNumber(const NumberBox& box)
{
    showText(box.text, page_.numberText(box.kind, box.index));
}

void VOKComFrm::showText(QLineEdit* box, const QString& text)
{
    const QScopedValueRollback<bool> showing(showing_, true);
    box->setText(text);
}

// The bool doubles as the array index: false picks PdoTypeCbo[0], true PdoTypeCbo[1]. Each item
// carries its type code as data, while view.selected is a position in the list, so the items must
// be added in the order of view.offered.
void VOKComFrm::showTypeList(bool transmit, int index)
{
    const TypeListView view = page_.showTypeList(transmit, index, connection_.Online(), connection_.DeviceProfile());
    QComboBox* list = PdoTypeCbo[transmit][static_cast<std::size_t>(index)];
    list->clear();
    for (const TransmissionType& type : view.offered)
        list->addItem(type.text, type.code);
    list->setCurrentIndex(view.selected);
}

// A mark finds its control by the name in namedControls_. A negative index means the bare name;
// otherwise the index is appended, so control "PdoTxt" with index 2 looks up "PdoTxt(2)". Marks
// without an entry in the map are passed over.
void VOKComFrm::PaintCompareColors()
{
    const auto marks = monitor::CommunicationMarks(page_.workspace(), page_.device(), connection_.Online());
    for (const monitor::ControlMark& mark : marks) {
        const QString name =
            mark.index < 0 ? mark.control : QStringLiteral("%1(%2)").arg(mark.control).arg(mark.index);
        if (const auto control = namedControls_.find(name); control != namedControls_.end())
            shell::PaintBackground(*control->second, mark.color);
    }
}

// Keeps one failing step from ending the whole refresh: the exception abandons the rest of that
// step, one error entry is recorded, and the caller goes on with the next step. Exceptions not
// derived from std::exception still pass through.
void VOKComFrm::refreshStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception&) {
        shell::sdoErrorServices().AddSdoError(0, 0, -1, 1, 0, shell::InvalidProcedureCall);
    }
}

// Controls are grouped into steps that fail independently, so a new control belongs in the step
// whose data it shares. The flag is raised once out here and stays up across all steps, including
// the helpers that raise it again.
void VOKComFrm::Refresh_Form()
{
    const QScopedValueRollback<bool> showing(showing_, true);
    const shell::CommData& ws = page_.workspace();
    const shell::CommData& dev = page_.device();
    const comm::NodeList& devices = connection_.nodes();

    refreshStep([&] { MasterChk->setChecked(connection_.Master()); });
    refreshStep([&] { DeviceNoLbl->setText(QString::number(devices.count())); });
    refreshStep([&] {
        {
            // The inner scope limits the blocking to the clearing; signals are back on before
            // select runs.
            const QSignalBlocker quiet(AllDevicesCbo);
            AllDevicesCbo->clear();
        }
        // SkipDeviceListClick is up only around this selection, which marks it for
        // AllDevicesCbo_Click as made by the refresh and not by the user.
        const auto select = [&](int index) {
            connection_.SkipDeviceListClick = true;
            shell::setValueAndRun(*AllDevicesCbo, index, [this](int) { AllDevicesCbo_Click(); });
            connection_.SkipDeviceListClick = false;
        };
        // With an empty node list the box is disabled and holds one placeholder with data 0. The
        // return leaves only this step; the later ones still run.
        if (devices.count() == 0) {
            AllDevicesCbo->setEnabled(false);
            {
                const QSignalBlocker quiet(AllDevicesCbo);
                AllDevicesCbo->addItem(QStringLiteral("No Device connected"), 0);
            }
            select(0);
            return;
        }
        AllDevicesCbo->setEnabled(true);
        {
            const QSignalBlocker quiet(AllDevicesCbo);
            // The node number goes in as item data because rows and numbers differ: with nodes 2
            // and 5 listed, row 0 carries 2 and row 1 carries 5.
            for (int n = 0; n <= MaxNodeNumber(); ++n)
                if (devices.listed(n))
                    AllDevicesCbo->addItem(devices.entry(n), n);
            // Qt makes the first item added to an empty combo box current. Undoing that makes
            // selecting row 0 below a real change, and leaves the box without a selection if the
            // workspace's node is not listed.
            AllDevicesCbo->setCurrentIndex(-1);
        }
        // Searches by item data, not by row: in the example above, NodeID 5 selects row 1.
        for (int i = 0; i < devices.count() && i < AllDevicesCbo->count(); ++i) {
            if (AllDevicesCbo->itemData(i).toInt() == ws.NodeID) {
                select(i);
                break;
            }
        }
    });
    refreshStep([&] { ClearDeviceListBtn->setEnabled(devices.count() > 1); });
    refreshStep([&] {
        const std::array<QString, 6> texts = page_.deviceInformation();
        for (std::size_t i = 0; i < texts.size(); ++i)
            DeviceInfoLbl[i]->setText(texts[i]);
    });
    refreshStep([&] { IDTxt->setText(QString::number(ws.NodeID)); });
    refreshStep([&] {
        showNumber(numberBox(NumberField::GuardTime));
        showNumber(numberBox(NumberField::LifeTimeFactor));
        showCobId(cobIdBox(CobIdField::NodeGuarding));
    });
    refreshStep([&] {
        LastAllStoreDateLbl->setText(LastStoreDateText(dev.ConfigDate));
        LastAllStoreTimeLbl->setText(LastStoreTimeText(dev.ConfigTime));
    });
    refreshStep([&] { refreshStoreRestore(); });
    refreshStep([&] { showCobId(cobIdBox(CobIdField::Emergency)); });
    refreshStep([&] {
        const std::array<QString, 2> texts = page_.firstServerSdoTexts();
        COBIDLbl[0]->setText(texts[0]);
        COBIDLbl[1]->setText(texts[1]);
        showCobId(cobIdBox(CobIdField::SdoClientToServer));
        showCobId(cobIdBox(CobIdField::SdoServerToClient));
    });
    refreshStep([&] {
        // Stays after the step above: showCobId also sets an enabled state through showFormat, and
        // where both reach the same bit box the later call decides.
        const bool enabled = page_.secondServerSdoOpen(connection_.Online(), connection_.DeviceProfile());
        for (QWidget* w : std::initializer_list<QWidget*>{COBIDTxt[0], COBIDTxt[1], SDOClientServerBitChk,
                                                          SDOServerClientBitChk, SDOServerValidChk,
                                                          COBIDDefaultValuesBtn[0], COBIDDefaultValuesBtn[1]})
            w->setEnabled(enabled);
    });
    refreshStep([&] { refreshPdoRows(); });
}

// Sets up the store and restore controls from what the device supports. Offline, or with no store
// sub-index supported, all four are disabled and the list keeps its old items.
void VOKComFrm::refreshStoreRestore()
{
    const shell::CommData& dev = page_.device();
    if (dev.StoreLargestSupSubIndex == 0 || !connection_.Online()) {
        for (QWidget* w : std::initializer_list<QWidget*>{StoreRestoreCbo, StoreBtn, RestoreBtn, StoreAllBtn})
            w->setEnabled(false);
        return;
    }
    StoreBtn->setEnabled(true);
    StoreAllBtn->setEnabled(true);
    StoreRestoreCbo->setEnabled(true);
    if (dev.RestoreLargestSupSubIndex > 0)
        RestoreBtn->setEnabled(true);
    const std::vector<StoreRestoreItem> items = commands_.StoreRestoreItems();
    {
        const QSignalBlocker quiet(StoreRestoreCbo);
        StoreRestoreCbo->clear();
        for (const StoreRestoreItem& item : items)
            StoreRestoreCbo->addItem(item.text, item.code);
        // Cancels the automatic choice of the first item, so that the selection at the end starts
        // from none.
        StoreRestoreCbo->setCurrentIndex(-1);
    }
    // An empty list gets a placeholder and is disabled. Returning here also keeps
    // StoreRestoreCbo_Click from running on an entry that has no code.
    if (items.empty()) {
        const QSignalBlocker quiet(StoreRestoreCbo);
        StoreRestoreCbo->addItem(QStringLiteral("No Selection"));
        StoreRestoreCbo->setEnabled(false);
        return;
    }
    // StoreRestorePar is tried first as an item code and then as a row. With codes 1, 3 and 4, a
    // value of 2 matches no code but is a valid row, so row 2 (code 4) is chosen; a value of 5 is
    // neither, and nothing is selected.
    const int par = commands_.StoreRestorePar;
    int index = shell::FindItemData(*StoreRestoreCbo, QVariant(par));
    if (index < 0 && StoreRestoreCbo->count() > par && par >= 0)
        index = par;
    if (index >= 0)
        shell::setValueAndRun(*StoreRestoreCbo, index, [this](int) { StoreRestoreCbo_Click(); });
}

// Works in two passes: first every row is enabled or disabled, then the open rows are filled.
// Filling comes second because showCobId sets the enabled state of its format box itself.
void VOKComFrm::refreshPdoRows()
{
    const std::array<int, 2> lastOpen = page_.lastOpenPdoRows(connection_.Online(), connection_.DeviceProfile());
    for (int t = 0; t < 2; ++t) {
        for (int i = 0; i < 4; ++i) {
            const auto n = static_cast<std::size_t>(i);
            // lastOpen holds a row index, not a count: 1 opens rows 0 and 1, and -1 would open
            // none and leave the second pass nothing to fill.
            const bool enabled = i <= lastOpen[static_cast<std::size_t>(t)];
            for (QWidget* w : std::initializer_list<QWidget*>{PdoTxt[t][n], Pdo11BitChk[t][n], Pdo11ValidChk[t][n],
                                                              PdoDefaultBtn[t][n], PdoTypeCbo[t][n]})
                w->setEnabled(enabled);
            // Inhibit times exist for the transmit direction only, hence one array without a
            // direction index.
            if (t == 1) {
                InhibitTimeTxt[n]->setEnabled(enabled);
                InhibitTimeDefaultBtn[n]->setEnabled(enabled);
            }
        }
    }
    // Each direction is filled up to its own last open row.
    for (int t = 0; t < 2; ++t) {
        const bool transmit = t == 1;
        for (int i = 0; i <= lastOpen[static_cast<std::size_t>(t)]; ++i) {
            showCobId(cobIdBox(transmit ? CobIdField::TransmitPdo : CobIdField::ReceivePdo, i));
            showTypeList(transmit, i);
            if (transmit)
                showNumber(numberBox(NumberField::InhibitTime, i));
        }
    }
}

} // namespace korvane::parameters
