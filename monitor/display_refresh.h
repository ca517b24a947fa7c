#pragma once
// The display refresh: on every tick of the main window's timer it brings the
// main window and the open windows up to date from the shared data. It never
// talks to the device; the device poll fills what it shows.

#include "monitor/device_actual.h"
#include "shell/core/model_data.h"
#include "shell/core/shared_state.h"
#include "shell/forms/monitor_display.h"

#include <QDateTime>

#include <array>
#include <cstdint>
#include <functional>

namespace korvane::monitor {

// The tuning objects of the first axis in the order the tuning windows'
// values are taken into the device image, with the field each fills.
struct TuningValue {
    std::int32_t key;
    std::int32_t shell::AxisData::*field;
};
extern const std::array<TuningValue, 24> kTuningValues;

class DisplayRefresh final : public shell::DisplayRefreshService {
public:
    using Clock = std::function<QDateTime()>;
    DisplayRefresh(shell::SharedState& state, shell::ModelData& data, ActualData& actual,
                   Clock now = &QDateTime::currentDateTime)
        : state_(state), data_(data), actual_(actual), now_(std::move(now))
    {
    }

    // One tick: the reaction to a change of Online, the data comparison, the
    // command states, then the windows in a fixed order.
    void RefreshMonitor(shell::MonitorDisplay& display) override;

private:
    void reactToOnlineChange();
    void showDataStatus(shell::MonitorDisplay& display);
    void refreshWindows(shell::MonitorDisplay& display);
    void showDateTime(shell::MonitorDisplay& display);
    void refreshStatus(shell::MonitorDisplay& display);
    void refreshTuningWindow(shell::MonitorDisplay& display, int axis);

    shell::SharedState& state_;
    shell::ModelData& data_;
    ActualData& actual_;
    bool LastOnline = false;
    bool DataStatusRed = false;   // the panel shows "RedPoint"
    Clock now_;
    // The panels are written when the day or the minute changes; 0 and -1
    // match none, so the first tick writes both.
    int LastDay = 0;
    int LastMinute = -1;
};

// The refresh of the program's shared data and of the actual values it is
// handed as the main window's refresh.
void installDisplayRefresh(ActualData& actual, shell::ModelData& data, shell::SharedState& state);

} // namespace korvane::monitor
