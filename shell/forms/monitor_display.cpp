/*
 * Routes display-refresh calls to the installed service, or to one that does nothing while none is
 * installed.
 */
#include "shell/forms/monitor_display.h"

namespace korvane::shell {

namespace {

class NoDisplayRefresh final : public DisplayRefreshService {
public:
    void RefreshMonitor(MonitorDisplay&) override {}
};

DisplayRefreshService* installed = nullptr;

} // namespace

void installDisplayRefresh(DisplayRefreshService* refresh)
{
    installed = refresh;
}

DisplayRefreshService& displayRefresh()
{
    // Static, so the returned reference stays valid after the call.
    static NoDisplayRefresh none;
    return installed ? *installed : none;
}

} // namespace korvane::shell
