// The Start/Stop button's steps of the transfer status window, without the window.
#include "comm/transfer_status.h"

#include <gtest/gtest.h>

namespace korvane::comm {
namespace {

using Step = TransferStatus::Step;

// Walks each outcome through the order of calls the window makes: started, finished, then
// activate.
TEST(TransferStatus, StepsOfDownloadAndBackup)
{
    struct Case {
        bool download;
        bool ok;
        bool closes;
        Step after;
    };
    // Only a successful download leads to the reset step, and only a successful backup asks for
    // the window to close. Either failure goes back to Start.
    const Case cases[] = {
        {true, true, false, Step::ResetNode},
        {true, false, false, Step::Start},
        {false, true, true, Step::Stop},   // the window closes with the button as it was
        {false, false, false, Step::Start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.download ? "download" : "backup") << (c.ok ? " ok" : " failed"));
        TransferStatus status(c.download);
        EXPECT_EQ(status.step(), Step::Start);
        status.started();
        EXPECT_EQ(status.step(), Step::Stop);
        // The return value tells the window whether to close itself.
        EXPECT_EQ(status.finished(c.ok), c.closes);
        EXPECT_EQ(status.step(), c.after);
        // Activation returns to Start from any of the steps reached above, Stop and ResetNode
        // included.
        status.activate();
        EXPECT_EQ(status.step(), Step::Start);
    }
    TransferStatus stopped(true);
    // Stopping by hand gives Start, not ResetNode, even for a download.
    stopped.started();
    stopped.stopped();
    EXPECT_EQ(stopped.step(), Step::Start);
}

TEST(TransferStatus, CaptionsOfTheButton)
{
    // The ampersand marks the shortcut letter and is part of the caption.
    EXPECT_EQ(TransferStatus::caption(Step::Start), QStringLiteral("&Start"));
    EXPECT_EQ(TransferStatus::caption(Step::Stop), QStringLiteral("&Stop"));
    EXPECT_EQ(TransferStatus::caption(Step::ResetNode), QStringLiteral("&Reset Node"));
}

} // namespace
} // namespace korvane::comm
