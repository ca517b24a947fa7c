/*
 * Creates a temporary folder tree and points the process's environment variables into it, then
 * undoes both on destruction. Each variable's former state is noted before its first change, so
 * changes have to go through setVariable() or follow a remember(). The environment belongs to the
 * whole process, so two of these objects must not overlap unless the later one ends first.
 */
#include "test_environment.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvane::test {
namespace fs = std::filesystem;

TestEnvironment::TestEnvironment()
{
    std::string pattern = (fs::temp_directory_path() / "korvane-test-XXXXXX").string();
    // mkdtemp puts the real name in place of the X's in the string itself, so `pattern` is the
    // folder's path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary test folder");
    root_ = pattern;
    for (const char* dir : {"home", "home/.config", "home/.local/share", "home/.cache", "runtime", "system"})
        fs::create_directories(root_ / dir);
    // A runtime directory has to be open to its owner alone, and create_directories leaves the
    // mode to the umask.
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    setVariable("HOME", home().string());
    setVariable("XDG_CONFIG_HOME", (home() / ".config").string());
    setVariable("XDG_DATA_HOME", (home() / ".local/share").string());
    setVariable("XDG_CACHE_HOME", (home() / ".cache").string());
    setVariable("XDG_RUNTIME_DIR", (root_ / "runtime").string());
    setVariable("KORVANE_SYSTEM_DIR", systemDir().string());
    // The built-in hardware until a test describes its own: a named file that
    // does not exist would stop the process.
    remember("KORVANE_HARDWARE");
    unsetenv("KORVANE_HARDWARE");
}

TestEnvironment::~TestEnvironment()
{
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        const auto& [name, old] = *it;
        // A variable that did not exist is removed again, not left behind empty.
        if (old.first)
            setenv(name.c_str(), old.second.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void TestEnvironment::remember(const std::string& name)
{
    // Only the first state counts: after HOME goes from A to B to C, A is restored.
    for (const auto& entry : saved_)
        if (entry.first == name)
            return;
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, {old != nullptr, old ? old : ""}});
}

void TestEnvironment::setVariable(const std::string& name, const std::string& value)
{
    remember(name);
    setenv(name.c_str(), value.c_str(), 1);
}

void TestEnvironment::writeHardwareDescription(const std::string& text) const
{
    writeTextFile(hardwareFile(), text);
    setenv("KORVANE_HARDWARE", hardwareFile().c_str(), 1); // remembered at construction
}

void writeTextFile(const fs::path& path, const std::string& text)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readTextFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace korvane::test
