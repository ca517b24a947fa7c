#pragma once
// Long operations (a workspace file, a bulk transfer, a window that talks to
// the device on its own) stop the device poll and the main window's display
// timer while they run. The pause holds both off and gives them back on every
// way out, exceptions included.

namespace korvane::shell {

class PollPause {
public:
    // What becomes of the poll flag.
    enum class PollFlag {
        Untouched,      // only the display timer stops
        Restored,       // off during the pause, then as it was
        OnAfterwards,   // off during the pause, then on
    };

    explicit PollPause(PollFlag flag = PollFlag::Restored);
    ~PollPause();
    PollPause(const PollPause&) = delete;
    PollPause& operator=(const PollPause&) = delete;

private:
    PollFlag flag_;
    bool wasEnabled_;
};

} // namespace korvane::shell
