#pragma once
// The device communication's view of the running program: the program's
// clock and event pump, the busy cursor, message boxes through the UI
// service, and the main window's "Errors" panel and error window.

#include "comm/comm_host.h"
#include "monitor/due_cycles.h"

#include <memory>

namespace korvane::program {

class ProgramCommHost final : public comm::CommHost {
public:
    // `cycles` run when they fall due in the pause between two looks of a
    // poll read.
    explicit ProgramCommHost(monitor::DueCycles* cycles = nullptr) : cycles_(cycles) {}
    void pause(double seconds) override;
    bool ending() override;
    void setBusy(bool busy) override;
    void information(const QString& text, const QString& title) override;
    void errorListFlagged() override;
    void errorListSeen() override;
    void showError(const comm::SdoErrorEntry& entry) override;

private:
    monitor::DueCycles* cycles_;
    // The error window waits for a modal window to close (shared with the
    // wait, which may outlive a host of a test).
    std::shared_ptr<bool> errorWindowWaits_ = std::make_shared<bool>(false);
};

} // namespace korvane::program
