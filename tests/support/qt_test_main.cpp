// main() for tests that need a QApplication: headless, on the offscreen platform.
#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

bool qtPoolThreadRuns()
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "Thread (pooled)")
            return true;
    }
    return false;
}

// Painting hands image work to Qt's global thread pool, whose threads are
// detached. The application's end stops them, but each drops the last hold
// on its thread data only on its very way out, after the stop was seen: the
// leak check at the process's end cannot look into a thread that is just
// leaving and reports the data as leaked. So the process ends only once they
// are gone. The wait is bounded, so a thread that never ends cannot hold the
// suite; the leak check then speaks.
void waitForQtPoolThreadsToEnd()
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (qtPoolThreadRuns() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    waitForQtPoolThreadsToEnd();
    return result;
}
