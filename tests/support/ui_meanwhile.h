#pragma once
// The scripted answers, with the program's timers going on while a message
// box or a file dialog is open, as in Qt, where a modal dialog runs its own
// event loop. Installed for its lifetime over the script.

#include "shell/ui/scripted_ui.h"

#include <functional>
#include <utility>

namespace korvane::test {

class UiMeanwhile final : public shell::UiService {
public:
    enum class While { MessageBox, FileDialog };

    // `meanwhile` runs each time a dialog of kind `kind` opens, but not
    // inside itself when it opens another one.
    UiMeanwhile(shell::ScriptedUi& script, While kind, std::function<void()> meanwhile)
        : script_(script), kind_(kind), meanwhile_(std::move(meanwhile))
    {
        shell::setUiService(this);
    }
    ~UiMeanwhile() override { shell::setUiService(&script_); }
    UiMeanwhile(const UiMeanwhile&) = delete;
    UiMeanwhile& operator=(const UiMeanwhile&) = delete;

    shell::MsgResult messageBox(const shell::MessageRequest& r) override
    {
        underway(While::MessageBox);
        return script_.messageBox(r);
    }
    std::optional<QString> fileDialog(const shell::FileDialogRequest& r) override
    {
        underway(While::FileDialog);
        return script_.fileDialog(r);
    }
    std::optional<QString> inputBox(const shell::InputRequest& r) override { return script_.inputBox(r); }
    bool openFile(const QString& f) override { return script_.openFile(f); }
    bool startProcess(const shell::ProcessRequest& r) override { return script_.startProcess(r); }
    bool printDialog(QPrinter& p, QWidget* parent) override { return script_.printDialog(p, parent); }
    void preparePrinter(QPrinter& p) override { script_.preparePrinter(p); }
    int execDialog(QDialog& d) override { return script_.execDialog(d); }

private:
    void underway(While kind)
    {
        if (kind != kind_ || running_)
            return;
        running_ = true;
        meanwhile_();
        running_ = false;
    }

    shell::ScriptedUi& script_;
    While kind_;
    std::function<void()> meanwhile_;
    bool running_ = false;
};

} // namespace korvane::test
