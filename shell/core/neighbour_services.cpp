#include "shell/core/neighbour_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QDate>
#include <QFile>

#include "platform/user/clock.h"
#include "shell/core/file_paths.h"
#include "shell/core/program_state.h"

namespace korvane::shell {

namespace {

// Without the device communication no device answers: a working pass finds
// the program offline.
class MonitorStandIn final : public MonitorServices {
public:
    void PollDevice(bool forced) override
    {
        SharedState& s = shared();
        const double now = platform::clockSeconds();
        if (!forced && !(s.PollEnabled && now - lastPassEnd_ > s.Settings.RefreshTime))
            return;
        s.Online = false;
        s.NodeState = 255;
        lastPassEnd_ = platform::clockSeconds();
    }

private:
    double lastPassEnd_ = -1e300;
};

// No recording ever runs; loading a recording takes over its folder and name.
class RecorderStandIn final : public RecorderServices {
public:
    void RecordMessages() override {}
    void LoadRecording(const QString& path) override
    {
        if (path.isEmpty())
            return;
        RecorderState& r = shared().Recorder;
        r.RecordDir = DirectoryOfPath(path);
        r.RecordFileName = FileNameOfPath(path);
    }
};

// No axis window and no profile save window exist.
class AxisStandIn final : public AxisServices {
public:
    bool AxisWindowActive() override { return false; }
    void ActualizeProfileGrid() override {}
    void ShowProfileSaveForm() override {}
};

// Appends to the ring of the shared state, replacing the oldest entry when full.
class SdoErrorStandIn final : public SdoErrorServices {
public:
    void AddSdoError(std::int32_t objectKey, std::int32_t code, std::int32_t kind,
                     std::int16_t flag, std::int32_t value, std::int32_t errNumber) override
    {
        SdoErrorRing& ring = shared().SdoErrors;
        const std::int32_t capacity = shared().Settings.SDOErrorListSize;
        if (capacity < 1)
            return;
        if (ring.SdoErrorList.size() < capacity + 1)
            ring.SdoErrorList.resize(capacity + 1);
        if (ring.SdoErrorWriteIndex >= capacity)
            ring.SdoErrorWriteIndex = 0;
        SdoErrorEntry& entry = ring.SdoErrorList[ring.SdoErrorWriteIndex];
        entry = SdoErrorEntry{kind, objectKey, code, value, flag, flag ? errNumber : 0, 0.0, 0.0};
        ring.SdoErrorWriteIndex = (ring.SdoErrorWriteIndex + 1) % capacity;
        ring.SdoErrorCount = std::min(ring.SdoErrorCount + 1, capacity);
        ring.SdoErrorListChanged = true;
        ring.LastSdoErrorKind = kind;
    }
};

struct Installed {
    MonitorStandIn monitorStandIn;
    RecorderStandIn recorderStandIn;
    AxisStandIn axisStandIn;
    SdoErrorStandIn sdoErrorStandIn;
    MonitorServices* monitor = &monitorStandIn;
    RecorderServices* recorder = &recorderStandIn;
    AxisServices* axes = &axisStandIn;
    SdoErrorServices* sdoErrors = &sdoErrorStandIn;
    DisplayTimer* timer = nullptr;
    std::array<RefreshableForm*, OpenFormCount> forms{};
};

Installed& installed()
{
    static Installed instance;
    return instance;
}

} // namespace

void installMonitorServices(MonitorServices* services)
{
    installed().monitor = services ? services : &installed().monitorStandIn;
}
void installRecorderServices(RecorderServices* services)
{
    installed().recorder = services ? services : &installed().recorderStandIn;
}
void installAxisServices(AxisServices* services)
{
    installed().axes = services ? services : &installed().axisStandIn;
}
void installSdoErrorServices(SdoErrorServices* services)
{
    installed().sdoErrors = services ? services : &installed().sdoErrorStandIn;
}
void installDisplayTimer(DisplayTimer* timer) { installed().timer = timer; }
void installForm(OpenForm slot, RefreshableForm* form)
{
    installed().forms[static_cast<std::size_t>(slot)] = form;
}

MonitorServices& monitorServices() { return *installed().monitor; }
RecorderServices& recorderServices() { return *installed().recorder; }
AxisServices& axisServices() { return *installed().axes; }
SdoErrorServices& sdoErrorServices() { return *installed().sdoErrors; }
DisplayTimer* displayTimer() { return installed().timer; }
RefreshableForm* installedForm(OpenForm slot)
{
    return installed().forms[static_cast<std::size_t>(slot)];
}

void resetNeighbourServices()
{
    Installed& i = installed();
    i.monitorStandIn = MonitorStandIn{};
    i.monitor = &i.monitorStandIn;
    i.recorder = &i.recorderStandIn;
    i.axes = &i.axisStandIn;
    i.sdoErrors = &i.sdoErrorStandIn;
    i.timer = nullptr;
    i.forms.fill(nullptr);
}

bool LoadProfileFile(const QString& path, GrowableList<ProfilePoint>& points, QString* refused)
{
    constexpr qint64 recordSize = sizeof(ProfilePoint);
    constexpr qint64 maxSize = (kMaxProfilePoints + 1) * recordSize;
    auto refuse = [&](const QString& why) {
        if (refused)
            *refused = QStringLiteral("The profile file %1 %2").arg(path, why);
        return false;
    };
    if (!FileExists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be read: ") + file.errorString());
    if (file.size() > maxSize)
        return refuse(QStringLiteral("is larger than a profile can be (%1 bytes: the header and %2 points)")
                          .arg(maxSize)
                          .arg(kMaxProfilePoints));
    if (file.size() % recordSize != 0)
        return refuse(QStringLiteral("is not a whole number of %1-byte points").arg(recordSize));
    // Read no more than the limit even when the file grew since the check.
    const QByteArray bytes = file.read(maxSize);
    if (file.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("cannot be read: ") + file.errorString());
    if (bytes.size() % recordSize != 0)
        return refuse(QStringLiteral("is not a whole number of %1-byte points").arg(recordSize));
    const int records = static_cast<int>(bytes.size() / recordSize);
    points.resize(records);
    for (int k = 0; k < records; ++k)
        std::memcpy(&points[k], bytes.constData() + k * recordSize, recordSize);
    return true;
}

std::int32_t GetProfilesInWorkspace()
{
    std::int32_t mask = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int profile = 0; profile < 4; ++profile)
            if (model().WorkspaceAxes[axis].Profile[profile].Points.count() >= 2)
                mask |= 1 << (4 * axis + profile);
    return mask;
}

bool IsSummerTime(double t)
{
    static const QDate origin(1899, 12, 30);
    const int year = origin.addDays(static_cast<qint64>(std::floor(t))).year();
    QDate start(year, 4, 1);
    while (start.dayOfWeek() != Qt::Sunday)
        start = start.addDays(1);
    QDate end(year, 10, 31);
    while (end.dayOfWeek() != Qt::Sunday)
        end = end.addDays(-1);
    const double summerStart = static_cast<double>(origin.daysTo(start)) + 2.0 / 24.0;
    const double summerEnd = static_cast<double>(origin.daysTo(end)) + 1.0 / 24.0;
    return t > summerStart && t < summerEnd;
}

} // namespace korvane::shell
