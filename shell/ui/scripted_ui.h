#pragma once
// A UI service for tests: answers every request from scripted queues and
// records what was asked. Nothing is shown and no program is started.
//
// Unscripted requests get the answer a user pressing Esc would give: OK for a
// box with only OK, otherwise Cancel, No or Abort; file and input dialogs are
// cancelled; modal windows are rejected; process starts report success.

#include "shell/ui/ui_service.h"

#include <QDialog>

#include <deque>
#include <functional>
#include <vector>

namespace korvane::shell {

struct Interaction {
    enum class Kind { Message, Input, File, OpenFile, Process, PrintDialog, Print, Dialog };
    explicit Interaction(Kind k) : kind(k) {}
    Kind kind;
    MessageRequest message;      // Message
    InputRequest input;          // Input
    FileDialogRequest file;      // File
    QString openedFile;          // OpenFile
    ProcessRequest process;      // Process
    QString dialogName;          // Dialog: objectName of the window
};

class ScriptedUi final : public UiService {
public:
    // Installs itself for its lifetime.
    ScriptedUi();
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // Scripts, consumed in order.
    void answerMessage(MsgResult result)
    {
        messageAnswers_.push_back([result](const MessageRequest&) { return result; });
    }
    // Runs while the next message box is shown; its result answers the box.
    void answerMessage(std::function<MsgResult(const MessageRequest&)> handler)
    {
        messageAnswers_.push_back(std::move(handler));
    }
    void answerInput(std::optional<QString> text) { inputAnswers_.push_back(TextAnswer::of(text)); }
    void answerFile(std::optional<QString> path) { fileAnswers_.push_back(TextAnswer::of(path)); }
    void answerProcess(bool ok) { processAnswers_.push_back(ok); }
    void answerPrintDialog(bool ok) { printDialogAnswers_.push_back(ok); }
    // Runs on the next modal window while it is shown; the window is rejected
    // afterwards unless the handler closed it.
    void answerDialog(std::function<void(QDialog&)> handler) { dialogAnswers_.push_back(std::move(handler)); }
    // Files are reported opened when they exist, unless set otherwise.
    void setOpenFileResult(std::optional<bool> shown) { openFileResult_ = shown; }
    // The system's printer is a PDF file: print jobs on a printer that was
    // not set up go to it, and a print dialog answered OK chooses it.
    void setPrintFile(const QString& pdfPath) { printFile_ = pdfPath; }

    const std::vector<Interaction>& interactions() const { return interactions_; }
    std::vector<Interaction> interactions(Interaction::Kind kind) const;
    std::vector<MessageRequest> messages() const;
    void clear() { interactions_.clear(); }
    // True when every scripted answer was used.
    bool allAnswersUsed() const;

    MsgResult messageBox(const MessageRequest& request) override;
    std::optional<QString> inputBox(const InputRequest& request) override;
    std::optional<QString> fileDialog(const FileDialogRequest& request) override;
    bool openFile(const QString& file) override;
    bool startProcess(const ProcessRequest& request) override;
    bool printDialog(QPrinter& printer, QWidget* parent) override;
    void preparePrinter(QPrinter& printer) override;
    int execDialog(QDialog& dialog) override;

    // A dialog's text answer; an empty queue answers cancelled.
    struct TextAnswer {
        bool cancelled = true;
        QString text;
        static TextAnswer of(const std::optional<QString>& answer)
        {
            return answer ? TextAnswer{false, *answer} : TextAnswer{};
        }
    };

private:
    std::vector<Interaction> interactions_;
    std::deque<std::function<MsgResult(const MessageRequest&)>> messageAnswers_;
    std::deque<TextAnswer> inputAnswers_;
    std::deque<TextAnswer> fileAnswers_;
    std::deque<bool> processAnswers_;
    std::deque<bool> printDialogAnswers_;
    std::deque<std::function<void(QDialog&)>> dialogAnswers_;
    std::optional<bool> openFileResult_;
    QString printFile_;
};

} // namespace korvane::shell
