#pragma once
// The windows that drive axes through process data (the start-up window and
// the tuning windows) as the rest of the program reaches them through the
// composition root: the NMT send's withdrawal, and which window has an axis on.

#include "comm/nmt_send.h"

#include <QString>

namespace korvane::program {

// Over the main window's start-up and tuning windows while it exists.
class DrivingWindows final : public comm::NmtWindows {
public:
    void NodeLeavingOperational() override;
    void NodeReset() override;
    void NodeStateShown() override;
};

// The caption of the window that has `axis` on; empty when none does.
QString windowWithAxisOn(int axis);

} // namespace korvane::program
