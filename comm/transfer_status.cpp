/*
 * Names the button's steps and picks the step that follows the end of a transfer.
 */
#include "comm/transfer_status.h"

namespace korvane::comm {

QString TransferStatus::caption(Step step)
{
    switch (step) {
    case Step::Start: return QStringLiteral("&Start");
    case Step::Stop: return QStringLiteral("&Stop");
    case Step::ResetNode: return QStringLiteral("&Reset Node");
    }
    return {};
}

bool TransferStatus::finished(bool ok)
{
    if (!download_ && ok)
        return true;
    // A failed run of either kind goes back to Start for another try.
    step_ = download_ && ok ? Step::ResetNode : Step::Start;
    return false;
}

} // namespace korvane::comm
