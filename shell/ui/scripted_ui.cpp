/*
 * Stands in for the user: a request is first recorded as an Interaction, then answered from the
 * front of its kind's queue, or by a fixed fallback when that queue is empty. openFile uses one
 * lasting setting instead of a queue, and preparePrinter only directs output. The queues are
 * independent, so scripted order holds within a kind and not between kinds. The constructor makes
 * the object the current UI service, and the destructor leaves none set rather than putting back
 * an earlier one.
 */
#include "shell/ui/scripted_ui.h"

#include "shell/core/file_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>

namespace korvane::shell {

namespace {

template <typename T>
std::optional<T> takeFront(std::deque<T>& queue)
{
    if (queue.empty())
        return std::nullopt;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

// An unscripted text answer is a cancel.
std::optional<QString> takeAnswer(std::deque<ScriptedUi::TextAnswer>& queue)
{
    // A scripted cancel is used up like any other answer; an empty queue has nothing to remove.
    if (queue.empty() || queue.front().cancelled) {
        if (!queue.empty())
            queue.pop_front();
        return std::nullopt;
    }
    QString text = queue.front().text;
    queue.pop_front();
    return text;
}

// Cancel is the answer wherever the set has that button; the three sets without it name one of
// their own.
MsgResult escapeAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel:
    case MsgButtons::RetryIgnoreCancel: break;
    }
    return MsgResult::Cancel;
}

} // namespace

ScriptedUi::ScriptedUi()
    : printFile_(QDir::temp().filePath(QStringLiteral("korvane-scripted-print.pdf")))
{
    setUiService(this);
}

ScriptedUi::~ScriptedUi()
{
    setUiService(nullptr);
}

// Returns copies, which stay valid after clear() or further requests.
std::vector<Interaction> ScriptedUi::interactions(Interaction::Kind kind) const
{
    std::vector<Interaction> found;
    for (const Interaction& i : interactions_)
        if (i.kind == kind)
            found.push_back(i);
    return found;
}

std::vector<MessageRequest> ScriptedUi::messages() const
{
    std::vector<MessageRequest> found;
    for (const Interaction& i : interactions_)
        if (i.kind == Interaction::Kind::Message)
            found.push_back(i.message);
    return found;
}

// The result set for openFile is not counted, since it is never used up.
bool ScriptedUi::allAnswersUsed() const
{
    return messageAnswers_.empty() && inputAnswers_.empty() && fileAnswers_.empty()
        && processAnswers_.empty() && printDialogAnswers_.empty() && dialogAnswers_.empty();
}

MsgResult ScriptedUi::messageBox(const MessageRequest& request)
{
    Interaction i(Interaction::Kind::Message);
    i.message = request;
    interactions_.push_back(i);
    // The answer leaves the queue before it runs, so a handler that causes another message box
    // gets the next answer, not itself again.
    if (const auto answer = takeFront(messageAnswers_))
        return (*answer)(request);
    return escapeAnswer(request.buttons);
}

std::optional<QString> ScriptedUi::inputBox(const InputRequest& request)
{
    Interaction i(Interaction::Kind::Input);
    i.input = request;
    interactions_.push_back(i);
    return takeAnswer(inputAnswers_);
}

std::optional<QString> ScriptedUi::fileDialog(const FileDialogRequest& request)
{
    Interaction i(Interaction::Kind::File);
    i.file = request;
    interactions_.push_back(i);
    // As the dialog does with a name typed without extension.
    const std::optional<QString> chosen = takeAnswer(fileAnswers_);
    // A cancel stays a cancel, and without a default extension the path is returned as scripted.
    if (!chosen || request.defaultExtension.isEmpty())
        return chosen;
    return WithDefaultExtension(*chosen, request.defaultExtension);
}

bool ScriptedUi::openFile(const QString& file)
{
    Interaction i(Interaction::Kind::OpenFile);
    i.openedFile = file;
    interactions_.push_back(i);
    // A result that was set wins even for a missing file; otherwise the disk decides.
    return openFileResult_.value_or(QFileInfo(file).isFile());
}

bool ScriptedUi::startProcess(const ProcessRequest& request)
{
    Interaction i(Interaction::Kind::Process);
    i.process = request;
    interactions_.push_back(i);
    return takeFront(processAnswers_).value_or(true);
}

bool ScriptedUi::printDialog(QPrinter& printer, QWidget*)
{
    interactions_.emplace_back(Interaction::Kind::PrintDialog);
    // Without a script the dialog counts as cancelled and the printer keeps its settings.
    const bool ok = takeFront(printDialogAnswers_).value_or(false);
    if (ok) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile_);
    }
    return ok;
}

void ScriptedUi::preparePrinter(QPrinter& printer)
{
    interactions_.emplace_back(Interaction::Kind::Print);
    // An output file chosen earlier, as by an accepted print dialog, is kept.
    if (printer.outputFileName().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile_);
    }
}

int ScriptedUi::execDialog(QDialog& dialog)
{
    Interaction i(Interaction::Kind::Dialog);
    i.dialogName = dialog.objectName();
    interactions_.push_back(i);
    // A dialog used before still holds its last result; after this reset, a handler that merely
    // hides the window yields a rejection.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    // Unlike exec(), show() returns at once, so pending events are handled here before the handler
    // meets the window.
    QCoreApplication::processEvents();
    if (auto handler = takeFront(dialogAnswers_))
        (*handler)(dialog);
    // A handler that calls accept() has hidden the window, so this is skipped and result() gives
    // 1.
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

} // namespace korvane::shell
