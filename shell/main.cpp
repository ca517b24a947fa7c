// Until the main window exists, korvane says what of the system is built.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout)
        << "Korvane 1.4: the program window is not built yet.\n"
           "Built so far: the build and test harness and the platform clock.\n"
           "See README.md for what the system does and does not do yet.\n";
    return 0;
}
