#pragma once
// Cycles with a fixed period that must keep it while the program's one
// thread is held by a run of device reads. A cycle's own timer runs it while
// the main loop is free; the device poll calls runDue() between two of its
// reads, which runs every cycle whose period has passed since its last run.
// Either way a run counts from its start, so the cycle runs once a period.

#include <functional>
#include <map>

namespace korvane::monitor {

class DueCycles {
public:
    using Key = int;

    // `run` does one cycle; it is called only while the cycle is started.
    Key add(std::function<void()> run);
    void remove(Key key);
    // Due `period` seconds after `now`, and a period after each run.
    void start(Key key, double period, double now);
    void stop(Key key);
    // The cycle's own timer ran it at `now`.
    void ran(Key key, double now);
    // Runs each started cycle that is due at `now`, once. A run may add,
    // remove, start or stop cycles; a call from within a run does nothing.
    void runDue(double now);

private:
    struct Cycle {
        std::function<void()> run;
        double period = 0.0;
        double next = 0.0;
        bool started = false;
    };

    std::map<Key, Cycle> cycles_;
    Key nextKey_ = 0;
    bool running_ = false;
};

} // namespace korvane::monitor
