#pragma once
// What a user does in korvane before leaving it connected with every window
// open, for the benches that run the program's own start procedure and main
// loop: connecting through the communication window, and opening each window
// the menus open.

#include "program/program_parts.h"
#include "program/tavlink32_binding.h"
#include "shell/core/program_state.h"
#include "shell/forms/stand_in_forms.h"
#include "shell/startup/start_procedure.h"
#include "shell/ui/scripted_ui.h"
#include "shell/windows/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace korvane::bench {

// The application as the program's main sets it up, its subsystems
// installed; it ends with the run, and with it what they set up for their end.
struct ProgramApplication {
    ProgramApplication()
    {
        QApplication::setApplicationName(QStringLiteral("Korvane"));
        QApplication::setQuitOnLastWindowClosed(false);
        program::installSubsystemParts();
    }

    char name[8] = "korvane";
    char* argv[2] = {name, nullptr};
    int argc = 1;
    QApplication app{argc, argv};
    shell::ScriptedUi ui;   // answers the library's note on its first installation with OK
};

// Runs the program's start procedure and main loop to their end, as its main
// does, and unloads the library after; the program's exit code.
inline int runProgramMain()
{
    shell::StartOptions options = program::startOptions();
    options.programDir = std::filesystem::path(KORVANE_SHIPPED_DIR).parent_path();
    options.instanceName = "korvane-bench-" + std::to_string(::getpid());
    const int code = shell::StartProcedure(options).Main();
    program::unloadTavlink32();
    return code;
}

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

// A window of the shell's own standing in for one a subsystem did not install.
inline bool isStandIn(const shell::SubsystemForm& form)
{
    const auto* f = &form;
    return dynamic_cast<const shell::StandInForm*>(f) || dynamic_cast<const shell::StandInModalForm*>(f)
        || dynamic_cast<const shell::StandInAxesForm*>(f) || dynamic_cast<const shell::StandInTuningForm*>(f)
        || dynamic_cast<const shell::StandInComForm*>(f) || dynamic_cast<const shell::StandInModuleForm*>(f)
        || dynamic_cast<const shell::StandInUserValueForm*>(f) || dynamic_cast<const shell::StandInTransferForm*>(f)
        || dynamic_cast<const shell::StandInComSetupForm*>(f)
        || dynamic_cast<const shell::StandInEmergencyDecoderForm*>(f)
        || dynamic_cast<const shell::StandInErrorListForm*>(f);
}

struct OpenWindows {
    int shown = 0;
    int standIns = 0;   // of those shown
    int wanted = 0;     // the windows the benchmark opened
    bool allShown() const { return wanted > 0 && shown == wanted; }
};

// The menu entries whose windows the benchmarks open after connecting, one
// window each: every window the menus open (the modal record definition and
// the communication window, whose entry toggles it, aside). Without `tuning`
// the tuning windows stay closed: an axis's open tuning window takes its
// process data from the start-up window.
inline QStringList windowEntries(bool tuning)
{
    QStringList entries{
        shell::MenuModule, QStringLiteral("NerxModuleMnu(1)"),
        QStringLiteral("NerxModuleMnu(2)"), QStringLiteral("Axis(0)"), shell::MenuRecorder, shell::MenuUserValues,
        QStringLiteral("ComSetup"), QStringLiteral("OPMODE"), shell::MenuTransfer, QStringLiteral("SDOErrors"),
        QStringLiteral("VOKStartup"),
    };
    if (tuning)
        entries << QStringLiteral("TuningAxis(0)") << QStringLiteral("TuningAxis(1)") << QStringLiteral("TuningAxis(2)");
    return entries;
}

// The windows of the main window shown now, of `wanted`.
inline OpenWindows shownWindows(int wanted)
{
    shell::MainFrm& window = shell::MainFrm::instance();
    OpenWindows open;
    open.wanted = wanted;
    const auto count = [&open](shell::SubsystemForm* form) {
        if (!form || !form->widget()->isVisible())
            return;
        ++open.shown;
        open.standIns += isStandIn(*form) ? 1 : 0;
    };
    for (int id = 0; id < shell::kFormIdCount; ++id)
        count(window.form(static_cast<shell::FormId>(id)));
    for (int slot = 0; slot < 4; ++slot)
        count(window.tuningWindow(slot));
    return open;
}

// The windows of windowEntries(tuning) and the emergency decoder of the
// communication window, opened as the user opens them; with the
// communication window connectToModule() opened, every one is wanted.
inline OpenWindows openEveryWindow(bool tuning = true)
{
    shell::MainFrm& window = shell::MainFrm::instance();
    const QStringList entries = windowEntries(tuning);
    for (const QString& entry : entries)
        if (QAction* action = window.menuEntry(entry))
            action->trigger();
    if (auto* interpret = window.form(shell::FormId::VOKComFrm)->widget()->findChild<QPushButton*>(
            QStringLiteral("InterpretBtn")))
        interpret->click();
    return shownWindows(static_cast<int>(entries.size()) + 2);
}

} // namespace korvane::bench
