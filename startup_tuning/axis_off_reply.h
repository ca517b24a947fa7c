#pragma once
// What a window that switches an axis off waits for before it lets the
// program go on (a close, a new workspace, the program's end): the axis's own
// process-data reply reporting it off, so that the drive is seen off, not
// only commanded off.

#include <QString>

#include <cstdint>
#include <functional>

namespace korvane::startup_tuning {

// Several reply periods of a module that sends its replies every 100 ms.
inline constexpr double AxisOffReplySeconds = 0.5;

// Reads the replies on `replyObject` until one reports the axis off, for at
// most `seconds` on the communication clock, with the busy pointer shown;
// `meanwhile` runs at each look (a disable the adapter refused goes out
// again). True when a reply showed the axis off while the module at the node
// answers at the program's connection, or, where it is not known to, its
// outputs show the axis off too. `replyObject` is an axis's reply object.
bool awaitAxisOffReply(std::int16_t replyObject, double seconds = AxisOffReplySeconds,
                       const std::function<void()>& meanwhile = {});

// Byte 0 of an axis's reply reports it off, in any of its modes (0 to 2).
bool replyShowsAxisOff(std::uint8_t status);

// Whether a reply that shows the axis off answers the window's disable.
// Another node's transmit PDO may send on the same reply identifier, so a
// reply counts only after a disable the adapter took while the module at the
// node answered at the program's connection, and while it still does.
class DisableToModule {
public:
    // A command of the axis the adapter took.
    void commandTaken(bool disabling);
    bool replyAnswersIt();

private:
    bool sent_ = false;
};

// What the user is told of an axis (0..2) whose off reply did not come.
QString axisMayStillBeEnabled(int axis);
// The status line and lamp tool tip of such an axis while its window keeps it.
QString switchOffNotConfirmed(int axis);

// The roads that ask nothing name the axis in the SDO error list instead.
void listAxisMayStillBeEnabled(int axis);

// Lives through a switch-off: when a run-time error breaks it off (a wait
// of it raised one), `unseen` keeps the axes not yet seen off shown as
// such, so that the road after the error (the program's end among them)
// still sees them off or names them.
class SwitchOffBrokenByError {
public:
    explicit SwitchOffBrokenByError(std::function<void()> unseen);
    ~SwitchOffBrokenByError();
    SwitchOffBrokenByError(const SwitchOffBrokenByError&) = delete;
    SwitchOffBrokenByError& operator=(const SwitchOffBrokenByError&) = delete;

private:
    std::function<void()> unseen_;
    int exceptions_;
};

} // namespace korvane::startup_tuning
