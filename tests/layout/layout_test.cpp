// The floors of the source tree: nothing under shell/ includes a subsystem
// folder, and the logic libraries of the subsystems link neither Qt Widgets
// nor the shell's widget library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(Floors, NoFileUnderShellIncludesASubsystemFolder)
{
    const std::regex subsystemInclude(R"(^\s*#\s*include\s*"(comm|monitor|parameters|axes|startup_tuning|recorder|databases|canlib|program)/)");
    std::vector<std::string> offenders;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KORVANE_SOURCE_DIR) / "shell")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        std::ifstream file(entry.path());
        std::string line;
        while (std::getline(file, line))
            if (std::regex_search(line, subsystemInclude))
                offenders.push_back(entry.path().string() + ": " + line);
    }
    std::ostringstream list;
    for (const std::string& offender : offenders)
        list << offender << '\n';
    EXPECT_TRUE(offenders.empty()) << list.str();
}

TEST(Floors, LogicLibrariesLinkNoWidgets)
{
    // One line per logic library: "<library>: <every target it links, transitively>".
    std::istringstream closures(KORVANE_LOGIC_LINKS);
    std::string line;
    int libraries = 0;
    while (std::getline(closures, line)) {
        if (line.empty())
            continue;
        ++libraries;
        SCOPED_TRACE(line);
        std::istringstream links(line.substr(line.find(':') + 1));
        std::string link;
        while (links >> link)
            for (const char* widgets : {"Qt6::Widgets", "Qt6::PrintSupport", "korvane_shell_app", "korvane_program"})
                EXPECT_NE(link, widgets);
    }
    EXPECT_EQ(libraries, KORVANE_LOGIC_LIBRARIES);
}

} // namespace
