#pragma once
// The device communication's view of the running program: the program's
// clock and event pump, the busy cursor, message boxes through the UI
// service, and the main window's "Errors" panel and error window.

#include "comm/comm_host.h"
#include "monitor/due_cycles.h"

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
};

} // namespace korvane::program
