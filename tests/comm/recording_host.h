#pragma once
// A communication host that records what the communication shows instead of
// showing it; attached to a chain, its clock is the chain's.

#include "comm/comm_host.h"
#include "support/simulated_chain.h"

#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace korvane::test {

// Records what the communication shows instead of showing it.
class RecordingHost final : public ChainHost {
public:
    void processEvents() override
    {
        ++eventPasses;
        ChainHost::processEvents();
        if (onEvents)
            onEvents();
    }
    void pause(double seconds) override
    {
        pauses.push_back(seconds);
        if (onPause)
            onPause();
        ChainHost::pause(seconds);
    }
    bool ending() override { return onEndingQuery && onEndingQuery(); }
    void setBusy(bool busy) override { busyChanges.push_back(busy); }
    void information(const QString& text, const QString& title) override
    {
        messages << text;
        titles << title;
    }
    void errorListFlagged() override { ++flagged; }
    void showError(const comm::SdoErrorEntry& entry) override { shown.push_back(entry); }
    bool downloadDriveFile(const std::array<QString, 4>& types, std::uint8_t axes) override
    {
        driveFiles.push_back(types);
        return realFileDownloads ? ChainHost::downloadDriveFile(types, axes) : driveFileResult;
    }
    bool downloadMotorFile(const std::array<QString, 4>& types, std::uint8_t axes) override
    {
        motorFiles.push_back(types);
        return realFileDownloads ? ChainHost::downloadMotorFile(types, axes) : motorFileResult;
    }

    int eventPasses = 0;
    std::function<void()> onEvents;
    std::function<void()> onPause;
    // Whether the program is ending, as the waits ask it; never without it.
    std::function<bool()> onEndingQuery;
    std::vector<double> pauses;
    std::vector<bool> busyChanges;
    QStringList messages;
    QStringList titles;
    int flagged = 0;
    std::vector<comm::SdoErrorEntry> shown;
    std::vector<std::array<QString, 4>> driveFiles;
    std::vector<std::array<QString, 4>> motorFiles;
    // The installed downloads of the type databases answer instead of the results below.
    bool realFileDownloads = false;
    bool driveFileResult = true;
    bool motorFileResult = true;
};

} // namespace korvane::test
