/*
 * Opens a transfer file in the configured viewer or with the desktop's opener, and shows a message
 * when that fails.
 */
#include "comm/transfer_file_viewer.h"

#include "shell/ui/ui_service.h"

namespace korvane::comm {

bool ViewsWithDesktopOpener(const QString& viewer)
{
    // Trimming makes a viewer of blanks alone count as none.
    const QString name = viewer.trimmed();
    return name.isEmpty() || name.compare(QLatin1String("Notepad"), Qt::CaseInsensitive) == 0;
}

void ViewTransferFile(const QString& viewer, const QString& file)
{
    const bool desktop = ViewsWithDesktopOpener(viewer);
    if (desktop ? shell::ui().openFile(file) : shell::ui().startProcess({viewer, {file}, false}))
        return;
    // The desktop's opener has no configured name, so the message describes it instead.
    const QString opener = desktop ? QStringLiteral("the desktop's file opener") : viewer;
    shell::showMessage(QStringLiteral("Could not open ") + file + QStringLiteral(" with ") + opener + QLatin1Char('!'),
                       QStringLiteral("Transfer file edit"), shell::MsgIcon::Exclamation);
}

} // namespace korvane::comm
