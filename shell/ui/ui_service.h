#pragma once
// Every message box, input box, file dialog, file opening, process start, print
// job and modal window of the program goes through one service. The program
// installs the Qt implementation (shell/ui/qt_ui_service.h); tests install a
// scripted responder that answers and records each request, so every window
// runs headless.

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace korvane::shell {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore, RetryIgnoreCancel };
enum class MsgResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    QString text;
    QString title;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
};

struct InputRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QString title;
    // Filter in the "Description|pattern|Description|pattern" form of the
    // common dialogs.
    QString filter;
    QString initialDir;
    QString fileName;
    bool fileMustExist = false;
    bool pathMustExist = false;
    // A save dialog asks before an existing file is chosen.
    bool overwritePrompt = false;
    // Appended, after a point, to a chosen name that has no extension.
    QString defaultExtension;
};

struct ProcessRequest {
    QString program;
    QStringList arguments;
    // Wait for the program to end; the result is then its exit code 0.
    bool wait = false;
};

class UiService {
public:
    virtual ~UiService() = default;

    virtual MsgResult messageBox(const MessageRequest& request) = 0;
    // nullopt: the user cancelled.
    virtual std::optional<QString> inputBox(const InputRequest& request) = 0;
    // nullopt: the user cancelled.
    virtual std::optional<QString> fileDialog(const FileDialogRequest& request) = 0;
    // Opens a file with the desktop's opener (the help, a file to view);
    // false when it cannot be shown.
    virtual bool openFile(const QString& file) = 0;
    // Starts a program; false when it could not be started (or, when
    // awaited, did not end successfully).
    virtual bool startProcess(const ProcessRequest& request) = 0;
    // The system's print dialog on the printer; false on cancel.
    virtual bool printDialog(QPrinter& printer, QWidget* parent) = 0;
    // Called before a print job starts on the printer; tests put a printer
    // that was never set up onto a file.
    virtual void preparePrinter(QPrinter& printer) = 0;
    // Shows a window of our own modally; returns QDialog's result code.
    virtual int execDialog(QDialog& dialog) = 0;
};

// The service in use: the program's unless a test installed another.
UiService& ui();
// The program's service (not owned): main installs the Qt implementation.
void setProgramUiService(UiService* service);
// Installs a service (not owned) over the program's; nullptr returns to it.
void setUiService(UiService* service);

// Shorthand for the common one-button message box.
MsgResult showMessage(const QString& text, const QString& title, MsgIcon icon,
                      MsgButtons buttons = MsgButtons::Ok);

} // namespace korvane::shell
