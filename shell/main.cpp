// korvane: the commissioning and service program.
#include "comm/dialogs/dialog_forms.h"
#include "databases/databases_install.h"
#include "monitor/device_clock_check.h"
#include "recorder/windows/recorder_install.h"
#include "shell/startup/start_procedure.h"
#include "shell/startup/tavlink32_binding.h"

#include <QApplication>

int main(int argc, char** argv)
{
    int code = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Korvane"));
        // The start procedure's loop ends the program, not the last window.
        QApplication::setQuitOnLastWindowClosed(false);
        // The subsystems built so far take the places of their stand-in windows.
        korvane::comm::installDialogForms();
        korvane::monitor::installDeviceClockCheck();
        korvane::recorder::installRecorder();
        korvane::databases::installTypeDatabases();
        code = korvane::shell::StartProcedure().Main();
    }
    // Unloading the library closes every CAN node and the driver handle.
    korvane::shell::unloadTavlink32();
    return code;
}
