// A workspace file has some 60 sections and 1500 keys; the workspace reader
// and writer go through all of them.
#include "platform/user/ini_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

using namespace korvane::platform;

namespace {

// Sets 60 * 25 = 1500 keys with values in the six decimals of std::to_string: Section59/Key24
// holds 59 * 24 * 1.25, "1770.000000".
IniDocument workspaceSizedDocument()
{
    IniDocument document;
    for (int s = 0; s < 60; ++s)
        for (int k = 0; k < 25; ++k)
            document.setValue("Section" + std::to_string(s), "Key" + std::to_string(k), std::to_string(s * k * 1.25));
    return document;
}

void BM_ParseAndReadEveryKey(benchmark::State& state)
{
    // Built once ahead of the loop, so only the parse and the 1500 lookups are timed.
    const std::string text = workspaceSizedDocument().text();
    for (auto _ : state) {
        const auto document = IniDocument::parse(text);
        // These names are lower case while the document was filled with "Section" and "Key", so
        // the lookups depend on matching that ignores case.
        for (int s = 0; s < 60; ++s)
            for (int k = 0; k < 25; ++k)
                benchmark::DoNotOptimize(document.value("section" + std::to_string(s), "key" + std::to_string(k), ""));
    }
}
BENCHMARK(BM_ParseAndReadEveryKey)->Unit(benchmark::kMillisecond);

void BM_BuildAndSaveWorkspaceFile(benchmark::State& state)
{
    const auto file = std::filesystem::temp_directory_path() / "korvane-bench-workspace.vok";
    for (auto _ : state) {
        // Rebuilt in every iteration, so the time covers setting all the keys as well as the save.
        const auto document = workspaceSizedDocument();
        benchmark::DoNotOptimize(document.save(file));
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_BuildAndSaveWorkspaceFile)->Unit(benchmark::kMillisecond);

void BM_PerKeyReadFromDisk(benchmark::State& state)
{
    const auto file = std::filesystem::temp_directory_path() / "korvane-bench-perkey.vok";
    (void)workspaceSizedDocument().save(file);
    // Asks for the last key set, by file path each time instead of through a parsed document.
    for (auto _ : state)
        benchmark::DoNotOptimize(readIniString(file, "Section59", "Key24", ""));
    std::filesystem::remove(file);
}
BENCHMARK(BM_PerKeyReadFromDisk)->Unit(benchmark::kMicrosecond);

} // namespace
