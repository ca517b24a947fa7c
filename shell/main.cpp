// korvane: the commissioning and service program.
#include "shell/program_parts.h"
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
        korvane::shell::installSubsystemParts();
        korvane::shell::StartOptions options;
        options.installDeviceParts = korvane::shell::installDeviceCommunication;
        code = korvane::shell::StartProcedure(options).Main();
    }
    // Unloading the library closes every CAN node and the driver handle.
    korvane::shell::unloadTavlink32();
    return code;
}
