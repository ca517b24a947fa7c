#pragma once
// The real dialogs: QMessageBox, QInputDialog, QFileDialog, QDesktopServices,
// QProcess and QPrintDialog.

#include "shell/ui/ui_service.h"

namespace korvane::shell {

class QtUiService final : public UiService {
public:
    MsgResult messageBox(const MessageRequest& request) override;
    std::optional<QString> inputBox(const InputRequest& request) override;
    std::optional<QString> fileDialog(const FileDialogRequest& request) override;
    bool openFile(const QString& file) override;
    bool startProcess(const ProcessRequest& request) override;
    bool printDialog(QPrinter& printer, QWidget* parent) override;
    void preparePrinter(QPrinter& printer) override;
    int execDialog(QDialog& dialog) override;
};

// "Text|*.txt|All files|*.*" becomes "Text (*.txt);;All files (*)".
QString qtFileFilter(const QString& commonDialogFilter);

} // namespace korvane::shell
