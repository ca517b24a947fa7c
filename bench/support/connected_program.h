#pragma once
// What a user does in korvane before leaving it connected with every window
// open, for the benches that run the program's own start procedure and main
// loop: connecting through the communication window, and opening each window
// the menus open.

#include "shell/core/program_state.h"
#include "shell/windows/main_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace korvane::bench {

// The module powers up with the program and joins the bus after its boot
// time; a user takes longer than that to connect.
inline constexpr int ModuleBootMs = 3'000;
// Between connecting and opening the windows: the commands that need a
// connection are enabled by the next display refresh.
inline constexpr int UserPauseMs = 1'000;

// As the user connects: View > VOK-Communication, the node number into its
// box, Offline unticked. With the settings' defaults the device's parameters
// are then uploaded and taken into the workspace without a question.
inline bool connectToModule()
{
    shell::MainFrm& window = shell::MainFrm::instance();
    window.menuEntry(shell::MenuCommunication)->trigger();
    shell::SubsystemForm* com = window.form(shell::FormId::VOKComFrm);
    auto* node = com ? com->widget()->findChild<QLineEdit*>(QStringLiteral("IDTxt")) : nullptr;
    auto* offline = com ? com->widget()->findChild<QCheckBox*>(QStringLiteral("OfflineChk")) : nullptr;
    if (!node || !offline)
        return false;
    node->setText(QStringLiteral("1"));
    offline->setChecked(false);
    return shell::shared().Online && shell::shared().DeviceProfile != 0;
}

// Every window the menus open (the modal record definition aside) and the
// emergency decoder of the communication window; the number of windows shown.
// Without `tuning` the tuning windows stay closed: an axis's open tuning
// window takes its process data from the start-up window.
inline int openEveryWindow(bool tuning = true)
{
    shell::MainFrm& window = shell::MainFrm::instance();
    const QString entries[] = {
        shell::MenuModule, QStringLiteral("NerxModuleMnu(1)"), QStringLiteral("NerxModuleMnu(2)"),
        QStringLiteral("Axis(0)"), shell::MenuRecorder, shell::MenuUserValues, QStringLiteral("TuningAxis(0)"),
        QStringLiteral("TuningAxis(1)"), QStringLiteral("TuningAxis(2)"), QStringLiteral("ComSetup"),
        QStringLiteral("OPMODE"), shell::MenuTransfer, QStringLiteral("SDOErrors"), QStringLiteral("VOKStartup"),
    };
    for (const QString& entry : entries)
        if (QAction* action = window.menuEntry(entry); action && (tuning || !entry.startsWith(u"TuningAxis")))
            action->trigger();
    if (auto* interpret = window.form(shell::FormId::VOKComFrm)->widget()->findChild<QPushButton*>(
            QStringLiteral("InterpretBtn")))
        interpret->click();

    int shown = 0;
    for (int id = 0; id < shell::kFormIdCount; ++id)
        if (shell::SubsystemForm* form = window.form(static_cast<shell::FormId>(id)))
            shown += form->widget()->isVisible() ? 1 : 0;
    for (int slot = 0; slot < 4; ++slot)
        if (shell::TuningForm* tuning = window.tuningWindow(slot))
            shown += tuning->widget()->isVisible() ? 1 : 0;
    return shown;
}

} // namespace korvane::bench
