/*
 * Keeps a table of periodic jobs and runs the overdue ones, in ascending key order, when runDue()
 * is called. A job passes from add() to start() before it can run, and calls with an unknown key
 * change nothing. Time is whatever the caller passes in as now, so all calls must use the same
 * clock, in seconds.
 */
#include "monitor/due_cycles.h"

#include <vector>

namespace korvane::monitor {

DueCycles::Key DueCycles::add(std::function<void()> run)
{
    const Key key = nextKey_++;
    cycles_[key].run = std::move(run);
    return key;
}

void DueCycles::remove(Key key) { cycles_.erase(key); }

void DueCycles::start(Key key, double period, double now)
{
    const auto found = cycles_.find(key);
    if (found == cycles_.end())
        return;
    found->second.period = period;
    found->second.next = now + period;
    found->second.started = true;
}

void DueCycles::stop(Key key)
{
    const auto found = cycles_.find(key);
    if (found != cycles_.end())
        found->second.started = false;
}

void DueCycles::ran(Key key, double now)
{
    const auto found = cycles_.find(key);
    if (found != cycles_.end())
        found->second.next = now + found->second.period;
}

void DueCycles::runDue(double now)
{
    if (running_)
        return;
    running_ = true;
    // Cleared also when a run throws: the main loop reports and goes on.
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{running_};
    // The due keys are gathered first because a run may add or remove cycles, which would upset a
    // loop over the map itself.
    std::vector<Key> due;
    for (const auto& [key, cycle] : cycles_)
        if (cycle.started && cycle.next <= now)
            due.push_back(key);
    for (const Key key : due) {
        // An earlier run may have removed or stopped it.
        const auto found = cycles_.find(key);
        if (found == cycles_.end() || !found->second.started)
            continue;
        // Set before the run, so a start() made inside it has the last word. Missed periods are
        // not made up: with period 1, due at 2.0 and run at 2.5, it is next due at 3.5.
        found->second.next = now + found->second.period;
        // A copy, because a run that removes its own cycle destroys the stored function while it
        // is still executing.
        const std::function<void()> run = found->second.run;
        run();
    }
}

} // namespace korvane::monitor
