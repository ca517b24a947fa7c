#pragma once
// GlobalErrFrm: the modal dialog in which the user decides how the start
// procedure goes on after a run-time error: run the step again, skip it, or
// end the program.

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace korvane::shell {

// An error that reached the start procedure's general handler.
struct RuntimeError {
    int number = 0;
    QString description;
    QString source;
};

enum ErrorChoice : int {
    kNoErrorPending = -1,
    kTryAgain = 0,
    kResumeNext = 1,
    kExitProgram = 2,
};

class GlobalErrFrm : public QDialog {
    Q_OBJECT
public:
    // The program-wide instance; its last choice persists between showings.
    static GlobalErrFrm& instance();

    // -1 when no error is pending (number 0); otherwise shows the dialog
    // modally and returns the choice (0 Try again, 1 Resume next, 2 Exit).
    int ErrorHandler(const RuntimeError& pending, const QString& solution = QString());

    int number = 0;
    QString description;
    QString source;
    QString solution;

    // Forgets the last choice (a new run starts with "Try again").
    void resetChoice() { choice_ = kTryAgain; }

private:
    GlobalErrFrm();
    void Form_Load();
    void choose(int choice);

    int choice_ = kTryAgain;
    int grownBy_ = 0;   // what the description part grew beyond the design to fit the font
    QLabel* numberLabel_;
    QPlainTextEdit* descriptionBox_;
    QGroupBox* solutionFrame_;
    QPlainTextEdit* solutionBox_;
};

} // namespace korvane::shell
