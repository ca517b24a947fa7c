#include "shell/core/poll_pause.h"

#include "shell/core/neighbour_services.h"
#include "shell/core/program_state.h"

namespace korvane::shell {

PollPause::PollPause(PollFlag flag)
    : flag_(flag), wasEnabled_(shared().PollEnabled)
{
    if (flag_ != PollFlag::Untouched)
        shared().PollEnabled = false;
    if (DisplayTimer* timer = displayTimer())
        timer->stop();
}

PollPause::~PollPause()
{
    // The timer installed now: the main window may have come or gone meanwhile.
    if (DisplayTimer* timer = displayTimer())
        timer->start();
    switch (flag_) {
    case PollFlag::Untouched: break;
    case PollFlag::Restored: shared().PollEnabled = wasEnabled_; break;
    case PollFlag::OnAfterwards: shared().PollEnabled = true; break;
    }
}

} // namespace korvane::shell
