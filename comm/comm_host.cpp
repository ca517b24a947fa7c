#include "comm/comm_host.h"

#include "comm/single_object.h"
#include "platform/user/clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace korvane::comm {

double CommHost::now() { return platform::clockSeconds(); }

void CommHost::processEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void CommHost::pause(double seconds)
{
    platform::sleepFor(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
}

std::int32_t CommHost::readProfilesInDevice()
{
    const shell::ModelData& m = shell::model();
    if (shell::shared().DeviceProfile == 0)
        return 0;
    std::int32_t mask = 0;
    const int axes = std::min<int>(m.DeviceModul.AxesNum, 4);
    for (int a = 0; a < axes; ++a) {
        for (int p = 0; p < 4; ++p) {
            std::int32_t key = 0x201200 + 0x1000 * a + 2 + 0x10 * p;
            std::int32_t present = 0;
            ReadObject(key, present);
            if (present > 0)
                mask |= 1 << (4 * a + p);
        }
    }
    return mask;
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
void installHost(CommHost* h) { installed = h; }

void waitProcessingEvents(double seconds)
{
    CommHost& h = host();
    const double deadline = h.now() + seconds;
    do {
        h.processEvents();
        const double left = deadline - h.now();
        if (left >= 0)
            h.pause(std::min(left, 0.01) + 1e-6);   // a step past the deadline ends the wait
    } while (!(h.now() > deadline));
}

} // namespace korvane::comm
