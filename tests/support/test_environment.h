#pragma once
// A private world for one test: its own HOME and XDG folders, system directory
// and hardware description, all in a temporary folder that is removed after.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace korvane::test {

class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path systemDir() const { return root_ / "system"; }
    std::filesystem::path hardwareFile() const { return root_ / "hardware.ini"; }

    // Writes the hardware description and names it in $KORVANE_HARDWARE;
    // until then the variable is unset, so the process sees the built-in one.
    void writeHardwareDescription(const std::string& text) const;
    // Sets a variable for the life of this environment.
    void setVariable(const std::string& name, const std::string& value);

private:
    void remember(const std::string& name);

    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

// Base fixture: every test gets a fresh TestEnvironment.
class IsolatedTest : public ::testing::Test {
protected:
    TestEnvironment env;
};

// Writes a text file, creating its folders.
void writeTextFile(const std::filesystem::path& path, const std::string& text);
std::string readTextFile(const std::filesystem::path& path);

} // namespace korvane::test
