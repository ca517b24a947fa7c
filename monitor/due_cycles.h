#pragma once
// Cycles with a fixed period that must keep it while the program's one
// thread is held by a run of device reads. A cycle's own timer runs it while
// the main loop is free; the device poll calls runDue() between two of its
// reads, and the pauses of a read that waits for its answer call
// runDueWhileWaiting(), each of which runs every cycle whose period has passed
// since its last run. Either way a run counts from its start, so the cycle
// runs once a period.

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
    // runDue() while a read of the poll waits for its answer, else nothing.
    void runDueWhileWaiting(double now)
    {
        if (waiting_ > 0)
            runDue(now);
    }

    // Held by the poll around each of its reads.
    class Waiting {
    public:
        explicit Waiting(DueCycles* cycles) : cycles_(cycles)
        {
            if (cycles_)
                ++cycles_->waiting_;
        }
        ~Waiting()
        {
            if (cycles_)
                --cycles_->waiting_;
        }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        DueCycles* cycles_;
    };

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
    int waiting_ = 0;
};

} // namespace korvane::monitor
