// scripts/run-benchmarks.sh over folders of bench_* programs: a real Google
// Benchmark program that passes or reports an error, and one that fails.
#include "support/test_environment.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

class BenchScriptTest : public IsolatedTest {
protected:
    struct Program {
        std::string name;
        std::string body;   // the shell lines of the bench_* program
    };
    static std::string passes() { return "exec '" KORVANE_REPORTING_BENCH "'"; }
    static std::string reportsAnError() { return "KORVANE_REPORT_ERROR=1 exec '" KORVANE_REPORTING_BENCH "'"; }

    // The script's exit status over a folder of these programs, run with the
    // environment's assignments `environment` ("NAME=value ..."); its output in `output`.
    int run(const std::vector<Program>& programs, std::string& output, const std::string& environment = {})
    {
        const std::filesystem::path folder = env.root() / "bench";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const Program& p : programs) {
            writeTextFile(folder / p.name, "#!/bin/sh\n" + p.body + "\n");
            std::filesystem::permissions(folder / p.name, std::filesystem::perms::owner_all);
        }
        const std::filesystem::path log = env.root() / "output.txt";
        const std::string command = environment + " bash '" KORVANE_SOURCE_DIR "/scripts/run-benchmarks.sh' '" + folder.string()
            + "' > '" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        output = readTextFile(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(BenchScriptTest, FailsWhenABenchmarkFailsOrReportsAnError)
{
    struct Case {
        const char* what;
        std::vector<Program> programs;
        bool fails;
    };
    const Case cases[] = {
        {"a benchmark that passes", {{"bench_one", passes()}}, false},
        {"a benchmark that reports an error and exits 0", {{"bench_one", reportsAnError()}}, true},
        {"a benchmark that exits with an error", {{"bench_one", "exit 3"}}, true},
        {"an error before a pass", {{"bench_a", reportsAnError()}, {"bench_b", passes()}}, true},
        {"no benchmark", {{"other", passes()}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        const int status = run(c.programs, output);
        EXPECT_EQ(status != 0, c.fails) << output;
        for (const Program& p : c.programs)
            if (p.name.starts_with("bench_"))
                EXPECT_NE(output.find("== " + p.name), std::string::npos) << "every benchmark runs: " << output;
    }
}

// Google Benchmark takes its output format from BENCHMARK_FORMAT; the check
// holds whichever format a developer's environment asks for.
TEST_F(BenchScriptTest, AnErrorFailsTheRunWhateverFormatTheEnvironmentAsksFor)
{
    for (const char* format : {"console", "json", "csv"}) {
        SCOPED_TRACE(format);
        const std::string environment = std::string("BENCHMARK_FORMAT=") + format;
        std::string output;
        EXPECT_NE(run({{"bench_one", reportsAnError()}}, output, environment), 0) << output;
        EXPECT_EQ(run({{"bench_one", passes()}}, output, environment), 0) << output;
    }
}

TEST_F(BenchScriptTest, TheBenchmarksOutputIsShown)
{
    std::string output;
    ASSERT_EQ(run({{"bench_one", passes()}}, output), 0) << output;
    EXPECT_NE(output.find("BM_MeasuresOrGivesUp"), std::string::npos) << output;
}

} // namespace
} // namespace korvane::test
