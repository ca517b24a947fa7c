/*
 * Holds the default host's clock, event pump and pause, the installed host and the two type-file
 * downloads, and builds a wait on them. host() falls back to an instance made on first use, so it
 * can be called before installHost().
 */
#include "comm/comm_host.h"

#include "platform/user/clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace korvane::comm {

double CommHost::now() { return platform::clockSeconds(); }

void CommHost::processEvents()
{
    // Without an application object there is no event queue to run.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void CommHost::pause(double seconds)
{
    platform::sleepFor(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
}

namespace {
TypeFileDownloads& typeFileDownloads()
{
    static TypeFileDownloads installed;
    return installed;
}
} // namespace

void installTypeFileDownloads(TypeFileDownloads downloads)
{
    typeFileDownloads() = std::move(downloads);
}

bool CommHost::downloadDriveFile(const std::array<QString, 4>& types, std::uint8_t axes)
{
    const TypeFileDownload& download = typeFileDownloads().drive;
    return download && download(types, axes);
}

bool CommHost::downloadMotorFile(const std::array<QString, 4>& types, std::uint8_t axes)
{
    const TypeFileDownload& download = typeFileDownloads().motor;
    return download && download(types, axes);
}

namespace {
CommHost& defaultHost()
{
    static CommHost instance;
    return instance;
}
CommHost* installed = nullptr;
} // namespace

CommHost& host() { return installed ? *installed : defaultHost(); }
// The pointer is kept and not owned, so the host must live until another one or nullptr is
// installed.
void installHost(CommHost* h) { installed = h; }

void waitProcessingEvents(double seconds)
{
    CommHost& h = host();
    const double deadline = h.now() + seconds;
    do {
        h.processEvents();
        if (h.ending())
            return;
        const double left = deadline - h.now();
        // With 2 s left this pauses 0.010001 s, so events run about every 10 ms; with 0.004 s left
        // it pauses 0.004001 s.
        if (left >= 0)
            h.pause(std::min(left, 0.01) + 1e-6);   // a step past the deadline ends the wait
    } while (!(h.now() > deadline));
}

} // namespace korvane::comm
