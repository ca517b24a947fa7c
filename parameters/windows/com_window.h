#pragma once
// VOKComFrm, the communication window: the connection area, the device
// information and six pages of communication-profile parameters with the
// two error histories. It lays out and wires its controls: the connection
// rules, the writing commands and the pages' fields live in the plain
// classes of the parameters folder. Writing a control to show a value runs
// none of its edit handlers.

#include "comm/error_history.h"
#include "comm/node_list.h"
#include "parameters/com_commands.h"
#include "parameters/com_page_model.h"
#include "parameters/error_history_rows.h"
#include "parameters/node_connection.h"
#include "shell/forms/subsystem_forms.h"
#include "shell/ui/child_window.h"

#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QIcon;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWindow;

namespace korvane::parameters {

class VOKComFrm : public shell::ChildWindow, public shell::ComForm {
    Q_OBJECT
public:
    // The window lists the nodes of `nodes` and shows the two error histories
    // of `histories`; it edits `model`'s communication data with `shared`'s
    // flags, shows the bit rate found in `comSetup` and, connecting, makes
    // `reads` forget the I/O words.
    VOKComFrm(comm::NodeList& nodes, comm::ErrorHistories& histories, shell::ModelData& model,
              shell::SharedState& shared, comm::ComSetup& comSetup, monitor::ConfigurationWordReads& reads);

    QWidget* widget() override { return this; }
    bool Active() const override { return loaded(); }
    void Refresh_Form() override;
    void SearchDevice(bool silent) override;
    // Run by the display refresh on every tick.
    void PaintCompareColors() override;
    void RefreshErrorHistories() override;

    std::int16_t& StoreRestorePar() { return commands_.StoreRestorePar; }
    void StoreBtn_Click();

    void Form_Activate();
    void ClearErrorsBtn_Click(int index);
    void ErrorHistoryUpdateBtn_Click();
    void EmergencyErrorGrid_RowSelected(int index);

    // The ring position each data row of a grid shows, top row first.
    std::vector<int> gridPositions(int index) const;
    // The key of the status picture a tab carries; empty for none.
    QString tabPicture(int tab) const;

protected:
    void loading() override { Form_Load(); }
    void activated() override;
    void deactivated() override { HasFocus = false; }
    void unloading() override { Form_Unload(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One of the twelve COB-ID boxes with its 11-bit box.
    struct CobIdBox {
        CobIdField kind;
        int index;
        QLineEdit* text;
        QCheckBox* bitBox;
    };
    // A flag box on the field of a COB-ID box (the 11-bit boxes too).
    struct FlagBoxControl {
        FlagBox box;
        CobIdField kind;
        int index;
        QCheckBox* control;
    };
    struct NumberBox {
        NumberField kind;
        int index;
        QLineEdit* text;
    };

    QWidget* buildConnectionFrame();
    QWidget* buildInformationFrame();
    QWidget* buildServicesFrame();
    QWidget* buildNodeGuardingPage();
    QWidget* buildStorePage();
    QWidget* buildEmergencyPage();
    QWidget* buildSdoPage();
    QWidget* buildPdoPage(bool transmit);

    // The edit handlers of the controls; none runs while the window shows values.
    void onEdit(QLineEdit* box, std::function<void(const QString&)> change);
    void onEdit(QAbstractButton* box, std::function<void(bool)> click);

    QLineEdit* textBox(const QString& name, const QString& toolTip = {});
    QCheckBox* checkBox(const QString& name, const QString& toolTip);
    QCheckBox* flagBox(const QString& name, const QString& toolTip, FlagBox box, CobIdField kind, int index = 0);
    CobIdBox& addCobIdBox(CobIdField kind, int index, QLineEdit* text, QCheckBox* bitBox);
    void addNumberBox(NumberField kind, int index, QLineEdit* text);
    QPushButton* defaultButton(const QString& name, const QString& toolTip, std::function<void()> click);
    QTableWidget* errorGrid(int index);
    QWidget* picture(const QString& name, QCheckBox* box);

    // Handlers of the field boxes.
    void cobIdChange(const CobIdBox& box);
    void cobIdLostFocus(const CobIdBox& box);
    void cobIdDefault(const CobIdBox& box);
    void numberLostFocus(const NumberBox& box);
    void inhibitTimeDefault(int index);
    void typeClick(bool transmit, int index);
    CobIdBox& cobIdBox(CobIdField kind, int index = 0);
    NumberBox& numberBox(NumberField kind, int index = 0);

    // Writing the controls of a field from the workspace.
    void showCobId(const CobIdBox& box);
    void showFormat(const CobIdBox& box, bool checked, bool enabled);
    void showNumber(const NumberBox& box);
    void showText(QLineEdit* box, const QString& text);
    void showTypeList(bool transmit, int index);
    void ShowFocusFrame(QWidget* control);

    void IDTxt_Change();
    void AllDevicesCbo_Click();
    int selectedNode() const;
    void InterpretBtn_Click();
    void takeFocusBackFromLateDecoder();
    void StoreRestoreCbo_Click();
    void showSearchButton(const ButtonTexts& texts);

    void Form_Load();
    void Form_Unload();
    void setUpErrorGrids();
    void fillGrid(int index);
    void insertGridRow(int index, int at, const ErrorHistoryRow& row);
    void addNewEmergencies();
    void setTabPicture(int tab, const QString& key, const QIcon& icon);
    void refreshStep(const std::function<void()>& step);
    void refreshStoreRestore();
    void refreshPdoRows();

    comm::ErrorHistories& histories_;
    shell::ModelData& model_;
    shell::SharedState& shared_;
    NodeConnection connection_;
    ComCommands commands_;
    ComPageModel page_;
    // Set while the window writes its controls to show values.
    bool showing_ = false;
    bool Activated = false;
    // Ring position of the newest emergency put into its grid.
    int LastEmergencyIndex = 0;

    // Connection area
    QLineEdit* IDTxt = nullptr;
    QComboBox* AllDevicesCbo = nullptr;
    QPushButton* SearchAllBtn = nullptr;
    QString searchTag_;
    QPushButton* ClearDeviceListBtn = nullptr;
    QLabel* DeviceNoLbl = nullptr;
    QCheckBox* MasterChk = nullptr;
    QCheckBox* OfflineChk = nullptr;
    std::array<QLabel*, 6> DeviceInfoLbl{};
    std::array<QGroupBox*, 3> ComFrames{};
    QPushButton* SendCOBIDBtn = nullptr;
    QTabWidget* SSTab1 = nullptr;

    // Node guarding
    std::array<QLineEdit*, 3> NodeGuardTxt{};
    QCheckBox* NodeGuardBitChk = nullptr;
    QCheckBox* NodeGuardValidChk = nullptr;
    QFrame* FocusShp = nullptr;

    // Store and restore
    QComboBox* StoreRestoreCbo = nullptr;
    QPushButton* StoreBtn = nullptr;
    QPushButton* RestoreBtn = nullptr;
    QPushButton* StoreAllBtn = nullptr;
    QLabel* LastAllStoreDateLbl = nullptr;
    QLabel* LastAllStoreTimeLbl = nullptr;

    // Emergency
    QLineEdit* COBIDEmergencyTxt = nullptr;
    QCheckBox* COBIDEmergency11BitChk = nullptr;
    QCheckBox* COBIDEmergencyConSyncChk = nullptr;
    QCheckBox* COBIDEmergencyGenSyncChk = nullptr;
    std::array<QTableWidget*, 2> EmergencyErrorGrid{};
    std::array<QLabel*, 2> TotalErrorsLbl{};

    // SDO
    std::array<QLabel*, 2> COBIDLbl{};
    std::array<QLineEdit*, 2> COBIDTxt{};
    QCheckBox* SDOClientServerBitChk = nullptr;
    QCheckBox* SDOServerClientBitChk = nullptr;
    QCheckBox* SDOServerValidChk = nullptr;
    std::array<QPushButton*, 2> COBIDDefaultValuesBtn{};

    // PDO rows: receive [0], transmit [1]
    std::array<std::array<QLineEdit*, 4>, 2> PdoTxt{};
    std::array<std::array<QCheckBox*, 4>, 2> Pdo11BitChk{};
    std::array<std::array<QCheckBox*, 4>, 2> Pdo11ValidChk{};
    std::array<std::array<QPushButton*, 4>, 2> PdoDefaultBtn{};
    std::array<std::array<QComboBox*, 4>, 2> PdoTypeCbo{};
    std::array<QLineEdit*, 4> InhibitTimeTxt{};
    std::array<QPushButton*, 4> InhibitTimeDefaultBtn{};

    std::vector<CobIdBox> cobIdBoxes_;
    std::vector<FlagBoxControl> flagBoxes_;
    std::vector<NumberBox> numberBoxes_;
    // The decoder window while its activation is still to come.
    QPointer<QWindow> lateDecoder_;
    std::vector<QCheckBox*> framedBoxes_;
    // Every named control, for the comparison marks.
    std::map<QString, QWidget*> namedControls_;
};

} // namespace korvane::parameters
