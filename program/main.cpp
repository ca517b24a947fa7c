// korvane: the commissioning and service program.
#include "program/program_parts.h"
#include "program/tavlink32_binding.h"
#include "shell/ui/qt_ui_service.h"

#include <QApplication>

int main(int argc, char** argv)
{
    int code = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Korvane"));
        // The start procedure's loop ends the program, not the last window.
        QApplication::setQuitOnLastWindowClosed(false);
        korvane::shell::QtUiService dialogs;
        korvane::shell::setProgramUiService(&dialogs);
        korvane::program::installSubsystemParts();
        code = korvane::shell::StartProcedure(korvane::program::startOptions()).Main();
    }
    // Unloading the library closes every CAN node and the driver handle.
    korvane::program::unloadTavlink32();
    return code;
}
