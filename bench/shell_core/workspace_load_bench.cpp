// Loading the largest workspace the reader takes (the INI size limit, 4 MB),
// once filled with description rows and once with user-list keys, the two
// shapes that grow without bound. Target: under 1 s each (the load runs on
// the GUI thread). Reported beside the time to read the file's bytes, the
// bound no reader can beat.

#include "bench/support/program_record.h"
#include "platform/user/ini_file.h"
#include "shell/core/workspace_defaults.h"
#include "shell/core/workspace_file.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace korvane;

enum class Shape { DescriptionRows, UserListKeys };

// Fills the workspace with `count` description rows or user-list entries.
void fill(Shape shape, int count)
{
    shell::ModelData& m = shell::model();
    if (shape == Shape::DescriptionRows) {
        QStringList rows;
        rows.fill(QStringLiteral("Line of the description"), count);
        m.FileDescription = rows.join(QStringLiteral("\r\n"));
        return;
    }
    m.UserParReWrite.renew(count);
    m.UserParReWriteDevice.renew(count);
    for (int i = 0; i < count; ++i)
        m.UserParReWrite[i] = {QStringLiteral("User%1").arg(i), 1.5, QStringLiteral("rpm"), 0x20100300 + i, 0, 0,
                               0.5, QStringLiteral("0.0"), 0};
}

// The workspace of the given shape whose file is just below the size limit.
QString writeLargestWorkspace(const QTemporaryDir& folder, Shape shape)
{
    shell::resetProgramState();
    shell::ResetWorkspaceData(true);
    const QString path = folder.filePath("largest.vok");
    constexpr qint64 limit = static_cast<qint64>(platform::kIniMaxFileSize);
    if (!shell::WriteWorkspaceFile(path).ok)
        return {};
    const qint64 base = QFile(path).size();
    // The user list's count is 16-bit.
    const int most = shape == Shape::UserListKeys ? 32767 : 1'000'000;
    int count = most;
    for (;;) {
        fill(shape, count);
        if (!shell::WriteWorkspaceFile(path).ok)
            return {};
        const qint64 size = QFile(path).size();
        if (size <= limit)
            return path;
        count = static_cast<int>(static_cast<double>(count) * static_cast<double>(limit - base)
                                 / static_cast<double>(size - base))
            - 1;
    }
}

void BM_LoadLargestWorkspace(benchmark::State& state)
{
    const auto shape = static_cast<Shape>(state.range(0));
    QTemporaryDir folder;
    const QString path = writeLargestWorkspace(folder, shape);
    if (path.isEmpty()) {
        state.SkipWithError("could not write a workspace of the size limit");
        return;
    }
    double loading = 0;
    double reading = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.readAll());
        const auto read = std::chrono::steady_clock::now();
        const shell::WorkspaceFileResult result = shell::ReadWorkspaceFile(path);
        const auto loaded = std::chrono::steady_clock::now();
        if (!result.ok) {
            state.SkipWithError(result.text.toStdString().c_str());
            return;
        }
        reading += std::chrono::duration<double>(read - start).count();
        loading += std::chrono::duration<double>(loaded - read).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["file_MiB"] = static_cast<double>(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["load_s"] = loading / iterations;
    state.counters["of_1s_target"] = loading / iterations / 1.0;
    state.counters["ratio_to_file_read"] = reading > 0 ? loading / reading : 0;
}
BENCHMARK(BM_LoadLargestWorkspace)
    ->Arg(static_cast<int>(Shape::DescriptionRows))
    ->Arg(static_cast<int>(Shape::UserListKeys))
    ->ArgNames({"shape"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
