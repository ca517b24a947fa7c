// korvane: the commissioning and service program.
#include "shell/startup/start_procedure.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    // The start procedure's loop ends the program, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    return korvane::shell::StartProcedure().Main();
}
