/*
 * Lets the user pick the CAN bit rate and the port, and opens the node-ID dialog. The stored
 * ComSetup is the reference: Form_Load shows it in both boxes, and a pick goes first to a May...
 * check and then to the matching Take... call, whose text lands in the main window's panel. A
 * refused pick is undone by showing the stored value again.
 */
#include "comm/windows/com_setup_window.h"

#include "shell/ui/choice_combo_box.h"
#include "shell/ui/client_area_placement.h"
#include "comm/com_setup.h"
#include "comm/comm_state.h"
#include "comm/windows/node_id_change_window.h"
#include "shell/ui/ui_service.h"
#include "shell/ui/arrow_key_navigate.h"
#include "shell/ui/window_services.h"
#include "shell/ui/named_button.h"

#include <QFormLayout>
#include <QPushButton>

namespace korvane::comm {

namespace {

// Without a main window to show it, the text is dropped.
void showPanel(const QString& text)
{
    if (shell::WindowServices* main = shell::windowServices())
        main->SetBaudrateText(text);
}

} // namespace

ComFrm::ComFrm(QWidget* parent)
    : ChildWindow(parent)
{
    setObjectName(QStringLiteral("ComFrm"));
    setWindowTitle(QStringLiteral("Communication Setup"));

    baudrate_ = new shell::ChoiceComboBox(this);
    baudrate_->setObjectName(QStringLiteral("CANBaudrateCbo"));
    baudrate_->setToolTip(QStringLiteral("Baudrate"));
    // Row i is baud entry i, so the row number a pick delivers also serves as the entry index for
    // MayTakeBaudrate and TakeBaudrate.
    for (int i = 0; i < BaudEntryCount; ++i)
        baudrate_->addItem(BaudEntryText(i), BaudEntryRate(i));
    port_ = new shell::ChoiceComboBox(this);
    port_->setObjectName(QStringLiteral("CANPortCbo"));
    port_->setToolTip(QStringLiteral("Parallel Port"));
    for (int p = 0; p < 4; ++p)
        port_->addItem(PortEntryText(p));
    changeParam_ = shell::namedButton(this, QStringLiteral("ChangeParamBtn"),
                                      QStringLiteral("&Change NODE-ID and Baudrate"),
                                      QStringLiteral("Change NODE-ID and baudrate of device"),
                                      shell::ButtonKind::AutoDefault);

    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("CAN-Baudrate"), baudrate_);
    layout->addRow(QStringLiteral("CAN-Port"), port_);
    layout->addRow(changeParam_);

    connect(baudrate_, &shell::ChoiceComboBox::choiceTaken, this, &ComFrm::CANBaudrateCbo_Click);
    connect(port_, &shell::ChoiceComboBox::choiceTaken, this, &ComFrm::CANPortCbo_Click);
    connect(changeParam_, &QPushButton::clicked, this, &ComFrm::ChangeParamBtn_Click);
    shell::ArrowKeyNavigator::install(this);
    // Comes last because it fills in the boxes and the button made above.
    Form_Load();
}

void ComFrm::Form_Load()
{
    SetChangeParamEnabled(ChangeParamAllowed());
    const ComSetup& c = commState().ComFrm;
    port_->setCurrentIndex(c.Port);
    baudrate_->setCurrentIndex(BaudEntryOf(c.Baudrate));
}

void ComFrm::SetChangeParamEnabled(bool enabled)
{
    changeParam_->setEnabled(enabled);
}

void ComFrm::CANBaudrateCbo_Click(int index)
{
    // Qt uses -1 for "no row selected", which is no choice to store.
    if (index < 0)
        return;
    if (!MayTakeBaudrate(index)) {
        baudrate_->setCurrentIndex(BaudEntryOf(commState().ComFrm.Baudrate));
        return;
    }
    showPanel(TakeBaudrate(index));
}

void ComFrm::CANPortCbo_Click(int index)
{
    if (index < 0)
        return;
    if (!MayTakePort(index)) {
        // The box already shows the refused port; this puts the stored one back.
        port_->setCurrentIndex(commState().ComFrm.Port);
        return;
    }
    showPanel(TakePort(index));
}

void ComFrm::ChangeParamBtn_Click()
{
    ChangeIDFrm dialog(this);
    shell::ui().execDialog(dialog);
    // The setup window goes too, whether the dialog changed the node or was aborted.
    close();
}

void ComFrm::loading()
{
    shell::PlaceInClientArea(*this, 0, 0);
    // Loaded again here, since the settings may have changed after the constructor read them.
    Form_Load();
}

} // namespace korvane::comm
