#pragma once
// AboutFrm: the program's name, version, company and legal notice, and the
// system information.

#include <QDialog>

namespace korvane::shell {

class AboutFrm : public QDialog {
    Q_OBJECT
public:
    explicit AboutFrm(QWidget* parent = nullptr);

    // "Korvane 1.04.10" for version 1.4, revision 10.
    static QString productLabel();
    // Starts the configured system-information tool ($KORVANE_SYSINFO_TOOL),
    // or shows the built-in system information.
    void StartSysInfo();
    // Program, installed files, Qt, kernel and machine.
    static QString systemInformation();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace korvane::shell
