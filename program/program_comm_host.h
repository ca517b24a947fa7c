#pragma once
// The device communication's view of the running program: the program's
// clock and event pump, the busy cursor, message boxes through the UI
// service, and the main window's "Errors" panel and error window.

#include "comm/comm_host.h"

namespace korvane::program {

class ProgramCommHost final : public comm::CommHost {
public:
    void setBusy(bool busy) override;
    void information(const QString& text, const QString& title) override;
    void errorListFlagged() override;
    void errorListSeen() override;
    void showError(const comm::SdoErrorEntry& entry) override;
};

} // namespace korvane::program
