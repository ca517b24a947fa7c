#pragma once
// A fresh home for the runs of korvane in one benchmark: settings, data,
// run-time and system folders in a temporary folder, windows offscreen and
// the program's built-in hardware (the simulated adapter on LPT1 with one
// Nerx module at node 1, 500 kbit/s, real timing). Removed again at the end.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace korvane::bench {

class ProgramHome {
public:
    explicit ProgramHome(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        namespace fs = std::filesystem;
        fs::remove_all(path_);
        fs::create_directories(path_ / "run");
        fs::permissions(path_ / "run", fs::perms::owner_all);
        ::setenv("HOME", path_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path_ / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path_ / ".local/share").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (path_ / "run").c_str(), 1);
        ::setenv("KORVANE_SYSTEM_DIR", (path_ / "system").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("KORVANE_HARDWARE");
    }
    ~ProgramHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace korvane::bench
