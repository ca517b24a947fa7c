/*
 * Answers the UI service's requests with Qt's own dialogs and process calls, blocking the caller
 * while a dialog is open. The small helpers translate the service's icons, button sets and filters
 * to Qt's and the pressed button back. The file dialog does the most: it takes over Qt's checks
 * for missing and existing files in some modes and shows itself again until a name passes or the
 * user cancels.
 */
#include "shell/ui/qt_ui_service.h"

#include "shell/core/file_paths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QUrl>

namespace korvane::shell {

namespace {

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MsgButtons::RetryIgnoreCancel:
        return QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Takes the button set as well, because a box closed without a listed button needs an answer that
// suits the buttons it had.
MsgResult fromQt(int button, MsgButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Retry: return MsgResult::Retry;
    case QMessageBox::Abort: return MsgResult::Abort;
    case QMessageBox::Ignore: return MsgResult::Ignore;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    default: break;
    }
    // Closed by Esc or the close box: the box's escape answer.
    return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
}

} // namespace

QString qtFileFilter(const QString& commonDialogFilter)
{
    const QStringList parts = commonDialogFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Texts and patterns alternate, and a last text without a pattern is dropped:
    // "Text|*.txt;*.log|All" gives only "Text (*.txt *.log)". An empty filter splits into one part
    // and yields an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString pattern = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt matches the pattern shown in the parentheses; "*.*" would hide
        // every name without a dot, which Windows lists under it.
        if (pattern == QLatin1String("*.*")) {
            pattern = QStringLiteral("*");
            description.replace(QLatin1String("(*.*)"), QLatin1String("(*)"));
        }
        // A description that already has a parenthesis is taken to show its pattern and gets no
        // second one.
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (%1)").arg(pattern);
        filters << description;
    }
    return filters.join(QStringLiteral(";;"));
}

MsgResult QtUiService::messageBox(const MessageRequest& request)
{
    // With no active window the parent is null and the box stands on its own.
    QMessageBox box(qtIcon(request.icon), request.title, request.text, qtButtons(request.buttons),
                    QApplication::activeWindow());
    return fromQt(box.exec(), request.buttons);
}

std::optional<QString> QtUiService::inputBox(const InputRequest& request)
{
    bool ok = false;
    QString text = QInputDialog::getText(QApplication::activeWindow(), request.title, request.prompt,
                                         QLineEdit::Normal, request.defaultText, &ok);
    // Only a cancel gives no value; OK on an empty field returns an empty string, which callers
    // can tell apart.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtUiService::fileDialog(const FileDialogRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.initialDir,
                       qtFileFilter(request.filter));
    const bool open = request.mode == FileDialogRequest::Mode::Open;
    // Qt would test a name with the default extension appended ("run.GRH")
    // as it stands; such a name is looked up below whatever its case.
    const bool lookUpHere = open && request.fileMustExist && !request.defaultExtension.isEmpty();
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // ExistingFile is left to Qt only when no default extension is involved. Otherwise the dialog
    // must accept names that do not exist, so that they reach the look-up in the loop.
    dialog.setFileMode(open && request.fileMustExist && !lookUpHere ? QFileDialog::ExistingFile
                                                                    : QFileDialog::AnyFile);
    // The overwrite question is asked below, where names match whatever their
    // case; the workspace save asks itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // A name typed without an extension comes back with this one: "run" with "GRH" becomes
    // "run.GRH". An empty suffix adds nothing.
    dialog.setDefaultSuffix(request.defaultExtension);
    // A pattern ("*.vok") stands in the name field as it is: the user sees which files are meant.
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // The same dialog object is shown again after each refused name; a cancel ends the loop and
    // returns no value.
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString chosen = dialog.selectedFiles().constFirst();
        // Three cases need no look-up here: opening a file that may be missing, opening one Qt has
        // already checked, and saving without an overwrite prompt.
        if (!lookUpHere && (open || !request.overwritePrompt))
            return chosen;
        const std::optional<QString> existing = ExistingFileIgnoringCase(chosen);
        if (lookUpHere) {
            // The path found is returned, not the one typed, because on a case-sensitive file
            // system only the spelling on disk opens the file.
            if (existing)
                return existing;
            QMessageBox::warning(&dialog, request.title,
                                 QStringLiteral("%1\nFile not found.\nPlease verify the correct file name was given.")
                                     .arg(QFileInfo(chosen).fileName()));
            continue;
        }
        if (!existing)
            return chosen;
        const QString question = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(*existing).fileName());
        // No is the default button, so a hasty Enter replaces nothing. Every answer but Yes leads
        // back to the file dialog.
        if (QMessageBox::warning(&dialog, request.title, question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
            == QMessageBox::Yes)
            return chosen;
    }
    return std::nullopt;
}

bool QtUiService::openFile(const QString& file)
{
    // A folder or a missing file is refused before the desktop is asked.
    if (!QFileInfo(file).isFile())
        return false;
    // True means that the desktop accepted the request, not that a program managed to show the
    // file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

bool QtUiService::startProcess(const ProcessRequest& request)
{
    // A detached program outlives this one if need be; true says only that it started, and its
    // exit code is never seen.
    if (!request.wait)
        return QProcess::startDetached(request.program, request.arguments);
    QProcess process;
    process.start(request.program, request.arguments);
    // The -1 removes the time limit, so the calling thread stands still until the program ends. A
    // program that could not be started gives false here.
    if (!process.waitForFinished(-1))
        return false;
    // The exit code means something only after a normal exit, so a crash must be ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool QtUiService::printDialog(QPrinter& printer, QWidget* parent)
{
    // The dialog works on the caller's printer, so the accepted settings are in it on return.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void QtUiService::preparePrinter(QPrinter&)
{
    // The toolkit's current printer.
}

int QtUiService::execDialog(QDialog& dialog)
{
    return dialog.exec();
}

} // namespace korvane::shell
