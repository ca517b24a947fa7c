// korvane: the commissioning and service program.
#include "shell/startup/start_procedure.h"
#include "shell/startup/tavlink32_binding.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    int code = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Korvane"));
        // The start procedure's loop ends the program, not the last window.
        QApplication::setQuitOnLastWindowClosed(false);
        code = korvane::shell::StartProcedure().Main();
    }
    // Unloading the library closes every CAN node and the driver handle; then
    // the program ends at once.
    korvane::shell::unloadTavlink32();
    std::fflush(nullptr);
    std::_Exit(code);
}
