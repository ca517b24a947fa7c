#pragma once
// What the transfer status window's Start/Stop button does next, apart from
// the button: start a transfer, stop the running one, or, after a good
// download, have the node reset.

#include <QString>

namespace korvane::comm {

class TransferStatus {
public:
    enum class Step { Start, Stop, ResetNode };

    explicit TransferStatus(bool download) : download_(download) {}

    Step step() const { return step_; }
    // The button's caption for the step.
    static QString caption(Step step);

    // The window is (re)activated: nothing runs.
    void activate() { step_ = Step::Start; }
    // A transfer starts; the button now stops it.
    void started() { step_ = Step::Stop; }
    // The user stopped the running transfer.
    void stopped() { step_ = Step::Start; }
    // The transfer ended with `ok`. True when the window closes at once (a
    // good backup); a good download offers the node reset next.
    bool finished(bool ok);

private:
    bool download_;
    Step step_ = Step::Start;
};

} // namespace korvane::comm
